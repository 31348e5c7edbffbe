// Containers indexed from 1, as the model tables are described: PN[N].W[1],
// ST[k][p], PC.A[KI][I]. Indices are checked in Debug builds.
#pragma once

#include <array>
#include <cassert>
#include <cstddef>
#include <vector>

namespace tvx {

// Growable vector indexed 1..size().
template <class T>
class Vec1 {
public:
    Vec1() = default;
    // Makes elements 1..n, each a copy of value; n = 0 leaves it empty.
    explicit Vec1(std::size_t n, const T& value = T()) : v_(n, value) {}

    T& operator[](std::ptrdiff_t i)
    {
        // The bounds are compared signed, so an index of 0 or below fails here instead of wrapping
        // to a huge unsigned one; with NDEBUG nothing checks it.
        assert(i >= 1 && i <= size());
        return v_[static_cast<std::size_t>(i - 1)];
    }
    const T& operator[](std::ptrdiff_t i) const
    {
        assert(i >= 1 && i <= size());
        return v_[static_cast<std::size_t>(i - 1)];
    }

    std::ptrdiff_t size() const { return static_cast<std::ptrdiff_t>(v_.size()); }
    bool empty() const { return v_.empty(); }
    // The new element's index is the size() after the call; growth may move the storage and
    // invalidate references held to elements.
    void push_back(const T& value) { v_.push_back(value); }
    void assign(std::size_t n, const T& value) { v_.assign(n, value); }
    void clear()
    {
        // clear() alone would keep the capacity; shrink_to_fit() asks for the memory back as well.
        v_.clear();
        v_.shrink_to_fit();
    }
    // The raw pointer counts from 0: data()[0] is element 1.
    T* data() { return v_.data(); }
    const T* data() const { return v_.data(); }
    auto begin() { return v_.begin(); }
    auto end() { return v_.end(); }
    auto begin() const { return v_.begin(); }
    auto end() const { return v_.end(); }

private:
    std::vector<T> v_;
};

// Fixed-size array indexed 1..N.
template <class T, int N>
struct Arr1 {
    // The braces value-initialise the elements, so numbers start at 0.
    std::array<T, N> a{};

    T& operator[](int i)
    {
        // In a Mat1 the row and the column are each checked by their own call.
        assert(i >= 1 && i <= N);
        return a[static_cast<std::size_t>(i - 1)];
    }
    const T& operator[](int i) const
    {
        assert(i >= 1 && i <= N);
        return a[static_cast<std::size_t>(i - 1)];
    }
    static constexpr int size() { return N; }
    auto begin() { return a.begin(); }
    auto end() { return a.end(); }
    auto begin() const { return a.begin(); }
    auto end() const { return a.end(); }
    bool operator==(const Arr1&) const = default;
};

// Row-major matrix indexed [1..R][1..C].
template <class T, int R, int C>
using Mat1 = Arr1<Arr1<T, C>, R>;

}  // namespace tvx
