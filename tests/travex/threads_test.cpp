// Whole runs of a grid large enough for the factorisation to work in many
// panels and the report's tables to be formed in chunks, both shared among
// threads: the report is the same to the byte for every number of threads.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "environment.hpp"
#include "grillage_beam.hpp"
#include "model_text.hpp"

namespace tvx::test {
namespace {

using Travex = InProcessRun<GrillageBeam>;

// n x n bays of 2 m, nodes numbered row by row, z held along the edges, a
// nodal load at every free node and a span load on every beam.
std::string grid(int n)
{
    const ETYPE beam{0.18, 0.0054, 0.0032, 5.0 / 6.0, 3.0e7, 1.25e7};
    std::vector<Nd> nodes;
    std::vector<El> elems;
    const int side = n + 1;
    for (int row = 0; row < side; ++row) {
        for (int col = 0; col < side; ++col) {
            const bool edge = row == 0 || col == 0 || row == n || col == n;
            nodes.push_back({2.0 * col, 2.0 * row, edge ? 0.0 : -10.0 - row, 0, 0, edge ? 1 : 0, 0, 0});
            const int id = row * side + col + 1;
            if (col > 0) elems.push_back({id - 1, id, 1, -20.0, 0});
            if (row > 0) elems.push_back({id - side, id, 1, -15.0, 1.0});
        }
    }
    return data_file({beam}, nodes, elems, false, "grid");
}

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
    const std::string data = grid(48);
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
