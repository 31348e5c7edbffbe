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

// Threads take their stacks from the address space, which has no limit of
// its own here beyond the memory.
int threads_within_memory(int wanted) { return wanted < 1 ? 1 : wanted; }

// No huge pages to ask for: the heap serves every array.
void* zero_pages(std::size_t) { return nullptr; }
void free_pages(void*, std::size_t) noexcept {}

}  // namespace tvx
