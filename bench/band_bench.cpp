// BANDDEC and one BANDSOL on band matrices with the size, band and coupling
// pattern of square grillages of n x n bays: every beam couples the free
// variables of its two nodes, with seeded random values, and every diagonal
// exceeds the sum of its row, so the matrix is symmetric positive definite.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "band.hpp"
#include "band_multi.hpp"
#include "grid.hpp"
#include "timing.hpp"

namespace tvx::bench {
namespace {

struct BandCase {
    int NA = 0;
    int BAND = 0;
    BandMatrix K;        // as assembled
    BandMatrix factors;  // after BANDDEC
    std::int64_t multiply_adds = 0;
    Vec1<double> b;
};

std::unique_ptr<BandCase> make_case(int n)
{
    const Grid g = square_grid(n, 1.0);
    // Free variables numbered 1..NA in node order, as the equation numbering does.
    std::vector<std::array<int, 3>> eq(g.nodes.size());
    int NA = 0;
    for (std::size_t k = 0; k < g.nodes.size(); ++k)
        for (int v = 0; v < 3; ++v)
            eq[k][static_cast<std::size_t>(v)] = g.nodes[k].flag[static_cast<std::size_t>(v)] == 0 ? ++NA : 0;
    int BAND = 2;
    for (const GridBeam& e : g.beams)
        for (int a : eq[static_cast<std::size_t>(e.i - 1)])
            for (int c : eq[static_cast<std::size_t>(e.j - 1)])
                if (a != 0 && c != 0) BAND = std::max(BAND, c - a);
    BAND = std::min(BAND + 1, NA);

    auto bc = std::make_unique<BandCase>();
    bc->NA = NA;
    bc->BAND = BAND;
    bc->K.allocate(NA, BAND);
    std::mt19937_64 rng(static_cast<std::uint64_t>(n));
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    std::vector<double> row_sum(static_cast<std::size_t>(NA) + 1, 0.0);
    for (const GridBeam& e : g.beams) {
        std::vector<int> vars;
        for (int node : {e.i, e.j})
            for (int a : eq[static_cast<std::size_t>(node - 1)])
                if (a != 0) vars.push_back(a);
        for (std::size_t x = 0; x < vars.size(); ++x)
            for (std::size_t y = x + 1; y < vars.size(); ++y) {
                const int p = std::min(vars[x], vars[y]);
                const int q = std::max(vars[x], vars[y]);
                const double v = value(rng);
                bc->K[q - p + 1][p] += v;
                row_sum[static_cast<std::size_t>(p)] += std::abs(v);
                row_sum[static_cast<std::size_t>(q)] += std::abs(v);
            }
    }
    for (int p = 1; p <= NA; ++p) bc->K[1][p] = row_sum[static_cast<std::size_t>(p)] + 1.0;

    bc->factors = bc->K;
    BANDDEC(bc->factors, NA, BAND);
    bc->multiply_adds = banddec_multiply_adds(bc->factors, NA, BAND);
    bc->b = Vec1<double>(static_cast<std::size_t>(NA));
    for (int p = 1; p <= NA; ++p) bc->b[p] = value(rng);
    return bc;
}

const BandCase& band_case(int n)
{
    static std::map<int, std::unique_ptr<BandCase>> cache;
    std::unique_ptr<BandCase>& c = cache[n];
    if (!c) c = make_case(n);
    return *c;
}

void BM_BANDDEC(benchmark::State& state)
{
    const BandCase& c = band_case(static_cast<int>(state.range(0)));
    time_banddec(state, c.K, c.NA, c.BAND, c.multiply_adds);
}

void BM_BANDSOL(benchmark::State& state)
{
    const BandCase& c = band_case(static_cast<int>(state.range(0)));
    time_bandsol(state, c.factors, c.b, c.NA, c.BAND);
}

// The solve of 100 right-hand sides at once on `threads` threads (with
// OMP_DYNAMIC=false the threads asked for are started whatever the load):
// the load cases' solve.
void BM_BANDSOL_MULTI(benchmark::State& state)
{
    const BandCase& c = band_case(static_cast<int>(state.range(0)));
    constexpr std::size_t cases = 100;
    std::vector<std::vector<double>> S(cases);
    std::vector<double*> rhs;
    std::vector<double> DOT(cases);
    for (auto _ : state) {
        state.PauseTiming();
        rhs.clear();
        for (std::size_t k = 0; k < cases; ++k) {
            S[k].assign(static_cast<std::size_t>(c.NA), 0.0);
            for (int p = 1; p <= c.NA; ++p) S[k][static_cast<std::size_t>(p - 1)] = c.b[p] * static_cast<double>(k + 1);
            rhs.push_back(S[k].data());
        }
        state.ResumeTiming();
        BANDSOL_MULTI(c.factors, rhs, DOT, c.NA, c.BAND, static_cast<int>(state.range(1)));
    }
}

BENCHMARK(BM_BANDDEC)->ArgName("n")->Arg(10)->Arg(30)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BANDSOL)->ArgName("n")->Arg(10)->Arg(30)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BANDSOL_MULTI)->ArgNames({"n", "threads"})->ArgsProduct({{100}, {1, 4, 13}})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tvx::bench
