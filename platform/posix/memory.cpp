#include "memory.hpp"

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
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

#if defined(__linux__) && defined(MADV_HUGEPAGE)

namespace {

constexpr std::size_t huge_page = std::size_t{2} << 20;

// The bytes of a block, in whole huge pages.
std::size_t block_size(std::size_t bytes) { return (bytes + huge_page - 1) / huge_page * huge_page; }

}  // namespace

void* zero_pages(std::size_t bytes)
{
    if (bytes == 0 || bytes > SIZE_MAX - 2 * huge_page) return nullptr;
    const std::size_t size = block_size(bytes);
    // One huge page more than the block, so that an aligned block lies
    // within; the rest is given back at once.
    void* const mapped = mmap(nullptr, size + huge_page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    char* const first = static_cast<char*>(mapped);
    const std::size_t before = (huge_page - reinterpret_cast<std::uintptr_t>(first) % huge_page) % huge_page;
    char* const block = first + before;
    if (before > 0) munmap(first, before);
    if (before < huge_page) munmap(block + size, huge_page - before);
    // Refused (a kernel without transparent huge pages), the block stays in
    // small pages.
    madvise(block, size, MADV_HUGEPAGE);
    return block;
}

void free_pages(void* block, std::size_t bytes) noexcept { munmap(block, block_size(bytes)); }

#else

// No huge pages to ask for: the heap serves every array.
void* zero_pages(std::size_t) { return nullptr; }
void free_pages(void*, std::size_t) noexcept {}

#endif

}  // namespace tvx
