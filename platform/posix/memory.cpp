#include "memory.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <limits>
#include <string>

namespace tvx {

std::uint64_t available_memory()
{
    std::uint64_t bytes = 0;
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    std::uint64_t kib = 0;
    std::string unit;
    while (meminfo >> key >> kib >> unit) {
        if (key == "MemAvailable:") {
            bytes = kib * 1024;
            break;
        }
    }
    if (bytes == 0) {
        const long pages = sysconf(_SC_AVPHYS_PAGES);
        const long size = sysconf(_SC_PAGESIZE);
        bytes = pages > 0 && size > 0 ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(size)
                                      : std::numeric_limits<std::uint64_t>::max();
    }
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < bytes) bytes = limit.rlim_cur;
    return bytes;
}

int threads_within_memory(int wanted)
{
    rlimit as{};
    if (wanted <= 1 || getrlimit(RLIMIT_AS, &as) != 0 || as.rlim_cur == RLIM_INFINITY) return wanted < 1 ? 1 : wanted;
    std::uint64_t pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    const long page = sysconf(_SC_PAGESIZE);
    const std::uint64_t used = pages * static_cast<std::uint64_t>(page > 0 ? page : 4096);
    if (used >= as.rlim_cur) return 1;
    // A thread's stack as the threads library sizes it, and the 64 MB of
    // address space that the allocator reserves for a thread's own heap.
    rlimit stack{};
    std::uint64_t per_thread = std::uint64_t{8} << 20;
    if (getrlimit(RLIMIT_STACK, &stack) == 0 && stack.rlim_cur != RLIM_INFINITY && stack.rlim_cur > 0)
        per_thread = stack.rlim_cur;
    per_thread += std::uint64_t{65} << 20;
    const std::uint64_t added = (as.rlim_cur - used) / 2 / per_thread;
    return static_cast<int>(std::min<std::uint64_t>(static_cast<std::uint64_t>(wanted), added + 1));
}

}  // namespace tvx
