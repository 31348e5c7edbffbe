#include "memory.hpp"

#include <windows.h>

#include <algorithm>
#include <limits>

namespace tvx {

// The physical memory available now, within what the process can still
// commit and address.
std::uint64_t available_memory()
{
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (GlobalMemoryStatusEx(&status) == 0) return std::numeric_limits<std::uint64_t>::max();
    return std::min({status.ullAvailPhys, status.ullAvailPageFile, status.ullAvailVirtual});
}

}  // namespace tvx
