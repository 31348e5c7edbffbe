// The results beyond the report in travex: support reactions against the
// closed forms of statically indeterminate beams (fixed-end forces q*L/2 and
// q*L^2/12; a two-span beam whose middle support settles, solved as a simply
// supported beam of twice the span under the force that gives the
// settlement, deflection F*(2L)^3/(48*E*I) + F*(2L)/(4*G*XHI*A)), the
// equilibrium of every example, and the JSON document written beside the
// report.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "grillage_beam.hpp"
#include "grillage_results.hpp"
#include "grillage_outputs.hpp"
#include "grillage_run.hpp"
#include "model_text.hpp"
#include "results_check.hpp"
#include "results_json.hpp"
#include "results_svg.hpp"

namespace tvx::test {
namespace {

using Travex = InProcessRun<GrillageBeam>;

const ETYPE sec{0.3, 0.02, 0.04, 1.2, 3e7, 1.2e7};
const double EI = 3e7 * 0.02;
const double GXA = 1.2e7 * 1.2 * 0.3;

void expect_rel(double actual, double expected, double tol, const char* what)
{
    EXPECT_NEAR(actual, expected, tol * std::fabs(expected) + 1e-12) << what;
}

// The reaction at variable var of node n.
double reaction(const std::vector<Reaction>& rs, int n, int var)
{
    for (const Reaction& r : rs)
        if (r.node == n && r.var == var) return r.value;
    ADD_FAILURE() << "no reaction at node " << n << " variable " << var;
    return 0;
}

struct FixedFixed {
    int elements;
    double ca, sa;
};
void PrintTo(const FixedFixed& c, std::ostream* os) { *os << c.elements << " elements along (" << c.ca << ", " << c.sa << ")"; }

class FixedFixedBeam : public testing::TestWithParam<FixedFixed> {};

// Each end gives -q*L/2 along z and the couple -q*L^2/12 about the axis
// normal to the beam: (SA, -CA)*q*L^2/12 at i, the opposite at j.
TEST_P(FixedFixedBeam, ReactionsAreTheFixedEndForces)
{
    const FixedFixed c = GetParam();
    const double L = 6, q = -12;
    std::vector<Nd> nodes;
    std::vector<El> elems;
    for (int k = 0; k <= c.elements; ++k) {
        const bool end = k == 0 || k == c.elements;
        const double s = L * k / c.elements;
        nodes.push_back({s * c.ca, s * c.sa, 0, 0, 0, end, end, end});
        if (k > 0) elems.push_back({k, k + 1, 1, q});
    }
    Travex r(data_file({sec}, nodes, elems, false));
    ASSERT_EQ(r.status, 0) << r.console.output;
    const std::vector<Reaction> rs = reactions<GrillageBeam>(r.result);
    ASSERT_EQ(rs.size(), 6u);
    const int j = c.elements + 1;
    const double M = q * L * L / 12;
    expect_rel(reaction(rs, 1, 1), -q * L / 2, 1e-9, "z at i");
    expect_rel(reaction(rs, j, 1), -q * L / 2, 1e-9, "z at j");
    expect_rel(reaction(rs, 1, 2), M * c.sa, 1e-9, "rotx at i");
    expect_rel(reaction(rs, 1, 3), -M * c.ca, 1e-9, "roty at i");
    expect_rel(reaction(rs, j, 2), -M * c.sa, 1e-9, "rotx at j");
    expect_rel(reaction(rs, j, 3), M * c.ca, 1e-9, "roty at j");
    const Equilibrium e = equilibrium<GrillageBeam>(r.result, rs);
    expect_balanced(e.residual, equilibrium_bound(r.result, rs));
    // The bending moment along the beam: -q*L^2/12 at the ends (hogging
    // under a load along -z, the fibres on the +z side stretched), q*L^2/24
    // at midspan, the extremes of the elements at an end and at midspan.
    const nlohmann::ordered_json doc = results_json<GrillageBeam>(r.result, "travex", "1.0.0");
    double largest = 0, smallest = 0;
    for (const auto& f : doc["element_forces"]) {
        largest = std::max(largest, f["moment"]["max"]["M"].get<double>());
        smallest = std::min(smallest, f["moment"]["min"]["M"].get<double>());
    }
    expect_rel(largest, -M, 1e-9, "largest moment");
    expect_rel(smallest, q * L * L / 24, 1e-9, "smallest moment");
    if (c.elements == 1) {
        EXPECT_NEAR(doc["element_forces"][0]["moment"]["min"]["s"].get<double>(), L / 2, 1e-7 * L);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FixedFixedBeam,
                         testing::Values(FixedFixed{1, 1, 0}, FixedFixed{2, 1, 0}, FixedFixed{3, 0, 1}, FixedFixed{4, 0.6, 0.8}));

TEST(Reactions, TwoSpanBeamWhoseMiddleSupportSettles)
{
    const double L = 5, delta = -0.004;
    // Spans of two elements each; z held at x = 0, L, 2L and the rotation
    // about the axis held there too, the middle support settled by delta.
    std::vector<Nd> nodes;
    for (int k = 0; k <= 4; ++k) {
        const bool support = k % 2 == 0;
        nodes.push_back({L * k / 2, 0, k == 2 ? delta : 0, 0, 0, support, support, 0});
    }
    Travex r(data_file({sec}, nodes, {{1, 2}, {2, 3}, {3, 4}, {4, 5}}, false));
    ASSERT_EQ(r.status, 0) << r.console.output;
    const std::vector<Reaction> rs = reactions<GrillageBeam>(r.result);
    const double F = delta / ((8 * L * L * L) / (48 * EI) + (2 * L) / (4 * GXA));
    expect_rel(reaction(rs, 3, 1), F, 1e-9, "middle support");
    expect_rel(reaction(rs, 1, 1), -F / 2, 1e-9, "end support");
    expect_rel(reaction(rs, 5, 1), -F / 2, 1e-9, "end support");
    for (int n : {1, 3, 5}) EXPECT_NEAR(reaction(rs, n, 2), 0, 1e-9 * std::fabs(F));
    for (const Reaction& x : rs) EXPECT_EQ(x.prescribed, x.node == 3 && x.var == 1 ? delta : 0);
    // The bending moment over the middle support is F*(2L)/4.
    expect_rel(Results<GrillageBeam>::moment(r.result, 2)(L / 2), F * L / 2, 1e-9, "moment over the support");
}

TEST(Equilibrium, ResidualIsRoundingOnEveryExample)
{
    const auto files = example_files("travex");
    ASSERT_FALSE(files.empty());
    for (const auto& path : files) {
        SCOPED_TRACE(path.string());
        Travex r(read_file(path));
        ASSERT_EQ(r.status, 0) << r.console.output;
        const std::vector<Reaction> rs = reactions<GrillageBeam>(r.result);
        const Equilibrium e = equilibrium<GrillageBeam>(r.result, rs);
        expect_balanced(e.residual, equilibrium_bound(r.result, rs));
        EXPECT_GT(std::fabs(e.applied.Fz), 0);
    }
}

TEST(MomentLine, PassesThroughTheReportStations)
{
    Travex r(read_file(example_files("travex").front()));
    ASSERT_EQ(r.status, 0);
    for (std::int32_t N = 1; N <= r.result.ne(); ++N) {
        const ElementForces f = Results<GrillageBeam>::forces(r.result, N);
        const Line M = Results<GrillageBeam>::moment(r.result, N);
        const double LE = r.result.PA[N].LE;
        for (int k = 0; k < 5; ++k) {
            const double sm = f.general[static_cast<std::size_t>(4 + k)].value;
            EXPECT_NEAR(M(LE * k / 4), sm, 1e-9 * (1 + std::fabs(sm))) << "element " << N << " station " << k;
        }
    }
}

// A run with the JSON and SVG outputs hooked in, as the command line does.
struct RunWithOutputs {
    explicit RunWithOutputs(const std::string& data, std::size_t fail_after = static_cast<std::size_t>(-1))
        : console({"case"}), run(console, files, {})
    {
        files.files["case.dat"] = data;
        files.fail_after = fail_after;
        run.after_output = [this] {
            write_results_json<GrillageBeam>(run.model, run.outputs(), "travex", "9.9.9");
            write_results_svg<GrillageBeam>(run.model, run.outputs(), "travex");
        };
        status = run.run();
    }
    ScriptConsole console;
    MemFileSystem files;
    Run<GrillageBeam> run;
    int status = -1;
};

TEST(Json, HoldsTheModelTheReportsValuesAndTheReactions)
{
    const std::string data = read_file(std::filesystem::path(TVX_SOURCE_DIR) / "examples/travex/settled_grid.dat");
    RunWithOutputs r(data);
    ASSERT_EQ(r.status, 0) << r.console.output;
    Travex plain(data);
    EXPECT_EQ(r.files.files.at("case.out"), plain.report()) << "the outputs change nothing in the report";
    const nlohmann::json j = nlohmann::json::parse(r.files.files.at("case.json"));
    EXPECT_EQ(j["program"], "travex");
    EXPECT_EQ(j["version"], "9.9.9");
    EXPECT_EQ(j["model"]["nodes"].size(), 9u);
    EXPECT_EQ(j["model"]["elements"][5]["IE"], 8);  // given as 9 8, ordered
    const Model<3>& md = plain.result;
    // Full precision: the numbers read back are the very doubles.
    for (std::int32_t n = 1; n <= md.nn(); ++n) {
        const auto& d = j["displacements"][static_cast<std::size_t>(n - 1)];
        EXPECT_EQ(d["z"].get<double>(), md.U[md.PN[n].W[1]]);
        EXPECT_EQ(d["roty"].get<double>(), md.U[md.PN[n].W[3]]);
    }
    const auto& f = j["element_forces"][3];
    EXPECT_EQ(f["SE"][1].get<double>(), md.PA[4].SE[2]);
    EXPECT_EQ(f["nodal"]["Mi"].get<double>(), -md.PA[4].SE[2]);
    EXPECT_EQ(f["general"]["SM3"].get<double>(), Results<GrillageBeam>::forces(plain.result, 4).general[6].value);
    // One reaction per constrained variable: 3 + 1 + 3 + 1 + 3 + 1.
    EXPECT_EQ(j["reactions"].size(), 12u);
    EXPECT_EQ(j["reactions"][0]["variable"], "z");
    EXPECT_FALSE(j.contains("soil"));
    EXPECT_FALSE(j["equilibrium"].contains("soil"));
    EXPECT_LT(std::fabs(j["equilibrium"]["residual"]["Fz"].get<double>()), 1e-9);
}

TEST(Outputs, FailedWriteEndsTheRunLikeOneOfTheReportAndWritesNoFile)
{
    const std::string data = read_file(std::filesystem::path(TVX_SOURCE_DIR) / "examples/travex/two_beams.dat");
    Travex plain(data);
    // Room for the whole report but not for the JSON document: the report,
    // complete, is not put in place without the others.
    RunWithOutputs r(data, plain.report().size() + 10);
    EXPECT_EQ(r.status, code::disk_full);
    EXPECT_NE(r.console.output.find("Runtime error 101 at $"), std::string::npos) << r.console.output;
    EXPECT_NE(r.console.output.find("  OUTPUTJSON\n"), std::string::npos) << r.console.output;
    EXPECT_EQ(r.files.files.count("case.json"), 0u);
    EXPECT_EQ(r.files.files.count("case.svg"), 0u);
    EXPECT_EQ(r.files.files.count("case.out"), 0u);
    EXPECT_EQ(r.console.output.find(">>>>>>>> End"), std::string::npos);
}

TEST(Outputs, NonFiniteResultsAreNullAndTheTitleIsValidXml)
{
    const std::string data = read_file(std::filesystem::path(TVX_SOURCE_DIR) / "tests/results/cases/travex/nonfinite_title.dat");
    RunWithOutputs r(data);
    ASSERT_EQ(r.status, 1) << r.console.output;
    const nlohmann::json j = nlohmann::json::parse(r.files.files.at("case.json"));
    EXPECT_EQ(j["title"], "Non finito ? e ?");
    // The fixed-end beam under 1e308 deflects by a finite 4.9e302; its
    // shears overflow.
    EXPECT_NEAR(j["displacements"][1]["z"].get<double>(), -4.9074074074074e302, 1e290);
    EXPECT_TRUE(j["element_forces"][0]["general"]["TI"].is_null());
    EXPECT_TRUE(j["element_forces"][0]["nodal"]["T"].is_null());
    const std::string& svg = r.files.files.at("case.svg");
    EXPECT_NE(svg.find("Non finito ? e ?"), std::string::npos);
    EXPECT_EQ(svg.find("\xef\xbf\xbf"), std::string::npos);
}

// A grid of 16 x 10 nodes and 294 elements, loaded on every node.
std::string large_grid()
{
    std::vector<Nd> nodes;
    std::vector<El> elems;
    const int nx = 16, ny = 10;
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            const bool edge = i == 0 || i == nx - 1;
            nodes.push_back({4.0 * i, 3.0 * j, -10.0 - i - j, 0, 0, edge, 0, 0});
        }
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i + 1 < nx; ++i) elems.push_back({j * nx + i + 1, j * nx + i + 2, 1, -5});
    for (int j = 0; j + 1 < ny; ++j)
        for (int i = 0; i < nx; ++i) elems.push_back({j * nx + i + 1, (j + 1) * nx + i + 1, 2});
    return data_file({sec, {0.1, 0.002, 0.001, 1.2, 3e7, 1.2e7}}, nodes, elems, false, "Griglia 16 x 10");
}

TEST(Svg, LargeGridStaysLegible)
{
    RunWithOutputs r(large_grid());
    ASSERT_EQ(r.status, 0) << r.console.output;
    const std::string& svg = r.files.files.at("case.svg");
    // Every node and element number is written.
    for (int N : {1, 150, 294}) EXPECT_NE(svg.find(">[" + std::to_string(N) + "]</text>"), std::string::npos) << N;
    EXPECT_NE(svg.find(">160</text>"), std::string::npos);
    // Elements of 3 and 4 are drawn at about 70 pixels: the drawing stays a page.
    const double width = std::stod(svg.substr(svg.find("width=\"") + 7));
    const double height = std::stod(svg.substr(svg.find("height=\"") + 8));
    EXPECT_GT(width, 1000);
    EXPECT_LT(width, 2500);
    EXPECT_LT(height, 2500);
}

}  // namespace
}  // namespace tvx::test
