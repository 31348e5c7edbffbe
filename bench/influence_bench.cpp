// Influence surfaces of 20 quantities on a deck of 5 girders over 40 bays,
// beside 20 single solves on the same factorisation (each one load case
// through the case solver, as a run solves one more case) and one such
// solve: the surfaces must cost no more than the 20 single solves.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "grillage_beam.hpp"
#include "grillage_run.hpp"
#include "influence.hpp"
#include "quiet_host.hpp"
#include "run.hpp"

namespace tvx::bench {
namespace {

constexpr int girders = 5;
constexpr int bays = 40;

// Girders 2.5 apart along x, bays of 1, cross beams at every bay; z held
// at the girders' ends. Assembled and factorised.
struct Deck {
    QuietConsole console;
    NoFiles files;
    Run<GrillageBeam> run{console, files, RunOptions{.name = "bench", .wait_key = false}};

    static std::int32_t node(int g, int j) { return g * (bays + 1) + j + 1; }

    Deck()
    {
        Model<GrillageBeam::m>& md = run.model;
        md.PT.push_back({0.9, 0.3, 0.05, 5.0 / 6.0, 3.5e7, 1.45e7, 0, 0});
        md.PT.push_back({0.25, 0.01, 0.005, 5.0 / 6.0, 3.5e7, 1.45e7, 0, 0});
        for (int g = 0; g < girders; ++g)
            for (int j = 0; j <= bays; ++j) {
                NODE nd;
                nd.X = j;
                nd.Y = 2.5 * g;
                nd.W[1] = j == 0 || j == bays ? 1 : 0;
                md.PN.push_back(nd);
            }
        const auto element = [&](std::int32_t i, std::int32_t k, std::int32_t type) {
            ELEM<GrillageBeam::m> el;
            el.IE = i;
            el.JE = k;
            el.KE = type;
            md.PA.push_back(el);
        };
        for (int g = 0; g < girders; ++g)
            for (int j = 0; j < bays; ++j) element(node(g, j), node(g, j + 1), 1);
        for (int g = 0; g + 1 < girders; ++g)
            for (int j = 0; j <= bays; ++j) element(node(g, j), node(g + 1, j), 2);
        md.NT = 2;
        md.NN = static_cast<std::int32_t>(md.PN.size());
        md.NE = static_cast<std::int32_t>(md.PA.size());
        run.INITWORKAREA();
        run.PREPROCESSING();
        run.MATRICEELASTICA();
        run.FATTORIZZAZIONE();
    }
};

Deck& deck()
{
    static Deck d;
    return d;
}

// Per girder the midspan moment and the shear near the support (on the
// girder's element at midspan and its first), the midspan deflection and
// the reaction at its start.
std::vector<InfluenceSpec> twenty_quantities()
{
    std::vector<InfluenceSpec> qs;
    for (int g = 0; g < girders; ++g) {
        const std::int32_t mid = g * bays + bays / 2 + 1;
        qs.push_back({InfluenceQuantity::moment, 0, 1, mid, 0.0});
        qs.push_back({InfluenceQuantity::shear, 0, 1, g * bays + 1, 0.5});
        qs.push_back({InfluenceQuantity::z, Deck::node(g, bays / 2), 1, 0, 0});
        qs.push_back({InfluenceQuantity::reaction, Deck::node(g, 0), 1, 0, 0});
    }
    return qs;
}

// A single case: one force at the midspan node of girder k.
CaseState<GrillageBeam::m> one_load(const Model<GrillageBeam::m>& md, int k)
{
    CaseState<GrillageBeam::m> st;
    st.name = "Q";
    st.F.assign(static_cast<std::size_t>(md.nn()), {});
    st.PNE.assign(static_cast<std::size_t>(md.ne()), 0.0);
    st.MTE.assign(static_cast<std::size_t>(md.ne()), 0.0);
    st.F[Deck::node(k % girders, bays / 2)][1] = -100;
    return st;
}

void BM_Influence_20Surfaces(benchmark::State& state)
{
    Deck& d = deck();
    const std::vector<InfluenceSpec> qs = twenty_quantities();
    for (auto _ : state) benchmark::DoNotOptimize(influence_surfaces<GrillageBeam>(d.run.model, qs));
}

void BM_Influence_SingleSolves(benchmark::State& state)
{
    Deck& d = deck();
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state)
        for (int k = 0; k < count; ++k) {
            std::vector<CaseState<GrillageBeam::m>> cases{one_load(d.run.model, k)};
            CaseSolver<GrillageBeam>(d.run.model).solve(cases, 0);
            benchmark::DoNotOptimize(cases);
        }
}

BENCHMARK(BM_Influence_20Surfaces)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Influence_SingleSolves)->ArgName("solves")->Arg(1)->Arg(20)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tvx::bench
