// Whole runs of a grid large enough for the factorisation to work in many
// panels and the report's tables to be formed in chunks, both shared among
// threads: the report is the same to the byte for every number of threads;
// and so are the load cases' report, NAME.json and NAME.svg, whose solves,
// reactions, envelope tables and the parts of the JSON and the drawing formed
// with them are shared among threads too.
#include <gtest/gtest.h>

#include <string>

#include "cases_check.hpp"
#include "environment.hpp"
#include "grillage_beam.hpp"
#include "grillage_outputs.hpp"
#include "grillage_results.hpp"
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

TEST(Threads, CasesReportJsonAndDrawingAreTheSameForAnyNumberOfThreads)
{
    set_environment("OMP_DYNAMIC", "false");
    // 169 nodes and 312 beams; cases of every kind of load, both kinds of
    // envelope and a moving load of 98 positions.
    const int n = 12;
    const std::string data = square_grid(n, {0.18, 0.0054, 0.0032, 5.0 / 6.0, 3.0e7, 1.25e7}, false);
    const std::string toml = grid_cases(n, true);
    std::string report, json, svg;
    for (int threads : {1, 2, 8}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        CasesInProcessRun<GrillageBeam> run(data, toml, {.json = true, .svg = true, .program = "travex", .version = "test", .threads = threads});
        ASSERT_EQ(run.status, status::ok) << run.console.output;
        if (threads == 1) {
            report = run.report();
            json = run.files.files.at("case.json");
            svg = run.files.files.at("case.svg");
            ASSERT_NE(report.find("* CARICO MOBILE / TRAFFICO"), std::string::npos);
            ASSERT_NE(json.find("\"moving\""), std::string::npos);
            ASSERT_NE(svg.find("Inviluppo SLU: momento flettente minimo"), std::string::npos);
        }
        EXPECT_EQ(run.report(), report);
        EXPECT_EQ(run.files.files.at("case.json"), json);
        EXPECT_EQ(run.files.files.at("case.svg"), svg);
    }
}

}  // namespace
}  // namespace tvx::test
