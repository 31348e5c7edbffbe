// The processors a run may use follow the process's affinity, on every
// system, and the factorisation's default threads follow them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sched.h>

#include <thread>
#endif

#if defined(_OPENMP)
#include <omp.h>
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

// Whether the threading runtime binds its threads to places: then it has
// bound this process's first thread before main, and counts the places'
// processors itself.
bool runtime_binds()
{
#if defined(_OPENMP)
    return omp_get_proc_bind() != omp_proc_bind_false;
#else
    return false;
#endif
}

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
    if (runtime_binds()) GTEST_SKIP() << "the threading runtime binds its threads: the count is its own";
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

#if !defined(_WIN32)
// Where the threading runtime binds its threads, it has bound the initial
// thread to one processor before main: the count is still every processor
// the places hold (those of the affinity here), not that one. The child
// starts afresh with the variable set, as a run would, and runs this test
// again up to the statement, told the count its parent saw.
TEST(ProcessorsDeathTest, TheRuntimesBindingLeavesEveryProcessor)
{
    const char* parents = std::getenv("TVX_TEST_PROCESSORS_UNBOUND");
    if (!parents && runtime_binds()) GTEST_SKIP() << "bound already: a child starts on the one processor this thread has";
    const int available = parents ? std::atoi(parents) : processors();
    if (available < 2) GTEST_SKIP() << "one processor: a binding changes no count";
    std::optional<std::string> saved;
    if (const char* v = std::getenv("OMP_PROC_BIND")) saved = v;
    std::optional<std::string> saved_threads;
    if (const char* v = std::getenv("OMP_NUM_THREADS")) saved_threads = v;
    test::unset_environment("OMP_NUM_THREADS");
    test::set_environment("OMP_PROC_BIND", "true");
    test::set_environment("TVX_TEST_PROCESSORS_UNBOUND", std::to_string(available).c_str());
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::fprintf(stderr, "processors %d, threads %d\n", processors(), band_default_threads());
            std::exit(processors() == available && band_default_threads() == available ? 0 : 1);
        },
        testing::ExitedWithCode(0), "processors");
    test::unset_environment("TVX_TEST_PROCESSORS_UNBOUND");
    if (saved_threads) test::set_environment("OMP_NUM_THREADS", saved_threads->c_str());
    if (saved)
        test::set_environment("OMP_PROC_BIND", saved->c_str());
    else
        test::unset_environment("OMP_PROC_BIND");
}
#endif

}  // namespace
}  // namespace tvx
