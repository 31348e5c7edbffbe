// Whole runs of travexgen as a user makes them: a generator file in a fresh
// folder, `travexgen NAME.toml`, then the real travex or travexsoil on the
// data file written, with --json, and the results checked against statics.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <toml++/toml.h>
#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

struct Ran {
    int status = -1;
    std::string out;
};

Ran run(const fs::path& dir, const std::string& program, const std::string& args)
{
    const std::string cmd = "cd '" + dir.string() + "' && '" + program + "' " + args + " 2>&1";
    Ran r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
    const int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

std::string slurp(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

const char* const sections = R"(
[sections]
girder = { A = 0.55, JF = 0.12, JT = 0.02, XHI = 0.8333, E = 3.4e7, G = 1.4e7 }
edge_girder = { A = 0.65, JF = 0.15, JT = 0.03, XHI = 0.8333, E = 3.4e7, G = 1.4e7 }
cross_beam = { A = 0.25, JF = 0.002, JT = 0.004, XHI = 0.8333, E = 3.4e7, G = 1.4e7 }
end_diaphragm = { A = 0.40, JF = 0.02, JT = 0.01, XHI = 0.8333, E = 3.4e7, G = 1.4e7 }
)";

struct DeckCase {
    int girders = 5;
    double spacing = 2.5;
    double span = 20;
    int bays = 10;
    double skew = 0;
    std::string mesh = "oblique";
    std::string supports = "z";
    double pne = -12;
};

std::string deck_toml(const DeckCase& c)
{
    std::ostringstream s;
    s.precision(17);
    s << "title = \"prova\"\n[deck]\nspan = " << c.span << "\ngirders = " << c.girders << "\nspacing = " << c.spacing
      << "\nbays = " << c.bays << "\nskew = " << c.skew << "\nmesh = \"" << c.mesh << "\"\nsupports = \"" << c.supports << "\"\n"
      << sections << "[loads]\ngirder_pne = " << c.pne << "\n";
    return s.str();
}

class Generator : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '_');
        dir = fs::temp_directory_path() / ("tvx_gen_" + std::to_string(getpid()) + "_" + name);
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Write NAME.toml, generate NAME.dat and analyse it; the JSON of the run.
    json generate_and_analyse(const std::string& toml, bool soil = false)
    {
        std::ofstream(dir / "m.toml", std::ios::binary) << toml;
        said = run(dir, TVX_GEN, "m.toml");
        EXPECT_EQ(said.status, 0) << said.out;
        const Ran a = run(dir, soil ? TVX_TRAVEXSOIL : TVX_TRAVEX, "--json m");
        EXPECT_EQ(a.status, 0) << a.out;
        return json::parse(slurp(dir / "m.json"));
    }

    fs::path dir;
    Ran said;
};

double total_reaction(const json& j)
{
    double r = 0;
    for (const json& e : j["reactions"])
        if (e["variable"] == "z") r += e["reaction"].get<double>();
    return r;
}

// Two segments cross at a point inside both (not only touch at an end).
bool cross(const json& a1, const json& a2, const json& b1, const json& b2)
{
    auto orient = [](const json& p, const json& q, const json& r) {
        const double v = (q["x"].get<double>() - p["x"].get<double>()) * (r["y"].get<double>() - p["y"].get<double>()) -
                         (q["y"].get<double>() - p["y"].get<double>()) * (r["x"].get<double>() - p["x"].get<double>());
        return v > 1e-9 ? 1 : v < -1e-9 ? -1 : 0;
    };
    const int o1 = orient(a1, a2, b1), o2 = orient(a1, a2, b2), o3 = orient(b1, b2, a1), o4 = orient(b1, b2, a2);
    if (o1 == 0 && o2 == 0) {
        // On one line: overlapping beyond a shared end.
        auto t = [&](const json& p) {
            const double dx = a2["x"].get<double>() - a1["x"].get<double>(), dy = a2["y"].get<double>() - a1["y"].get<double>();
            return ((p["x"].get<double>() - a1["x"].get<double>()) * dx + (p["y"].get<double>() - a1["y"].get<double>()) * dy) /
                   (dx * dx + dy * dy);
        };
        const double lo = std::min(t(b1), t(b2)), hi = std::max(t(b1), t(b2));
        return hi > 1e-9 && lo < 1 - 1e-9;
    }
    return o1 * o2 < 0 && o3 * o4 < 0;
}

