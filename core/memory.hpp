// What the machine can give a run.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tvx {

// Bytes of memory available to this process now: the memory the system
// reports as available, within the process's address-space limit.
std::uint64_t available_memory();

// How many of `wanted` threads (the process's own included) a parallel step
// may start. A thread that cannot be started ends the process, and under an
// address-space limit every thread's stack and heap count: so those of the
// threads added may take at most half of the room left under the limit.
// At least 1.
int threads_within_memory(int wanted);

// A block of `bytes` in fresh pages of its own, zero as the system hands
// them out. On Linux the block is aligned to the huge pages of 2 MB and
// asks for them (transparent huge pages): a large array then takes a
// fraction of the page faults, of the address translations of a walk and of
// the work of freeing it. Null where the system has no such block to give
// (other systems, or no memory left): the heap serves instead. Given back
// with free_pages(block, bytes).
void* zero_pages(std::size_t bytes);
void free_pages(void* block, std::size_t bytes) noexcept;

}  // namespace tvx
