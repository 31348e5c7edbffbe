// The results beyond the report in travexsoil: the exact deflected shape of a
// beam on soil between its end values, the soil's compression -KF*w(s) from
// it (a free beam under a uniform load q presses the soil by -q everywhere;
// under a point load P far from the ends the peak is P*ALPHA/2 and the
// bending moment under the load P/(4*ALPHA), the infinite beam of
// M. Hetenyi, Beams on Elastic Foundation, 1946), and the equilibrium of
// loads, reactions and soil on every example.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "model_text.hpp"
#include "results_check.hpp"
#include "results_json.hpp"
#include "results_svg.hpp"
#include "winkler_beam.hpp"
#include "winkler_results.hpp"
#include "winkler_outputs.hpp"
#include "winkler_run.hpp"

namespace tvx::test {
namespace {

using Travexsoil = InProcessRun<WinklerBeam>;

// E*JF = 3e5.
const double EJ = 3e7 * 0.01;
ETYPE section(double KF) { return {0.1, 0.01, 5e-3, 1, 3e7, 1.2e7, KF}; }
// The KF that gives ALPHA*LE = x for an element of length LE.
double kf_for(double x, double LE) { return 4 * EJ * std::pow(x / LE, 4); }

// ALPHA*LE of every element: zero (no soil), the series of the element's
// stiffness, the series of the shape, both sides of the shape's switch,
// the closed forms, a long element.
const double regimes[] = {0, 0.05, 0.5, 0.999, 1.001, 3, 40};

TEST(SoilShape, EndValuesAndEndForcesAgreeWithTheElement)
{
    const double LE = 4, q = -7;
    for (double x : regimes) {
        SCOPED_TRACE(testing::Message() << "ALPHA*LE = " << x);
        PreparedModel<WinklerBeam> pm({section(kf_for(x, LE))}, {{0, 0}, {2.4, 3.2}}, {{1, 2, 1, q}});
        Model<5>& md = pm.run.model;
        const double u[] = {0, -2e-3, 1e-4, -3e-4, -5e-3, 2e-4, 6e-4};
        for (int k = 1; k <= 6; ++k) md.U[k] = u[k];
        pm.run.RISPOSTAELASTICA(md.U, md.S);
        const SoilShape w = Results<WinklerBeam>::shape(md, 1);
        const ElementForces f = Results<WinklerBeam>::forces(md, 1);
        const double CA = 0.6, SA = 0.8;
        const std::array<double, 4> i = w.at(0), j = w.at(LE);
        EXPECT_NEAR(i[0], u[1], 1e-15);
        EXPECT_NEAR(-i[1], SA * u[2] - CA * u[3], 1e-15);
        EXPECT_NEAR(j[0], u[4], 1e-15);
        EXPECT_NEAR(-j[1], SA * u[5] - CA * u[6], 1e-15);
        // General solution TI, TJ, MFI, MFJ: shear -E*JF*w''' and moment -E*JF*w''.
        const double scale = std::fabs(f.general[0].value) + std::fabs(f.general[2].value);
        EXPECT_NEAR(-EJ * i[3], f.general[0].value, 1e-8 * scale) << "TI";
        EXPECT_NEAR(-EJ * j[3], f.general[1].value, 1e-8 * scale) << "TJ";
        EXPECT_NEAR(-EJ * i[2], f.general[2].value, 1e-8 * scale) << "MFI";
        EXPECT_NEAR(-EJ * j[2], f.general[3].value, 1e-8 * scale) << "MFJ";
        // The soil's force balances the end forces and the load: sum along z
        // of TI, -TJ, q*LE and the soil is zero, as is the moment about end i.
        const SoilLine s = Results<WinklerBeam>::soil(md, 1);
        EXPECT_EQ(s.on_soil, x > 0);
        const double Fz = -f.general[0].value + f.general[1].value + q * LE + s.force.Fz;
        EXPECT_NEAR(Fz, 0, 1e-9 * scale);
    }
}

// A straight beam of three elements, free in bending, its rotation about
// the axis held at one end (the soil does not resist twist).
std::string free_beam(double KF, double q, double CA, double SA, double LE)
{
    std::vector<Nd> nodes;
    for (int n = 0; n <= 3; ++n) nodes.push_back({n * LE * CA, n * LE * SA, 0, 0, 0, 0, n == 3, 0});
    return data_file({section(KF)}, nodes, {{1, 2, 1, q}, {2, 3, 1, q}, {3, 4, 1, q}}, true);
}

TEST(SoilCompression, FreeBeamUnderUniformLoadPressesBySameLoadEverywhere)
{
    const double LE = 4, q = -12;
    for (double x : regimes) {
        if (x == 0) continue;
        SCOPED_TRACE(testing::Message() << "ALPHA*LE = " << x);
        Travexsoil r(free_beam(kf_for(x, LE), q, 0.6, 0.8, LE));
        ASSERT_EQ(r.status, 0) << r.console.output;
        const nlohmann::ordered_json soil = soil_json<WinklerBeam>(r.result);
        for (const auto& el : soil["elements"]) {
            ASSERT_EQ(el["stations"].size(), 9u);
            for (const auto& st : el["stations"]) EXPECT_NEAR(st["compression"].get<double>(), -q, 1e-9 * std::fabs(q));
            EXPECT_NEAR(el["force"]["Fz"].get<double>(), -q * LE, 1e-9 * std::fabs(q * LE));
        }
        EXPECT_NEAR(soil["largest_compression"]["compression"].get<double>(), -q, 1e-9 * std::fabs(q));
        EXPECT_NEAR(soil["smallest_compression"]["compression"].get<double>(), -q, 1e-9 * std::fabs(q));
        const std::vector<Reaction> rs = reactions<WinklerBeam>(r.result);
        ASSERT_EQ(rs.size(), 1u);
        EXPECT_NEAR(rs[0].value, 0, 1e-9 * std::fabs(q * LE * LE));
    }
}

TEST(SoilCompression, PeakUnderCentralPointLoadOnLongBeam)
{
    // Eight elements of ALPHA*LE = 5, the load P along -z 20/ALPHA from
    // either end.
    const double KF = 5e4, ALPHA = std::pow(KF / (4 * EJ), 0.25), LE = 5 / ALPHA, P = 80;
    std::vector<Nd> nodes;
    for (int n = 0; n <= 8; ++n) nodes.push_back({n * LE, 0, n == 4 ? -P : 0, 0, 0, 0, n == 8, 0});
    std::vector<El> elems;
    for (int n = 1; n <= 8; ++n) elems.push_back({n, n + 1});
    Travexsoil r(data_file({section(KF)}, nodes, elems, true));
    ASSERT_EQ(r.status, 0) << r.console.output;
    const nlohmann::ordered_json soil = soil_json<WinklerBeam>(r.result);
    const auto& largest = soil["largest_compression"];
    EXPECT_NEAR(largest["compression"].get<double>(), P * ALPHA / 2, 1e-7 * P * ALPHA);
    EXPECT_NEAR(largest["x"].get<double>(), 4 * LE, 1e-9 * LE);
    // Far from the load the soil holds the beam down a little: the smallest
    // compression is negative, where the slope first vanishes, pi/ALPHA
    // from the load.
    const auto& smallest = soil["smallest_compression"];
    EXPECT_LT(smallest["compression"].get<double>(), 0);
    EXPECT_NEAR(std::fabs(smallest["x"].get<double>() - 4 * LE), std::acos(-1.0) / ALPHA, 1e-6 / ALPHA);
    // Under the load the beam sags: the bending moment is -P/(4*ALPHA), the
    // least of the elements on either side, at their ends at the load; it
    // stretches the fibres on the -z side.
    const nlohmann::ordered_json doc = results_json<WinklerBeam>(r.result, "travexsoil", "1.0.0");
    const auto& left = doc["element_forces"][3]["moment"]["min"];
    const auto& right = doc["element_forces"][4]["moment"]["min"];
    EXPECT_NEAR(left["M"].get<double>(), -P / (4 * ALPHA), 1e-7 * P / ALPHA);
    EXPECT_NEAR(left["s"].get<double>(), LE, 1e-9 * LE);
    EXPECT_NEAR(right["M"].get<double>(), -P / (4 * ALPHA), 1e-7 * P / ALPHA);
    EXPECT_EQ(right["s"].get<double>(), 0);
    // The largest is the hogging moment P/(4*ALPHA)*e^(-u)*(sin u - cos u)
    // where it peaks, at u = ALPHA*x = pi/2 from the load.
    const double u = std::acos(-1.0) / 2;
    const auto& hog = doc["element_forces"][4]["moment"]["max"];
    EXPECT_NEAR(hog["M"].get<double>(), P / (4 * ALPHA) * std::exp(-u), 1e-6 * P / ALPHA);
    EXPECT_NEAR(hog["s"].get<double>(), u / ALPHA, 1e-5 / ALPHA);
}

TEST(Equilibrium, ResidualWithTheSoilIsRoundingOnEveryExample)
{
    const auto files = example_files("travexsoil");
    ASSERT_FALSE(files.empty());
    for (const auto& path : files) {
        SCOPED_TRACE(path.string());
        Travexsoil r(read_file(path));
        ASSERT_EQ(r.status, 0) << r.console.output;
        const std::vector<Reaction> rs = reactions<WinklerBeam>(r.result);
        const Equilibrium e = equilibrium<WinklerBeam>(r.result, rs);
        double soil = 0;
        for (std::int32_t N = 1; N <= r.result.ne(); ++N) soil += std::fabs(Results<WinklerBeam>::soil(r.result, N).force.Fz);
        EXPECT_GT(soil, 0);
        expect_balanced(e.residual, equilibrium_bound(r.result, rs, soil));
    }
}

TEST(Outputs, JsonAndSvgOfABeamPartlyClearOfTheSoil)
{
    // The middle element's section has no soil.
    std::vector<Nd> nodes;
    for (int n = 0; n <= 3; ++n) nodes.push_back({n * 4.0, 0, n == 1 ? -50.0 : 0, 0, 0, 0, n == 3, 0});
    ScriptConsole console({"case"});
    MemFileSystem files;
    files.files["case.dat"] = data_file({section(5e4), section(0)}, nodes, {{1, 2, 1, -3}, {2, 3, 2, -3}, {3, 4, 1, -3}}, true);
    tvx::Run<WinklerBeam> run(console, files);
    run.after_output = [&] {
        write_results_json<WinklerBeam>(run.model, files, "travexsoil", "1.0.0");
        write_results_svg<WinklerBeam>(run.model, files, "travexsoil");
    };
    ASSERT_EQ(run.run(), 0) << console.output;
    const nlohmann::json j = nlohmann::json::parse(files.files.at("case.json"));
    const auto& middle = j["soil"]["elements"][1];
    EXPECT_FALSE(middle["on_soil"].get<bool>());
    for (const auto& st : middle["stations"]) EXPECT_EQ(st["compression"].get<double>(), 0);
    EXPECT_EQ(middle["force"]["Fz"].get<double>(), 0);
    EXPECT_TRUE(j["soil"]["elements"][0]["on_soil"].get<bool>());
    EXPECT_TRUE(j["equilibrium"].contains("soil"));
    EXPECT_EQ(j["model"]["sections"][1]["KF"].get<double>(), 0);
    const std::string& svg = files.files.at("case.svg");
    EXPECT_NE(svg.find("Momento flettente"), std::string::npos);
    EXPECT_NE(svg.find("Compressione del suolo"), std::string::npos);
}

TEST(Outputs, SvgLeavesTheElementsClearOfTheSoilOutOfTheSoilView)
{
    // Under a uniform load alone the soil is pressed everywhere it is; the
    // middle element, clear of it, has no diagram, so the least compression
    // drawn is not its 0.
    std::vector<Nd> nodes;
    for (int n = 0; n <= 3; ++n) nodes.push_back({n * 4.0, 0, 0, 0, 0, 0, n == 3, 0});
    ScriptConsole console({"case"});
    MemFileSystem files;
    files.files["case.dat"] = data_file({section(5e4), section(0)}, nodes, {{1, 2, 1, -3}, {2, 3, 2, -3}, {3, 4, 1, -3}}, true);
    tvx::Run<WinklerBeam> run(console, files);
    run.after_output = [&] { write_results_svg<WinklerBeam>(run.model, run.outputs(), "travexsoil"); };
    ASSERT_EQ(run.run(), 0) << console.output;
    const std::string& svg = files.files.at("case.svg");
    const std::size_t view = svg.find("Compressione del suolo");
    ASSERT_NE(view, std::string::npos);
    const std::string sub = svg.substr(view, svg.find("</text>", view) - view);
    EXPECT_EQ(sub.find("min 0)"), std::string::npos) << sub;
    EXPECT_EQ(sub.find("min -"), std::string::npos) << sub;
}

}  // namespace
}  // namespace tvx::test
