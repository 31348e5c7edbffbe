// A whole run of travex on the 100 x 100 grid with 100 load cases and their
// envelopes (per-case listing off), beside the whole run of the same data
// file alone; and a deck with one tandem run along three lanes (one lane at
// a time, and all three at once), beside the same deck with a single case;
// the 100 cases and the tandem one at a time also with NAME.json and NAME.svg.
// All read the data file, number, assemble, factorise, solve and write their
// reports, in memory.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "run_outputs.hpp"
#include "cases_run.hpp"
#include "grid.hpp"
#include "grillage_results.hpp"
#include "grillage_outputs.hpp"
#include "grillage_run.hpp"
#include "quiet_host.hpp"

namespace tvx::bench {
namespace {

// Files read from memory; files written are counted, not kept.
class MemoryFiles final : public FileSystem {
public:
    std::map<std::string, std::string> files;
    std::size_t written = 0;

    std::unique_ptr<InFile> open_read(const std::string& name) override { return std::make_unique<In>(files.at(name)); }
    std::unique_ptr<TempFile> create_temp(const std::string&) override { return std::make_unique<Out>(written); }
    void put_in_place(const std::vector<TempFile*>&) override {}

private:
    class In final : public InFile {
    public:
        explicit In(const std::string& s) : s_(s) {}
        std::size_t read(char* buf, std::size_t n) override
        {
            const std::size_t k = std::min(n, s_.size() - at_);
            s_.copy(buf, k, at_);
            at_ += k;
            return k;
        }

    private:
        const std::string& s_;
        std::size_t at_ = 0;
    };
    class Out final : public TempFile {
    public:
        explicit Out(std::size_t& written) : written_(written) {}
        void write(std::string_view bytes) override { written_ += bytes.size(); }
        void close() override {}

    private:
        std::size_t& written_;
    };
};

constexpr int bays = 100;

// The grid of the band benchmarks as a data file: 0.30 x 0.60 concrete
// beams, z held along the edges, the data file's own load uniform.
std::string grid_data()
{
    const Grid g = square_grid(bays, 3.0);
    std::string t = "GRATICCIO\nbench\nNT NN NE\n1 " + std::to_string(g.nodes.size()) + " " + std::to_string(g.beams.size()) +
                    "\nSEZIONI\n1 0.18 0.0054 0.0032 0.8333333333333334 3e7 1.25e7\nNODI\n";
    int n = 0;
    for (const GridNode& d : g.nodes)
        t += std::to_string(++n) + " " + std::to_string(d.x) + " " + std::to_string(d.y) + " 0 0 0 " + std::to_string(d.flag[0]) +
             " 0 0\n";
    t += "ELEMENTI\n";
    n = 0;
    for (const GridBeam& e : g.beams) t += std::to_string(++n) + " " + std::to_string(e.i) + " " + std::to_string(e.j) + " 1 -20 0\n";
    return t + "FINE\n";
}

// 100 cases: a permanent one over every beam of the first direction and 99
// lanes, each a strip of nodal loads and span loads across the grid; a rule
// envelope with the lanes in exclusive groups of three, and an envelope of
// four combinations.
std::string grid_cases()
{
    const int side = bays + 1;
    std::string t = "listing = false\n[[case]]\nname = \"G2\"\nspan = [\n";
    for (int e = 1; e <= 2 * bays * side; e += 2) t += "{ element = " + std::to_string(e) + ", pne = -5 },\n";
    t += "]\n";
    for (int k = 1; k <= 99; ++k) {
        t += "[[case]]\nname = \"Q" + std::to_string(k) + "\"\nnodal = [\n";
        const int row = k % (bays - 1) + 1;
        for (int col = 1; col < bays; ++col) t += "{ node = " + std::to_string(row * side + col + 1) + ", Fz = -50 },\n";
        t += "]\n";
    }
    t += "[[envelope]]\nname = \"PROGETTO\"\npermanent = { dati = [1.0, 1.35], G2 = [1.0, 1.5] }\nvariable = {";
    for (int k = 1; k <= 99; ++k) t += std::string(k == 1 ? " " : ", ") + "Q" + std::to_string(k) + " = 1.5";
    t += " }\nexclusive = [";
    for (int k = 1; k <= 99; k += 3)
        t += std::string(k == 1 ? " " : ", ") + "[\"Q" + std::to_string(k) + "\", \"Q" + std::to_string(k + 1) + "\", \"Q" +
             std::to_string(k + 2) + "\"]";
    t += " ]\n";
    for (int c = 1; c <= 4; ++c)
        t += "[[combination]]\nname = \"SLU" + std::to_string(c) + "\"\nfactors = { dati = 1.35, G2 = 1.5, Q" + std::to_string(c * 20) +
             " = 1.5 }\n";
    t += "[[envelope]]\nname = \"SLU\"\ncombinations = [\"SLU1\", \"SLU2\", \"SLU3\", \"SLU4\"]\n";
    return t;
}

// A deck of 5 girders 2.5 apart, 40 bays of 1.0 long with a cross beam at
// every bay, continuous over four spans of 10 (z held every 10 bays); its
// data file's load the girders' weight.
constexpr int deck_bays = 40;
constexpr int girders = 5;

std::string deck_data()
{
    const int side = deck_bays + 1;
    const auto node = [&](int g, int c) { return g * side + c + 1; };
    std::string nodes, elements;
    int ne = 0;
    for (int g = 0; g < girders; ++g)
        for (int c = 0; c < side; ++c)
            nodes += std::to_string(node(g, c)) + " " + std::to_string(c) + " " + std::to_string(2.5 * g) + " 0 0 0 " +
                     (c % 10 == 0 ? "1" : "0") + " 0 0\n";
    for (int g = 0; g < girders; ++g)
        for (int c = 0; c < deck_bays; ++c)
            elements += std::to_string(++ne) + " " + std::to_string(node(g, c)) + " " + std::to_string(node(g, c + 1)) + " 1 -20 0\n";
    for (int c = 0; c < side; ++c)
        for (int g = 0; g + 1 < girders; ++g)
            elements += std::to_string(++ne) + " " + std::to_string(node(g, c)) + " " + std::to_string(node(g + 1, c)) + " 2 0 0\n";
    return "GRATICCIO\nbench deck\nNT NN NE\n2 " + std::to_string(girders * side) + " " + std::to_string(ne) +
           "\nSEZIONI\n1 0.8 0.25 0.015 1.2 3.4e7 1.45e7\n2 0.25 0.015 0.003 1.2 3.4e7 1.45e7\nNODI\n" + nodes + "ELEMENTI\n" +
           elements + "FINE\n";
}

// The single case: four wheel loads of 150 at nodes of the middle girders
// near the deck's middle.
const char* const deck_single_case = R"(listing = false
[[case]]
name = "Q"
nodal = [ { node = 102, Fz = -150.0 }, { node = 103, Fz = -150.0 }, { node = 143, Fz = -150.0 }, { node = 144, Fz = -150.0 } ]
)";

// One tandem on three lanes, at 0.25 along each: 483 positions.
const char* const deck_tandem = R"(listing = false
[[vehicle]]
name = "tandem"
wheels = [ { dx = 0.0, dy = -1.0, Fz = -150.0 }, { dx = 0.0, dy = 1.0, Fz = -150.0 },
           { dx = -1.2, dy = -1.0, Fz = -150.0 }, { dx = -1.2, dy = 1.0, Fz = -150.0 } ]
[[lane]]
name = "L1"
path = [ [0.0, 2.0], [40.0, 2.0] ]
step = 0.25
[[lane]]
name = "L2"
path = [ [0.0, 5.0], [40.0, 5.0] ]
step = 0.25
[[lane]]
name = "L3"
path = [ [0.0, 8.0], [40.0, 8.0] ]
step = 0.25
[[moving]]
name = "TRAFFICO"
vehicles = ["tandem"]
lanes = ["L1", "L2", "L3"]
)";

