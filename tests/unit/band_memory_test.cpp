// The band matrix's memory: small matrices from the heap, large ones in
// pages of their own (huge pages on Linux); either way every allocation
// starts from +0 in every entry, copies are whole and apart, and the pages
// are given back when the matrix is released.
#include "band.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

#if defined(__linux__)
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <sstream>
#endif

#include "environment.hpp"

namespace tvx {
namespace {

// Entries that are not +0, over the whole storage of every row.
std::int64_t nonzero_entries(const BandMatrix& ST)
{
    std::int64_t count = 0;
    for (int p = 1; p <= ST.rows(); ++p)
        for (int k = 0; k < ST.band(); ++k) count += std::bit_cast<std::uint64_t>(ST.row(p)[k]) != 0;
    return count;
}

void fill(BandMatrix& ST, double v)
{
    for (int p = 1; p <= ST.rows(); ++p)
        for (int k = 0; k < ST.band(); ++k) ST.row(p)[k] = v;
}

bool same_bits(const BandMatrix& a, const BandMatrix& b)
{
    if (a.rows() != b.rows() || a.band() != b.band()) return false;
    for (int p = 1; p <= a.rows(); ++p)
        if (std::memcmp(a.row(p), b.row(p), static_cast<std::size_t>(a.band()) * sizeof(double)) != 0) return false;
    return true;
}

struct Size {
    int NA;
    int BAND;
};

// From the heap (a few entries, and just below 4 MB) and in pages of their
// own (just above 4 MB, the last huge page partly used; 75 MB).
const Size sizes[] = {{4, 3}, {2600, 201}, {3001, 201}, {30599, 306}};

TEST(BandMatrixMemory, EveryAllocationStartsFromZeroAndCopiesAreWholeAndApart)
{
    for (const Size s : sizes) {
        SCOPED_TRACE(std::to_string(s.NA) + " x " + std::to_string(s.BAND));
        BandMatrix ST;
        ST.allocate(s.NA, s.BAND, 4);
        EXPECT_EQ(nonzero_entries(ST), 0);
        fill(ST, -0.0);
        BandMatrix copy = ST;
        EXPECT_NE(copy.row(1), ST.row(1));
        EXPECT_TRUE(same_bits(copy, ST));
        // The same size again, over the memory just written.
        ST.allocate(s.NA, s.BAND, 4);
        EXPECT_EQ(nonzero_entries(ST), 0);
        EXPECT_EQ(nonzero_entries(copy), std::int64_t{s.NA} * s.BAND);
        // Assigned over a matrix of another size, and moved.
        BandMatrix other;
        other.allocate(7, 2);
        other = copy;
        EXPECT_TRUE(same_bits(other, copy));
        const BandMatrix moved = std::move(other);
        EXPECT_TRUE(same_bits(moved, copy));
    }
}

#if defined(__linux__)

// The flags of the mapping that holds p, as /proc/self/smaps lists them,
// each between blanks; "" where no mapping holds p.
std::string mapping_flags(const void* p)
{
    std::ifstream smaps("/proc/self/smaps");
    const auto at = reinterpret_cast<std::uintptr_t>(p);
    bool inside = false;
    std::string line;
    while (std::getline(smaps, line)) {
        if (line.starts_with("VmFlags:")) {
            if (inside) return line.substr(8) + " ";
            continue;
        }
        std::uintptr_t first = 0, end = 0;
        char dash = 0;
        std::istringstream head(line);
        if (head >> std::hex >> first >> dash >> end && dash == '-') inside = at >= first && at < end;
    }
    return {};
}

constexpr std::uintptr_t huge_page = std::uintptr_t{2} << 20;

// A large matrix lies in a block of its own, aligned to the huge pages and
// asking for them (flag hg); a copy has a block of its own; releasing the
// matrix gives its block back. A small one stays on the heap.
TEST(BandMatrixMemory, ALargeMatrixAsksForHugePagesAndGivesThemBackWhenReleased)
{
    if (!std::ifstream("/sys/kernel/mm/transparent_hugepage/enabled")) GTEST_SKIP() << "no transparent huge pages here";
    BandMatrix ST;
    ST.allocate(30599, 306, 4);
    const void* const block = ST.row(1);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % huge_page, 0u);
    EXPECT_NE(mapping_flags(block).find(" hg "), std::string::npos) << mapping_flags(block);
    BandMatrix copy = ST;
    EXPECT_NE(mapping_flags(copy.row(1)).find(" hg "), std::string::npos);
    ST.release();
    EXPECT_EQ(mapping_flags(block), "");
    EXPECT_NE(mapping_flags(copy.row(1)), "");

    BandMatrix small;
    small.allocate(4, 3);
    EXPECT_NE(mapping_flags(small.row(1)), "");
    EXPECT_EQ(mapping_flags(small.row(1)).find(" hg "), std::string::npos);
}

// A filter that refuses madvise(..., MADV_HUGEPAGE) with EINVAL, as a kernel
// without transparent huge pages does, to this thread and those it starts.
bool refuse_huge_page_advice()
{
    const unsigned advice = offsetof(seccomp_data, args[2]) + (std::endian::native == std::endian::big ? 4 : 0);
    sock_filter code[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_madvise, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, advice),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, MADV_HUGEPAGE, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EINVAL),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog program{static_cast<unsigned short>(std::size(code)), code};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// With the advice refused, a large matrix is allocated all the same, in
// small pages, from zero, by four threads.
[[noreturn]] void allocate_with_the_advice_refused()
{
    test::set_environment("OMP_DYNAMIC", "false");
    if (!refuse_huge_page_advice()) std::exit(3);
    char probe[1 << 12];
    if (madvise(reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(probe) & ~std::uintptr_t{4095}), 4096,
                MADV_HUGEPAGE) == 0 ||
        errno != EINVAL)
        std::exit(4);
    BandMatrix ST;
    ST.allocate(30599, 306, 4);
    const bool zero = nonzero_entries(ST) == 0;
    fill(ST, 1.0);
    const std::string flags = mapping_flags(ST.row(1));
    std::exit(zero && ST[306][30599] == 1.0 && !flags.empty() && flags.find(" hg ") == std::string::npos ? 0 : 2);
}

TEST(BandMatrixMemoryDeathTest, RefusedHugePagesLeaveALargeMatrixInSmallPages)
{
    // Filters may be forbidden here: tried first in a child of its own.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) _exit(refuse_huge_page_advice() ? 0 : 3);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) GTEST_SKIP() << "no system call filters here";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(allocate_with_the_advice_refused(), ::testing::ExitedWithCode(0), "");
}

#endif

}  // namespace
}  // namespace tvx
