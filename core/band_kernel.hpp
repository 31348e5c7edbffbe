// Pieces of the band factorisation and solve shared by their forms: the
// element-by-element elimination and the blocked one, the solve of one
// right-hand side and of many.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstring>
#include <thread>

#if defined(_OPENMP)
#include <omp.h>
#endif

#include "band.hpp"

namespace tvx {

// Eliminate with the pivot rows N_first .. N_last in ascending order, each
// reducing the rows below it up to row I_last only, and replace each entry
// it used by its multiplier: BANDDEC's loop on a range of pivots and targets.
void band_eliminate(BandMatrix& ST, int N_first, int N_last, int I_last);

// target[j] := target[j] - C * pivot[j] for j = 0 .. n-1, the two arrays
// apart. Each entry is computed on its own, so the pairs below become vector
// operations (at -O2 already) without changing a single result.
inline void subtract_scaled(double* __restrict__ target, const double* __restrict__ pivot, double C, int n)
{
    int j = 0;
    for (; j + 2 <= n; j += 2) {
        target[j] = target[j] - C * pivot[j];
        target[j + 1] = target[j + 1] - C * pivot[j + 1];
    }
    if (j < n) target[j] = target[j] - C * pivot[j];
}

// The solves stream the whole band once per sweep, faster than the
// processor's own prefetching keeps up with: they ask for every cache line
// of a row ahead of their walk (the solve of many right-hand sides, the row
// band_rows_ahead rows later).
inline constexpr int band_rows_ahead = 4;
void band_prefetch_row(const double* row, int BAND);

// A cache line and the one the processor fetches with it: what a thread
// writes often lies in lines of its own, which no other thread's data
// shares.
inline constexpr std::size_t cache_line_pair = 128;

// The number of the calling thread in its team, and the team's size.
inline int thread_index()
{
#if defined(_OPENMP)
    return omp_get_thread_num();
#else
    return 0;
#endif
}
inline int team_size()
{
#if defined(_OPENMP)
    return omp_get_num_threads();
#else
    return 1;
#endif
}

// Before a parallel region of `threads`: unless OMP_DYNAMIC says otherwise,
// no more threads than the processors that other work leaves free right now
// (the tasks the system is running besides this one, as the kernel counts
// them), so that the threads never outnumber the free processors and wait
// for each other at every panel. The load averages lag too far behind a
// build that has just started. OMP_DYNAMIC=true leaves the choice to the
// runtime, OMP_DYNAMIC=false keeps `threads`.
int band_threads_for_load(int threads);

// Wait until `a` reaches `target` (it only grows). Spins a little, then
// gives the processor away between looks: on a busy machine the thread that
// moves it on may be waiting for one. (Not std::atomic::wait: where the
// system has no wait on an address, as on Windows, the compilers' library
// in use can miss the wake-up and sleep for ever.)
template <class T>
void wait_until(const std::atomic<T>& a, T target)
{
    for (int spin = 0; a.load(std::memory_order_acquire) < target; ++spin) {
        if (spin < 256) {
#if defined(__x86_64__)
            __builtin_ia32_pause();
#endif
        } else {
            std::this_thread::yield();
        }
    }
}

template <class T>
void advance(std::atomic<T>& a, T value)
{
    a.store(value, std::memory_order_release);
}

namespace simd {

// Vectors of L doubles and their lane masks, in the compilers' generic
// vector types: the same source gives the baseline and the AVX2 kernels.
template <int L>
struct Lanes;
// The lowest byte's place in a lane of eight.
inline constexpr int lowest_byte = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? 0 : 7;
template <>
struct Lanes<2> {
    typedef double vd __attribute__((vector_size(16)));
    typedef long long vi __attribute__((vector_size(16)));
    [[gnu::always_inline]] static void splat(vd& v, const double* x) { v = vd{*x, *x}; }
    // to[l] := 1 where lane l of the mask m is set, 0 where not.
    [[gnu::always_inline]] static void flags(unsigned char* to, const vi& m)
    {
        typedef char bytes __attribute__((vector_size(16)));
        typedef char picked __attribute__((vector_size(2)));
        const bytes b = (bytes)(m & 1);
        const picked f = __builtin_shufflevector(b, b, lowest_byte, 8 + lowest_byte);
        std::memcpy(to, &f, sizeof f);
    }
};
template <>
struct Lanes<4> {
    typedef double vd __attribute__((vector_size(32)));
    typedef long long vi __attribute__((vector_size(32)));
    // One load that fills every lane. Left to itself the compiler merges
    // the splats of neighbouring multipliers into a vector load and lane
    // shuffles, which take the ports of the tile's arithmetic. Vectors of
    // four are used only inside the functions built for AVX2.
    [[gnu::always_inline]] static void splat(vd& v, const double* x)
    {
#if defined(__x86_64__)
        asm("vbroadcastsd %1, %0" : "=x"(v) : "m"(*x));
#else
        v = vd{*x, *x, *x, *x};
#endif
    }
    // to[l] := 1 where lane l of the mask m is set, 0 where not: the lanes'
    // lowest bytes picked out by one shuffle. (Spelt out as the processor's
    // mask instruction instead, the four lanes' operand passes through this
    // function, compiled for the baseline, and one compiler (clang 14) then
    // leaves the instruction out altogether.)
    [[gnu::always_inline]] static void flags(unsigned char* to, const vi& m)
    {
        typedef char bytes __attribute__((vector_size(32)));
        typedef char picked __attribute__((vector_size(4)));
        const bytes b = (bytes)(m & 1);
        const picked f =
            __builtin_shufflevector(b, b, lowest_byte, 8 + lowest_byte, 16 + lowest_byte, 24 + lowest_byte);
        std::memcpy(to, &f, sizeof f);
    }
    // product := u * (the vector at x), x read by the multiply itself: on
    // processors whose vector units are narrower than the vector, a load of
    // its own costs as much issue bandwidth as the multiply.
    [[gnu::always_inline]] static void times_memory(vd& product, const vd& u, const double* x)
    {
#if defined(__x86_64__)
        asm("vmulpd %2, %1, %0" : "=x"(product) : "x"(u), "m"(*reinterpret_cast<const vd*>(x)));
#else
        vd v;
        std::memcpy(&v, x, sizeof v);
        product = v * u;
#endif
    }
};

// Unaligned loads and stores; vectors pass by reference only, so that no
// function of the baseline build takes or returns one in registers.
template <class V, class T>
[[gnu::always_inline]] inline void load(V& v, const T* p)
{
    std::memcpy(&v, p, sizeof v);
}
template <class V>
[[gnu::always_inline]] inline void store(double* p, const V& v)
{
    std::memcpy(p, &v, sizeof v);
}

}  // namespace simd

}  // namespace tvx