// The mesh as travex read it: every node on an element, every element of
// positive length and a pair of nodes of its own, no two elements crossing
// between nodes.
void expect_sound_mesh(const json& model)
{
    const json& nodes = model["nodes"];
    const json& elems = model["elements"];
    std::vector<int> used(nodes.size() + 1, 0);
    std::set<std::pair<int, int>> pairs;
    for (const json& e : elems) {
        const int i = e["IE"], j = e["JE"];
        ++used[static_cast<std::size_t>(i)];
        ++used[static_cast<std::size_t>(j)];
        EXPECT_GT(e["LE"].get<double>(), 1e-6) << "element " << e["number"];
        EXPECT_TRUE(pairs.insert({i, j}).second) << "element " << e["number"] << " repeats nodes " << i << ", " << j;
    }
    for (std::size_t n = 1; n < used.size(); ++n) EXPECT_GT(used[n], 0) << "node " << n << " is on no element";
    for (std::size_t a = 0; a < elems.size(); ++a)
        for (std::size_t b = a + 1; b < elems.size(); ++b) {
            const json& p1 = nodes[elems[a]["IE"].get<std::size_t>() - 1];
            const json& p2 = nodes[elems[a]["JE"].get<std::size_t>() - 1];
            const json& q1 = nodes[elems[b]["IE"].get<std::size_t>() - 1];
            const json& q2 = nodes[elems[b]["JE"].get<std::size_t>() - 1];
            EXPECT_FALSE(cross(p1, p2, q1, q2)) << "elements " << elems[a]["number"] << " and " << elems[b]["number"] << " cross";
        }
}

// A straight deck on simple supports under the same load on every girder:
// cut at midspan, the girders' moments add up to the simple beam's moment of
// the whole load, pne*girders*L^2/8, and the reactions to the load.
TEST_F(Generator, StraightDeckMidspanMomentsAddUpToTheSimpleBeamMoment)
{
    for (const char* mesh : {"oblique", "orthogonal"}) {
        DeckCase c;
        c.mesh = mesh;
        const json j = generate_and_analyse(deck_toml(c));
        const json& nodes = j["model"]["nodes"];
        double sum = 0;
        int cut = 0;
        for (std::size_t k = 0; k < j["model"]["elements"].size(); ++k) {
            const json& e = j["model"]["elements"][k];
            const json& a = nodes[e["IE"].get<std::size_t>() - 1];
            const json& b = nodes[e["JE"].get<std::size_t>() - 1];
            if (a["y"] != b["y"]) continue;
            // The girder element ending at midspan from the left.
            const json& g = j["element_forces"][k]["general"];
            if (b["x"] == 10.0 && a["x"] < 10.0) sum += g["SM5"].get<double>(), ++cut;
            if (a["x"] == 10.0 && b["x"] < 10.0) sum += g["SM1"].get<double>(), ++cut;
        }
        EXPECT_EQ(cut, 5) << mesh;
        EXPECT_NEAR(sum, -12.0 * 5 * 20 * 20 / 8, 1e-9 * 3000) << mesh;
        EXPECT_NEAR(total_reaction(j), 12.0 * 5 * 20, 1e-9 * 1200) << mesh;
        EXPECT_EQ(said.out, "travexgen: m.dat: 55 nodi, 94 elementi, 4 sezioni, banda 18\n") << mesh;
    }
}

struct Skew {
    const char* mesh;
    double skew;
    const char* supports;
    int girders = 5;
    double span = 20;
    int bays = 10;
};
class SkewDeck : public Generator, public ::testing::WithParamInterface<Skew> {};

