// Whole runs of a grid large enough for the factorisation to work in many
// panels and the report's tables to be formed in chunks, both shared among
// threads: the report is the same to the byte for every number of threads.
#include <gtest/gtest.h>

#include <string>

#include "environment.hpp"
#include "grillage_beam.hpp"
#include "grillage_run.hpp"
#include "model_text.hpp"

namespace tvx::test {
namespace {

using Travex = InProcessRun<GrillageBeam>;

RunOptions with_threads(int threads)
{
    RunOptions o;
    o.threads = threads;
    return o;
}

TEST(Threads, ReportIsTheSameForAnyNumberOfThreads)
{
    // Every thread count asked for, whatever the machine's load.
    set_environment("OMP_DYNAMIC", "false");
    // 7,011 equations, band 150: 88 panels, work enough for four threads;
    // 2,401 nodes and 4,704 beams, the report's tables in chunks.
    const std::string data = square_grid(48, {0.18, 0.0054, 0.0032, 5.0 / 6.0, 3.0e7, 1.25e7}, false);
    Travex one(data, with_threads(1));
    ASSERT_EQ(one.status, status::ok);
    for (int threads : {2, 4, 8}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        Travex many(data, with_threads(threads));
        EXPECT_EQ(many.status, status::ok);
        EXPECT_EQ(many.report(), one.report());
        EXPECT_EQ(many.console.output, one.console.output);
    }
}

}  // namespace
}  // namespace tvx::test
