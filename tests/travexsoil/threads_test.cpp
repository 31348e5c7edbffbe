// A foundation grid large enough for the report's tables, the general
// solution's among them, to be formed in chunks by several threads: the
// report is the same to the byte for every number of threads.
#include <gtest/gtest.h>

#include <string>

#include "environment.hpp"
#include "model_text.hpp"
#include "winkler_beam.hpp"

namespace tvx::test {
namespace {

TEST(Threads, FoundationReportIsTheSameForAnyNumberOfThreads)
{
    // Every thread count asked for, whatever the machine's load.
    set_environment("OMP_DYNAMIC", "false");
    // 1,681 nodes and 3,280 beams on soil, ALPHA*LE = 1.6: the general
    // solution from the stiffness as written.
    const std::string data = square_grid(40, {0.18, 0.0054, 0.0032, 5.0 / 6.0, 3.0e7, 1.25e7, 5.0e4}, true);
    std::string reference;
    for (int threads : {1, 2, 8}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        RunOptions options;
        options.threads = threads;
        InProcessRun<WinklerBeam> run(data, options);
        ASSERT_EQ(run.status, status::ok) << run.console.output;
        if (threads == 1) reference = run.report();
        EXPECT_EQ(run.report(), reference);
    }
}

}  // namespace
}  // namespace tvx::test
