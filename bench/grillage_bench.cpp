// MATRICEELASTICA, BANDDEC and one BANDSOL of real grillages: square grids of
// n x n concrete beams, z held along the edges, nodal and span loads, built
// in memory and numbered by the run's own PREPROCESSING. Beside them the
// element-by-element BANDDEC it replaced and, where OpenBLAS is installed, the
// library's dpbtrf and two dpbtrs on the same matrix (the factorisation and
// the two refinement passes of a run). Making a case checks that BANDDEC
// gives the bits of the element-by-element elimination on its matrix.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "band.hpp"
#include "grid.hpp"
#include "grillage_beam.hpp"
#include "grillage_run.hpp"
#include "quiet_host.hpp"
#include "run.hpp"
#include "timing.hpp"
#if defined(TVX_HAVE_OPENBLAS)
#include "lapack_reference.hpp"
#endif

namespace tvx::bench {
namespace {

struct GrillageCase {
    QuietConsole console;
    NoFiles files;
    Run<GrillageBeam> run{console, files, RunOptions{.name = "bench", .wait_key = false}};
    BandMatrix K;        // as MATRICEELASTICA assembled it
    BandMatrix factors;  // after BANDDEC
    std::int64_t multiply_adds = 0;
    Vec1<double> b;  // the loads of the free equations: the first residual
    bool same_bits = false;  // BANDDEC's factors are those of the element-by-element elimination
};

std::unique_ptr<GrillageCase> make_case(int n)
{
    auto c = std::make_unique<GrillageCase>();
    Model<GrillageBeam::m>& md = c->run.model;
    const Grid g = square_grid(n, 3.0);
    ETYPE beam;  // a 0.30 x 0.60 concrete section
    beam.AN = 0.18;
    beam.JF = 0.0054;
    beam.JT = 0.0032;
    beam.XHI = 5.0 / 6.0;
    beam.E = 3.0e7;
    beam.G = 1.25e7;
    md.PT.push_back(beam);
    for (const GridNode& d : g.nodes) {
        NODE nd;
        nd.X = d.x;
        nd.Y = d.y;
        for (int v = 1; v <= 3; ++v) nd.W[v] = d.flag[static_cast<std::size_t>(v - 1)];
        nd.F[1] = d.flag[0] == 0 ? -10.0 : 0.0;
        md.PN.push_back(nd);
    }
    for (const GridBeam& e : g.beams) {
        ELEM<GrillageBeam::m> el;
        el.IE = e.i;
        el.JE = e.j;
        el.KE = 1;
        el.PNE = -20.0;
        md.PA.push_back(el);
    }
    md.NT = static_cast<std::int32_t>(md.PT.size());
    md.NN = static_cast<std::int32_t>(md.PN.size());
    md.NE = static_cast<std::int32_t>(md.PA.size());
    c->run.INITWORKAREA();
    c->run.PREPROCESSING();
    c->run.MATRICEELASTICA();
    c->K = md.ST;
    c->factors = md.ST;
    BANDDEC(c->factors, md.NA, md.BAND);
    BandMatrix reference = md.ST;
    banddec_reference(reference, md.NA, md.BAND);
    c->same_bits = std::memcmp(reference.row(1), c->factors.row(1),
                               static_cast<std::size_t>(md.NA) * static_cast<std::size_t>(md.BAND) * sizeof(double)) == 0;
    c->multiply_adds = banddec_multiply_adds(c->factors, md.NA, md.BAND);
    c->b = Vec1<double>(static_cast<std::size_t>(md.NA));
    for (std::int32_t p = 1; p <= md.NA; ++p) c->b[p] = md.P[p];
    return c;
}

GrillageCase& grillage_case(int n)
{
    static std::map<int, std::unique_ptr<GrillageCase>> cache;
    std::unique_ptr<GrillageCase>& c = cache[n];
    if (!c) c = make_case(n);
    return *c;
}

void BM_Grillage_MATRICEELASTICA(benchmark::State& state)
{
    GrillageCase& c = grillage_case(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        c.run.MATRICEELASTICA();
        benchmark::DoNotOptimize(c.run.model.ST.row(1));
        benchmark::ClobberMemory();
    }
    size_counters(state, c.run.model.NA, c.run.model.BAND);
    state.counters["NE"] = c.run.model.NE;
}

// Arguments n and the number of threads.
void BM_Grillage_BANDDEC(benchmark::State& state)
{
    GrillageCase& c = grillage_case(static_cast<int>(state.range(0)));
    if (!c.same_bits) {
        state.SkipWithError("BANDDEC differs from the element-by-element elimination");
        return;
    }
    time_banddec(state, c.K, c.run.model.NA, c.run.model.BAND, c.multiply_adds, static_cast<int>(state.range(1)));
}

void BM_Grillage_BANDDEC_element_by_element(benchmark::State& state)
{
    GrillageCase& c = grillage_case(static_cast<int>(state.range(0)));
    BandMatrix ST;
    for (auto _ : state) {
        state.PauseTiming();
        ST = c.K;
        state.ResumeTiming();
        banddec_reference(ST, c.run.model.NA, c.run.model.BAND);
        benchmark::DoNotOptimize(ST.row(1));
        benchmark::ClobberMemory();
    }
    size_counters(state, c.run.model.NA, c.run.model.BAND);
}

#if defined(TVX_HAVE_OPENBLAS)
// dpbtrf and as many dpbtrs as the second argument asks, the library on one
// thread.
void BM_Grillage_dpbtrf(benchmark::State& state)
{
    GrillageCase& c = grillage_case(static_cast<int>(state.range(0)));
    openblas_set_num_threads(1);
    const int n = c.run.model.NA;
    const int kd = c.run.model.BAND - 1;
    const int ldab = c.run.model.BAND;
    const int one = 1;
    BandMatrix ab;
    Vec1<double> x;
    for (auto _ : state) {
        state.PauseTiming();
        ab = c.K;
        x = c.b;
        state.ResumeTiming();
        int info = 0;
        dpbtrf_("L", &n, &kd, ab.row(1), &ldab, &info);
        for (int pass = 0; pass < state.range(1) && info == 0; ++pass) dpbtrs_("L", &n, &kd, &one, ab.row(1), &ldab, x.data(), &n, &info);
        if (info != 0) state.SkipWithError("dpbtrf/dpbtrs failed");
        benchmark::DoNotOptimize(x.data());
        benchmark::ClobberMemory();
    }
    size_counters(state, n, ldab);
}
BENCHMARK(BM_Grillage_dpbtrf)
    ->ArgNames({"n", "dpbtrs"})
    ->ArgsProduct({{100, 150, 200}, {0, 2}})
    ->Unit(benchmark::kMillisecond);
#endif

void BM_Grillage_BANDSOL(benchmark::State& state)
{
    GrillageCase& c = grillage_case(static_cast<int>(state.range(0)));
    time_bandsol(state, c.factors, c.b, c.run.model.NA, c.run.model.BAND);
}

BENCHMARK(BM_Grillage_MATRICEELASTICA)->ArgName("n")->Arg(10)->Arg(30)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Grillage_BANDDEC)
    ->ArgNames({"n", "threads"})
    ->ArgsProduct({{10, 30}, {1}})
    ->ArgsProduct({{100, 150, 200}, {1, 2, 4, 8}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Grillage_BANDDEC_element_by_element)->ArgName("n")->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Grillage_BANDSOL)->ArgName("n")->Arg(10)->Arg(30)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tvx::bench
