// The processors a run may use follow the process's affinity, on every
// system, and the factorisation's default threads follow them.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sched.h>

#include <thread>
#endif

#include "band.hpp"
#include "environment.hpp"
#include "processors.hpp"

namespace tvx {
namespace {

// The count and the default threads while the caller may run on the first
// `n` processors of its affinity only.
struct Seen {
    int processors = 0;
    int default_threads = 0;
};

std::vector<int> counts_to_try(int available)
{
    std::vector<int> n{1};
    if (available > 2) n.push_back(2);
    if (available > 1) n.push_back(available);
    return n;
}

#if defined(_WIN32)

// The process's own mask: SetProcessAffinityMask restricts every thread.
struct Restricted {
    DWORD_PTR saved = 0;
    explicit Restricted(int n)
    {
        DWORD_PTR system = 0;
        EXPECT_NE(GetProcessAffinityMask(GetCurrentProcess(), &saved, &system), 0);
        DWORD_PTR mask = 0;
        for (int bit = 0, kept = 0; bit < 64 && kept < n; ++bit)
            if (saved & (DWORD_PTR{1} << bit)) {
                mask |= DWORD_PTR{1} << bit;
                ++kept;
            }
        EXPECT_NE(SetProcessAffinityMask(GetCurrentProcess(), mask), 0);
    }
    ~Restricted() { SetProcessAffinityMask(GetCurrentProcess(), saved); }
};

Seen seen_on(int n)
{
    Restricted r(n);
    return {processors(), band_default_threads()};
}

#else

// A thread of its own whose affinity is cut: the count is that of the
// calling thread, as the threads of a parallel step inherit it.
Seen seen_on(int n)
{
    Seen seen;
    std::thread([&] {
        cpu_set_t all;
        CPU_ZERO(&all);
        ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
        cpu_set_t some;
        CPU_ZERO(&some);
        for (int cpu = 0, kept = 0; cpu < CPU_SETSIZE && kept < n; ++cpu)
            if (CPU_ISSET(cpu, &all)) {
                CPU_SET(cpu, &some);
                ++kept;
            }
        ASSERT_EQ(sched_setaffinity(0, sizeof some, &some), 0);
        seen = {processors(), band_default_threads()};
    }).join();
    return seen;
}

#endif

TEST(Processors, FollowTheAffinity)
{
    std::optional<std::string> saved;
    if (const char* v = std::getenv("OMP_NUM_THREADS")) saved = v;
    test::unset_environment("OMP_NUM_THREADS");
    const int available = processors();
    ASSERT_GE(available, 1);
    for (int n : counts_to_try(available)) {
        SCOPED_TRACE(testing::Message() << n << " processors");
        const Seen seen = seen_on(n);
        EXPECT_EQ(seen.processors, n);
#if defined(_OPENMP)
        EXPECT_EQ(seen.default_threads, n);
#else
        EXPECT_EQ(seen.default_threads, 1);
#endif
    }
    EXPECT_EQ(processors(), available);
    if (saved) test::set_environment("OMP_NUM_THREADS", saved->c_str());
}

// Fewer threads by the threading library's variable, never more.
TEST(Processors, TheThreadingLibrarysVariableChoosesFewer)
{
    std::optional<std::string> saved;
    if (const char* v = std::getenv("OMP_NUM_THREADS")) saved = v;
    const int available = processors();
    test::set_environment("OMP_NUM_THREADS", "1");
    EXPECT_EQ(band_default_threads(), 1);
    test::set_environment("OMP_NUM_THREADS", std::to_string(available + 5).c_str());
#if defined(_OPENMP)
    EXPECT_EQ(band_default_threads(), available);
#endif
    if (saved)
        test::set_environment("OMP_NUM_THREADS", saved->c_str());
    else
        test::unset_environment("OMP_NUM_THREADS");
}

}  // namespace
}  // namespace tvx