// A skew deck of either mesh: the reactions carry the whole load, the mesh
// is sound, each girder runs from support line to support line with its
// ends held, and every coordinate reads back as the double it was made as.
TEST_P(SkewDeck, CarriesItsLoadOnASoundMesh)
{
    const Skew& p = GetParam();
    DeckCase c;
    c.mesh = p.mesh;
    c.skew = p.skew;
    c.supports = p.supports;
    c.girders = p.girders;
    c.span = p.span;
    c.bays = p.bays;
    const json j = generate_and_analyse(deck_toml(c));
    const double load = 12.0 * p.girders * p.span;
    EXPECT_NEAR(total_reaction(j), load, 1e-9 * load);
    for (const char* m : {"Fz", "Mx", "My"})
        EXPECT_NEAR(j["equilibrium"]["residual"][m].get<double>(), 0, 1e-9 * load * (p.span + 2.5 * p.girders)) << m;
    expect_sound_mesh(j["model"]);

    const double t = std::tan(p.skew * std::numbers::pi / 180.0);
    std::map<double, double> girder_length;
    const json& nodes = j["model"]["nodes"];
    for (const json& e : j["model"]["elements"]) {
        const json& a = nodes[e["IE"].get<std::size_t>() - 1];
        const json& b = nodes[e["JE"].get<std::size_t>() - 1];
        if (a["y"] == b["y"]) girder_length[a["y"].get<double>()] += e["LE"].get<double>();
    }
    ASSERT_EQ(girder_length.size(), static_cast<std::size_t>(p.girders));
    for (const auto& [y, len] : girder_length) EXPECT_NEAR(len, p.span, 1e-12 * p.span) << "girder at y = " << y;
    int held = 0;
    const bool rotx = std::string(p.supports).find("rotx") != std::string::npos;
    for (const json& n : nodes) {
        if (!n["constrained"][0].get<bool>()) continue;
        ++held;
        const double y = n["y"];
        const double start = y * t;  // made as spacing * i * tan(skew)
        EXPECT_TRUE(n["x"] == start || n["x"] == start + p.span) << "node " << n["number"] << " held off the support lines";
        EXPECT_EQ(n["constrained"][1].get<bool>(), rotx);
    }
    EXPECT_EQ(held, 2 * p.girders);
}

// The last two: a skew of 2 degrees puts the girder ends of one support
// line closer than a tenth of a bay; 9 girders over a span of 10 at 60
// degrees make the end regions of the two supports overlap.
INSTANTIATE_TEST_SUITE_P(Meshes, SkewDeck,
                         ::testing::Values(Skew{"oblique", 20, "z"}, Skew{"orthogonal", 20, "z"}, Skew{"oblique", -35, "z rotx"},
                                           Skew{"orthogonal", -35, "z rotx"}, Skew{"orthogonal", 60, "z rotx roty"},
                                           Skew{"oblique", 60, "z"}, Skew{"orthogonal", 2, "z"},
                                           Skew{"orthogonal", 60, "z", 9, 10, 3}),
                         [](const auto& info) {
                             return std::string(info.param.mesh) + "_" +
                                    std::to_string(static_cast<int>(std::fabs(info.param.skew))) +
                                    (info.param.skew < 0 ? "_negative" : "") +
                                    (info.param.girders != 5 ? "_overlapping_ends" : "");
                         });

// A raft under column loads: the soil's resultant balances the loads.
TEST_F(Generator, RaftSoilBalancesTheColumnLoads)
{
    const json j = generate_and_analyse(R"(title = "platea"
[raft]
nx = 4
ny = 3
dx = 3.0
dy = 2.5
k0 = 5.0e4
beam = { A = 0.8, JF = 0.06, JT = 0.05, XHI = 0.8333, E = 3.0e7, G = 1.25e7, width = 1.2 }
columns = [ { x = 0.0, y = 0.0, Fz = -900.0 }, { x = 6.0, y = 5.0, Fz = -1500.0, Cx = 40.0 },
            { x = 12.0, y = 7.5, Fz = -700.0, Cy = -25.0 }, { x = 6.0, y = 5.0, Fz = -100.0 } ]
)",
                                        true);
    EXPECT_EQ(said.out, "travexgen: m.dat: 20 nodi, 31 elementi, 1 sezione, banda 15\n");
    // Fz and the moments about x (-y*Fz + Cx) and y (x*Fz + Cy) of the loads.
    const double Fz = -900 - 1500 - 700 - 100;
    const double Mx = -5.0 * -1600 + 40 - 7.5 * -700;
    const double My = 6.0 * -1600 + 12.0 * -700 - 25;
    const json& soil = j["equilibrium"]["soil"];
    EXPECT_NEAR(soil["Fz"].get<double>(), -Fz, 1e-9 * 3200);
    EXPECT_NEAR(soil["Mx"].get<double>(), -Mx, 1e-9 * 30000);
    EXPECT_NEAR(soil["My"].get<double>(), -My, 1e-9 * 30000);
    EXPECT_EQ(j["model"]["sections"][0]["KF"].get<double>(), 5.0e4 * 1.2);
    expect_sound_mesh(j["model"]);
}

