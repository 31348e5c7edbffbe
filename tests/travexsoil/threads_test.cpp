// A foundation grid large enough for the report's tables, the general
// solution's among them, to be formed in chunks by several threads: the
// report is the same to the byte for every number of threads; and so is
// the load cases' report.
#include <gtest/gtest.h>

#include <string>

#include "cases_check.hpp"
#include "environment.hpp"
#include "model_text.hpp"
#include "winkler_beam.hpp"
#include "winkler_outputs.hpp"
#include "winkler_results.hpp"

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

TEST(Threads, FoundationCasesReportIsTheSameForAnyNumberOfThreads)
{
    set_environment("OMP_DYNAMIC", "false");
    // 81 nodes and 144 beams on soil, whose pressure and moments come from
    // the displacements of each element's ends; point and patch loads.
    const int n = 8;
    const std::string data = square_grid(n, {0.18, 0.0054, 0.0032, 5.0 / 6.0, 3.0e7, 1.25e7, 5.0e4}, true);
    const std::string toml = grid_cases(n, false);
    std::string report;
    for (int threads : {1, 2, 8}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        OutputChoice choice;
        choice.threads = threads;
        CasesInProcessRun<WinklerBeam> run(data, toml, choice);
        ASSERT_EQ(run.status, status::ok) << run.console.output;
        if (threads == 1) report = run.report();
        EXPECT_EQ(run.report(), report);
    }
}

}  // namespace
}  // namespace tvx::test
