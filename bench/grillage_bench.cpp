// MATRICEELASTICA, BANDDEC and one BANDSOL of real grillages: square grids of
// n x n concrete beams, z held along the edges, nodal and span loads, built
// in memory and numbered by the run's own PREPROCESSING.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "band.hpp"
#include "grid.hpp"
#include "grillage_beam.hpp"
#include "run.hpp"
#include "timing.hpp"

namespace tvx::bench {
namespace {

class QuietConsole final : public Console {
public:
    void clear() override {}
    void write(std::string_view) override {}
    std::string read_line() override { return {}; }
    void wait_key() override {}
};

// The model is filled in memory: no stage that is timed here opens a file.
class NoFiles final : public FileSystem {
public:
    std::unique_ptr<InFile> open_read(const std::string&) override { return nullptr; }
    std::unique_ptr<TempFile> create_temp(const std::string&) override { return nullptr; }
    void put_in_place(const std::vector<TempFile*>&) override {}
};

struct GrillageCase {
    QuietConsole console;
    NoFiles files;
    Run<GrillageBeam> run{console, files, RunOptions{.name = "bench", .wait_key = false}};
    BandMatrix K;        // as MATRICEELASTICA assembled it
    BandMatrix factors;  // after BANDDEC
    std::int64_t multiply_adds = 0;
    Vec1<double> b;  // the loads of the free equations: the first residual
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

void BM_Grillage_BANDDEC(benchmark::State& state)
{
    GrillageCase& c = grillage_case(static_cast<int>(state.range(0)));
    time_banddec(state, c.K, c.run.model.NA, c.run.model.BAND, c.multiply_adds);
}

void BM_Grillage_BANDSOL(benchmark::State& state)
{
    GrillageCase& c = grillage_case(static_cast<int>(state.range(0)));
    time_bandsol(state, c.factors, c.b, c.run.model.NA, c.run.model.BAND);
}

BENCHMARK(BM_Grillage_MATRICEELASTICA)->ArgName("n")->Arg(10)->Arg(30)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Grillage_BANDDEC)->ArgName("n")->Arg(10)->Arg(30)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Grillage_BANDSOL)->ArgName("n")->Arg(10)->Arg(30)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tvx::bench
