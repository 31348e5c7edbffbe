// What the machine can give a run.
#pragma once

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

}  // namespace tvx