// The band as the programs measure it, from the nodes' constraint flags and
// the elements of a data file, with the nodes numbered by rank[node].
int band_of(const json& model, const std::vector<int>& rank)
{
    const json& nodes = model["nodes"];
    std::vector<int> order(nodes.size());
    for (std::size_t k = 0; k < nodes.size(); ++k) order[static_cast<std::size_t>(rank[k])] = static_cast<int>(k);
    std::vector<std::vector<int>> eq(nodes.size());
    int na = 0;
    for (int k : order)
        for (int v = 0; v < 3; ++v)
            if (!nodes[static_cast<std::size_t>(k)]["constrained"][static_cast<std::size_t>(v)].get<bool>())
                eq[static_cast<std::size_t>(k)].push_back(++na);
    int band = 2;
    for (const json& e : model["elements"]) {
        auto a = e["IE"].get<std::size_t>() - 1, b = e["JE"].get<std::size_t>() - 1;
        if (rank[a] > rank[b]) std::swap(a, b);
        for (int i : eq[a])
            for (int j : eq[b]) band = std::max(band, j - i);
    }
    return std::min(band + 1, na);
}

// The numbering across the shorter direction gives a band near three times
// the nodes of a cross line; the same mesh numbered along the girders needs
// one near three times the nodes of a girder. With more girders than
// stations the generator goes along the girders instead.
TEST_F(Generator, BandIsNarrowerThanNumberingAlongTheGirders)
{
    struct Shape {
        int girders, bays;
        const char* mesh;
        double skew;
        int band;
    };
    for (const Shape s : {Shape{5, 10, "oblique", 20, 18}, Shape{5, 10, "orthogonal", 20, 0}, Shape{14, 4, "oblique", 0, 16},
                          Shape{4, 16, "orthogonal", 45, 0}}) {
        DeckCase c;
        c.girders = s.girders;
        c.bays = s.bays;
        c.mesh = s.mesh;
        c.skew = s.skew;
        const json j = generate_and_analyse(deck_toml(c));
        const json& nodes = j["model"]["nodes"];
        std::vector<int> as_written(nodes.size()), along(nodes.size());
        for (std::size_t k = 0; k < nodes.size(); ++k) as_written[k] = static_cast<int>(k);
        // Along the girders: by y, then x.
        std::vector<int> idx = as_written;
        std::stable_sort(idx.begin(), idx.end(), [&](int a, int b) {
            const json& p = nodes[static_cast<std::size_t>(a)];
            const json& q = nodes[static_cast<std::size_t>(b)];
            return std::pair(p["y"].get<double>(), p["x"].get<double>()) < std::pair(q["y"].get<double>(), q["x"].get<double>());
        });
        for (std::size_t k = 0; k < idx.size(); ++k) along[static_cast<std::size_t>(idx[k])] = static_cast<int>(k);
        const int generated = band_of(j["model"], as_written);
        const int girderwise = band_of(j["model"], along);
        const std::string tag = std::to_string(s.girders) + " girders, " + std::to_string(s.bays) + " bays, " + s.mesh;
        EXPECT_NE(said.out.find(", banda " + std::to_string(generated) + "\n"), std::string::npos) << tag << ": " << said.out;
        if (s.band) {
            EXPECT_EQ(generated, s.band) << tag;
        }
        if (s.girders < s.bays) {
            EXPECT_LT(generated, girderwise) << tag;
        } else {
            EXPECT_EQ(generated, girderwise) << tag;
        }
    }
}

