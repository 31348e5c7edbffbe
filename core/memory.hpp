// What the machine can give a run.
#pragma once

#include <cstdint>

namespace tvx {

// Bytes of memory available to this process now: the memory the system
// reports as available, within the process's address-space limit.
std::uint64_t available_memory();

}  // namespace tvx
