// Nodes renumbered for the solve: a grid whose node numbers are shuffled
// has a band as wide as the model; renumbered, it is solved within little
// memory and gives, under the user's numbers, the results of the same grid
// numbered row by row.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "grillage_beam.hpp"
#include "grillage_run.hpp"
#include "model_text.hpp"

namespace tvx::test {
namespace {

using Travex = InProcessRun<GrillageBeam>;

// n x n bays of 2 m, z held along the edges, nodal and span loads; the
// node of row r, column c is numbered name[r * (n+1) + c].
std::string grid(int n, const std::vector<int>& name)
{
    const ETYPE beam{0.18, 0.0054, 0.0032, 5.0 / 6.0, 3.0e7, 1.25e7};
    const int side = n + 1;
    std::vector<Nd> nodes(name.size());
    std::vector<El> elems;
    for (int row = 0; row < side; ++row) {
        for (int col = 0; col < side; ++col) {
            const bool edge = row == 0 || col == 0 || row == n || col == n;
            const int id = name[static_cast<std::size_t>(row * side + col)];
            nodes[static_cast<std::size_t>(id - 1)] = {2.0 * col, 2.0 * row, edge ? 0.0 : -10.0 - row, 0.5 * col, 0,
                                                       edge ? 1 : 0, 0, 0};
            // A beam runs from its lower node number to its higher one: the
            // torque keeps its direction in space when that reverses it.
            if (col > 0) elems.push_back({name[static_cast<std::size_t>(row * side + col - 1)], id, 1, -20.0, 0});
            if (row > 0) {
                const int below = name[static_cast<std::size_t>((row - 1) * side + col)];
                elems.push_back({below, id, 1, -15.0, below < id ? 1.0 : -1.0});
            }
        }
    }
    return data_file({beam}, nodes, elems, false, "grid");
}

constexpr int bays = 16;
constexpr int nodes = (bays + 1) * (bays + 1);

std::vector<int> row_by_row()
{
    std::vector<int> name(nodes);
    std::iota(name.begin(), name.end(), 1);
    return name;
}

std::vector<int> shuffled()
{
    std::vector<int> name = row_by_row();
    std::shuffle(name.begin(), name.end(), std::mt19937_64(12));
    return name;
}

bool renumbered(const Travex& t) { return t.console.output.find("    Nodi rinumerati per la soluzione: banda ") != std::string::npos; }

// Every displacement of `t`, whose nodes are named by `name`, against those
// of the grid numbered row by row, and the forces of the elements that run
// the same way in both, to 1e-12 of the largest of their kind.
void expect_same_results(const Travex& t, const std::vector<int>& name, const Travex& well)
{
    double scale = 0;
    for (int k = 1; k <= nodes; ++k)
        for (int v = 1; v <= 3; ++v) scale = std::max(scale, std::abs(well.u(k, v)));
    for (int k = 0; k < nodes; ++k)
        for (int v = 1; v <= 3; ++v)
            ASSERT_NEAR(t.u(name[static_cast<std::size_t>(k)], v), well.u(k + 1, v), 1e-12 * scale) << "node " << k + 1;
    Arr1<double, GrillageBeam::m> force_scale{};
    for (int N = 1; N <= well.result.NE; ++N)
        for (int i = 1; i <= GrillageBeam::m; ++i) force_scale[i] = std::max(force_scale[i], std::abs(well.SE(N)[i]));
    for (int N = 1; N <= well.result.NE; ++N) {
        const int i_node = t.result.PA[N].IE;
        const int j_node = t.result.PA[N].JE;
        const int i_well = well.result.PA[N].IE;
        if (name[static_cast<std::size_t>(i_well - 1)] != i_node) continue;
        ASSERT_EQ(name[static_cast<std::size_t>(well.result.PA[N].JE - 1)], j_node);
        for (int i = 1; i <= GrillageBeam::m; ++i)
            ASSERT_NEAR(t.SE(N)[i], well.SE(N)[i], 1e-12 * force_scale[i]) << "element " << N;
    }
}

TEST(Renumbering, ShuffledGridTooWideForTheMemoryIsRenumberedAndSolved)
{
    const Travex well(grid(bays, row_by_row()));
    ASSERT_EQ(well.status, status::ok);
    EXPECT_FALSE(renumbered(well));

    // The shuffled band needs about 5.5 MB, the renumbered one about 0.5 MB.
    const std::vector<int> name = shuffled();
    RunOptions options;
    options.memory_limit = std::uint64_t{1} << 20;
    const Travex t(grid(bays, name), options);
    ASSERT_EQ(t.status, status::ok) << t.console.output;
    ASSERT_TRUE(renumbered(t));
    const std::size_t line = t.console.output.find("    Nodi rinumerati");
    const std::string said = t.console.output.substr(line, t.console.output.find('\n', line) - line);
    EXPECT_LT(std::stoi(said.substr(said.find("-> ") + 3)), std::stoi(said.substr(said.find("banda ") + 6)));
    EXPECT_LT(static_cast<std::uint64_t>(t.result.BAND) * static_cast<std::uint64_t>(t.result.NA) * 8, options.memory_limit);
    expect_same_results(t, name, well);
}

TEST(Renumbering, AskedForItRenumbersABandThatFits)
{
    const Travex well(grid(bays, row_by_row()));
    const std::vector<int> name = shuffled();
    RunOptions options;
    options.renumber = true;
    const Travex t(grid(bays, name), options);
    ASSERT_EQ(t.status, status::ok);
    EXPECT_TRUE(renumbered(t));
    expect_same_results(t, name, well);

    // Without the request the shuffled grid fits and keeps its numbers.
    const Travex plain(grid(bays, name));
    EXPECT_FALSE(renumbered(plain));
    EXPECT_GT(plain.result.BAND, t.result.BAND);
    expect_same_results(plain, name, well);
}

}  // namespace
}  // namespace tvx::test