// Lanes go to NAME.cases.toml as the case file's [[lane]] entries: the
// centre line of each, from support line to support line.
TEST_F(Generator, LanesAreWrittenWithTheirPathsOnThePlan)
{
    DeckCase c;
    c.skew = 30;
    const std::string lanes = R"(
[[lane]]
name = "lenta"
offset = 0.5
width = 3.0
step = 0.25
both_directions = true

[[lane]]
offset = 6.0
width = 4.0
)";
    std::ofstream(dir / "m.toml", std::ios::binary) << deck_toml(c) + lanes;
    const Ran r = run(dir, TVX_GEN, "m");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "travexgen: m.dat: 55 nodi, 94 elementi, 4 sezioni, banda 18; 2 corsie in m.cases.toml\n");
    const toml::table t = toml::parse_file((dir / "m.cases.toml").string());
    const toml::array& l = *t["lane"].as_array();
    ASSERT_EQ(l.size(), 2u);
    const double tan30 = std::tan(30 * std::numbers::pi / 180.0);
    struct Want {
        const char* name;
        double y;
    };
    const Want want[] = {{"lenta", 2.0}, {"L2", 8.0}};
    for (std::size_t k = 0; k < 2; ++k) {
        const toml::table& e = *l[k].as_table();
        EXPECT_EQ(e["name"].value<std::string>(), want[k].name);
        const toml::array& path = *e["path"].as_array();
        ASSERT_EQ(path.size(), 2u);
        const double y = want[k].y;
        EXPECT_EQ(path[0].as_array()->at(0).value<double>(), y * tan30);
        EXPECT_EQ(path[0].as_array()->at(1).value<double>(), y);
        EXPECT_EQ(path[1].as_array()->at(0).value<double>(), y * tan30 + 20.0);
        EXPECT_EQ(path[1].as_array()->at(1).value<double>(), y);
    }
    EXPECT_EQ(l[0].as_table()->get("step")->value<double>(), 0.25);
    EXPECT_EQ(l[0].as_table()->get("both_directions")->value<bool>(), true);
    EXPECT_FALSE(l[1].as_table()->contains("step"));
    EXPECT_FALSE(l[1].as_table()->contains("both_directions"));
}

// Generating again from the same file gives the same bytes; a deck without
// lanes leaves an earlier case file alone.
TEST_F(Generator, SameFileSameBytes)
{
    DeckCase c;
    c.skew = 15;
    c.mesh = "orthogonal";
    std::ofstream(dir / "m.toml", std::ios::binary) << deck_toml(c);
    std::ofstream(dir / "m.cases.toml", std::ios::binary) << "# mine\n";
    ASSERT_EQ(run(dir, TVX_GEN, "m.toml").status, 0);
    const std::string first = slurp(dir / "m.dat");
    ASSERT_EQ(run(dir, TVX_GEN, "m.toml").status, 0);
    EXPECT_EQ(slurp(dir / "m.dat"), first);
    EXPECT_EQ(slurp(dir / "m.cases.toml"), "# mine\n");
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir)) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"m.cases.toml", "m.dat", "m.toml"}));
}

// The command line: help and version, and what it does not understand.
TEST_F(Generator, CommandLine)
{
    struct Line {
        const char* args;
        int status;
        const char* says;
    };
    for (const Line& l : {Line{"--version", 0, "travexgen 1.0.0\n"},
                          Line{"", 64, "travexgen: manca il nome del file NOME.toml (travexgen --help per l'uso)\n"},
                          Line{"a b", 64, "travexgen: argomento non previsto: b (travexgen --help per l'uso)\n"},
                          Line{"--bogus a", 64, "travexgen: argomento non previsto: --bogus (travexgen --help per l'uso)\n"}}) {
        const Ran r = run(dir, TVX_GEN, l.args);
        EXPECT_EQ(r.status, l.status) << l.args;
        EXPECT_EQ(r.out, l.says) << l.args;
    }
    const Ran help = run(dir, TVX_GEN, "--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("travexgen: scrive il file dati", 0), 0u) << help.out;
    EXPECT_TRUE(fs::is_empty(dir));
}

// The examples: generated again, the same bytes as the reviewed files.
TEST_F(Generator, ExamplesGiveTheirReviewedFiles)
{
    const fs::path examples = fs::path(TVX_SOURCE_DIR) / "examples" / "travexgen";
    for (const char* name : {"ponte", "platea"}) {
        fs::copy_file(examples / (std::string(name) + ".toml"), dir / (std::string(name) + ".toml"));
        const Ran r = run(dir, TVX_GEN, name);
        EXPECT_EQ(r.status, 0) << r.out;
        for (const char* ext : {".dat", ".cases.toml"}) {
            const fs::path want = examples / (std::string(name) + ext);
            EXPECT_EQ(fs::exists(dir / want.filename()), fs::exists(want)) << want;
            if (fs::exists(want)) {
                EXPECT_EQ(slurp(dir / want.filename()), slurp(want)) << want;
            }
        }
    }
}

}  // namespace
