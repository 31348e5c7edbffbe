/*
 * Holds one malloc block that the new-handler frees at the first failed allocation; the flag set
 * there makes check_memory throw until the reserve object is destroyed.
 */
#include "heap.hpp"

#include <atomic>
#include <cstdlib>
#include <new>

#include "failure.hpp"

namespace tvx {

namespace {

std::atomic<void*> reserve{nullptr};
std::atomic<bool> given_back{false};
std::new_handler previous = nullptr;

void give_back_reserve()
{
    given_back = true;
    // The exchange hands the block to one thread only, so it is freed once.
    if (void* r = reserve.exchange(nullptr)) {
        std::free(r);
        return;  // the allocation is tried again
    }
    throw std::bad_alloc();
}

}  // namespace

MemoryReserve::MemoryReserve(std::size_t bytes)
{
    void* r = std::malloc(bytes);
    if (r == nullptr) throw out_of_memory();
    reserve = r;
    given_back = false;
    previous = std::set_new_handler(give_back_reserve);
}

MemoryReserve::~MemoryReserve()
{
    // The handler goes first, so no failed allocation reaches for the block during its release.
    std::set_new_handler(previous);
    std::free(reserve.exchange(nullptr));
    given_back = false;
}

bool memory_short() { return given_back; }

void check_memory()
{
    if (given_back) throw out_of_memory();
}

}  // namespace tvx