MemoryFiles& inputs()
{
    static MemoryFiles fs = [] {
        MemoryFiles f;
        f.files["grid.dat"] = grid_data();
        f.files["grid.toml"] = grid_cases();
        f.files["deck.dat"] = deck_data();
        f.files["single.toml"] = deck_single_case;
        f.files["tandem.toml"] = deck_tandem;
        f.files["at_once.toml"] = std::string(deck_tandem) + "simultaneous = true\n";
        return f;
    }();
    return fs;
}

void BM_Run_DataFileAlone(benchmark::State& state)
{
    MemoryFiles& fs = inputs();
    for (auto _ : state) {
        QuietConsole con;
        Run<GrillageBeam> run(con, fs, RunOptions{.name = "grid", .wait_key = false});
        if (run.run() != 0) state.SkipWithError("the run failed");
    }
    state.counters["written"] = static_cast<double>(fs.written);
}

// A whole run of the data file name with the case file toml, with NAME.json
// and NAME.svg when asked for.
void run_with_cases(benchmark::State& state, const char* name, const char* toml, bool json_and_svg = false)
{
    MemoryFiles& fs = inputs();
    for (auto _ : state) {
        QuietConsole con;
        Run<GrillageBeam> run(con, fs, RunOptions{.name = name, .wait_key = false});
        CasesRun<GrillageBeam> cases(run, fs, toml);
        run.after_output = [&] {
            OutputChoice choice;
            choice.threads = run.threads();
            choice.json = json_and_svg;
            choice.svg = json_and_svg;
            write_run_outputs<GrillageBeam>(run.model, &cases.cases, con, run.outputs(), choice);
        };
        if (run.run() != 0) state.SkipWithError("the run failed");
    }
    state.counters["written"] = static_cast<double>(fs.written);
}

void BM_Run_With100CasesAndEnvelopes(benchmark::State& state) { run_with_cases(state, "grid", "grid.toml"); }
// The same with NAME.json and NAME.svg: the cost of the two beside it.
void BM_Run_With100CasesAndEnvelopesJsonSvg(benchmark::State& state) { run_with_cases(state, "grid", "grid.toml", true); }

// The deck with a single case, and with one tandem at 0.25 along three
// lanes: the cost of the moving loads is the ratio of the two.
void BM_Deck_SingleCase(benchmark::State& state) { run_with_cases(state, "deck", "single.toml"); }
void BM_Deck_TandemOnThreeLanes(benchmark::State& state) { run_with_cases(state, "deck", "tandem.toml"); }
// The same positions with the three lanes loaded at once: the tables sum a
// position per lane for every extreme.
void BM_Deck_TandemOnThreeLanesAtOnce(benchmark::State& state) { run_with_cases(state, "deck", "at_once.toml"); }
// One at a time again, with NAME.json and NAME.svg.
void BM_Deck_TandemOnThreeLanesJsonSvg(benchmark::State& state) { run_with_cases(state, "deck", "tandem.toml", true); }

BENCHMARK(BM_Run_DataFileAlone)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Run_With100CasesAndEnvelopes)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Run_With100CasesAndEnvelopesJsonSvg)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Deck_SingleCase)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Deck_TandemOnThreeLanes)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Deck_TandemOnThreeLanesAtOnce)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Deck_TandemOnThreeLanesJsonSvg)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace tvx::bench
