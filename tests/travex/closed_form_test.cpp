// Whole runs of travex checked against closed-form solutions of beams with
// shear deformation (Timoshenko beam: deflections of bending E*JF plus shear
// G*XHI*AN; uniform torsion G*JT), as tabulated in any strength-of-materials
// text (e.g. Timoshenko & Gere, Mechanics of Materials, cantilever and
// fixed-fixed beam tables).
#include <gtest/gtest.h>

#include <cmath>
#include <regex>

#include "grillage_beam.hpp"
#include "grillage_run.hpp"
#include "model_text.hpp"

namespace tvx::test {
namespace {

using Travex = InProcessRun<GrillageBeam>;

const ETYPE sec{0.3, 0.02, 0.04, 1.2, 3e7, 1.2e7};
const double EI = 3e7 * 0.02;
const double GXA = 1.2e7 * 1.2 * 0.3;
const double GJT = 1.2e7 * 0.04;

void expect_rel(double actual, double expected, double tol = 1e-10)
{
    EXPECT_NEAR(actual, expected, tol * std::fabs(expected)) << "expected " << expected;
}

int progress_lines(const std::string& console)
{
    int n = 0;
    for (std::size_t p = console.find("    loop"); p != std::string::npos; p = console.find("    loop", p + 1)) ++n;
    return n;
}

// A cantilever along x, clamped at node 1 and free at node 2.
struct Cantilever {
    double L = 4, P = 0, q = 0, t = 0;
    Travex run() const { return Travex(data_file({sec}, {{0, 0, 0, 0, 0, 1, 1, 1}, {L, 0, P}}, {{1, 2, 1, q, t}}, false)); }
};

TEST(ClosedForm, CantileverTipLoad)
{
    const double L = 4, P = -10;
    Travex r = Cantilever{L, P}.run();
    ASSERT_EQ(r.status, 0) << r.console.output;
    expect_rel(r.u(2, 1), P * L * L * L / (3 * EI) + P * L / GXA);
    expect_rel(r.u(2, 3), P * L * L / (2 * EI));
    EXPECT_EQ(r.u(2, 2), 0);
    const auto& SE = r.SE(1);
    expect_rel((SE[2] + SE[3]) / L, P, 1e-9);  // shear T
    expect_rel(-SE[2], -P * L, 1e-9);          // moment at the clamp
    EXPECT_NEAR(SE[3], 0, 1e-9);
}

TEST(ClosedForm, CantileverUniformLoadWithShearTerm)
{
    const double L = 4, q = 6;
    Travex r = Cantilever{L, 0, q}.run();
    ASSERT_EQ(r.status, 0) << r.console.output;
    expect_rel(r.u(2, 1), q * L * L * L * L / (8 * EI) + q * L * L / (2 * GXA));
    expect_rel(r.u(2, 3), q * L * L * L / (6 * EI));  // phi_j = -q L^3 / (6 EI), phi = -thetay along x
    // With the span load included: moment -q L^2/2 at the clamp, 0 at the tip; shear q L and 0.
    const auto& SE = r.SE(1);
    const double TI = ((SE[2] + SE[3]) / L) + ((L / 2) * q);
    const double TJ = ((SE[2] + SE[3]) / L) - ((L / 2) * q);
    const double SM0 = (-SE[2]) - (((L * L) * q) / 12);
    const double SM5 = ((TI * L) + SM0) - (((L * L) * q) / 2);
    expect_rel(TI, q * L, 1e-9);
    EXPECT_NEAR(TJ, 0, 1e-9);
    expect_rel(SM0, -q * L * L / 2, 1e-9);
    EXPECT_NEAR(SM5, 0, 1e-9);
}

TEST(ClosedForm, CantileverUniformTorque)
{
    const double L = 4, t = 3;
    Travex r = Cantilever{L, 0, 0, t}.run();
    ASSERT_EQ(r.status, 0) << r.console.output;
    expect_rel(r.u(2, 2), t * L * L / (2 * GJT));  // twist about the axis, thetat = CA*thetax
    EXPECT_EQ(r.u(2, 1), 0);
    const auto& SE = r.SE(1);
    expect_rel(((t * L) / 2) + (SE[1] / L), t * L, 1e-9);  // torque at the clamp
    EXPECT_NEAR((SE[1] / L) - ((t * L) / 2), 0, 1e-9);     // and at the free end
}

// Fixed-fixed beam under a uniform load, as two elements: midspan deflection
// q L^4/(384 EI) + q L^2/(8 G XHI AN), end moments -q L^2/12, midspan q L^2/24.
TEST(ClosedForm, FixedFixedBeamUniformLoad)
{
    const double L = 8, q = -5;
    Travex r(
        data_file({sec}, {{0, 0, 0, 0, 0, 1, 1, 1}, {L / 2, 0}, {L, 0, 0, 0, 0, 1, 1, 1}}, {{1, 2, 1, q}, {2, 3, 1, q}}, false));
    ASSERT_EQ(r.status, 0) << r.console.output;
    expect_rel(r.u(2, 1), q * L * L * L * L / (384 * EI) + q * L * L / (8 * GXA));
    EXPECT_NEAR(r.u(2, 3), 0, 1e-15);
    const auto& SE = r.SE(1);
    const double h = L / 2;
    const double TI = ((SE[2] + SE[3]) / h) + ((h / 2) * q);
    expect_rel((-SE[2]) - (((h * h) * q) / 12), -q * L * L / 12, 1e-9);
    expect_rel(((TI * h) + ((-SE[2]) - (((h * h) * q) / 12))) - (((h * h) * q) / 2), q * L * L / 24, 1e-9);
    expect_rel(TI, q * L / 2, 1e-9);
}

// A cantilever in three elements along the direction (0.6, 0.8), entered with
// the nodes of one element in reverse order: the tip moves as the straight
// cantilever, and the rotation vector is perpendicular to the axis.
TEST(ClosedForm, InclinedCantileverInThreeElements)
{
    const double L = 5, P = 7;
    Travex r(data_file({sec}, {{0, 0, 0, 0, 0, 1, 1, 1}, {1.2, 1.6}, {2.4, 3.2}, {3, 4, P}}, {{1, 2}, {3, 2}, {3, 4}}, false));
    ASSERT_EQ(r.status, 0) << r.console.output;
    expect_rel(r.u(4, 1), P * L * L * L / (3 * EI) + P * L / GXA);
    const double slope = P * L * L / (2 * EI);
    expect_rel(r.u(4, 2), -0.8 * slope);
    expect_rel(r.u(4, 3), 0.6 * slope);
    EXPECT_EQ(r.result.PA[2].IE, 2);
    EXPECT_EQ(r.result.PA[2].JE, 3);
}

// Two spans L on three supports, the middle one settling by delta: as a
// simply supported beam of 2L pulled down at midspan by R with
// delta = R (2L)^3 / (48 EI) + R (2L) / (4 G XHI AN); moment -R L / 2 there.
TEST(ClosedForm, ContinuousBeamSupportSettlement)
{
    const double L = 5, delta = 0.01;
    Travex r(data_file({sec}, {{0, 0, 0, 0, 0, 1, 1, 0}, {L, 0, -delta, 0, 0, 1, 0, 0}, {2 * L, 0, 0, 0, 0, 1, 0, 0}},
                       {{1, 2}, {2, 3}}, false));
    ASSERT_EQ(r.status, 0) << r.console.output;
    const double R = delta / (8 * L * L * L / (48 * EI) + 2 * L / (4 * GXA));
    const auto& SE = r.SE(1);
    expect_rel(SE[3], -R * L / 2, 1e-9);
    expect_rel((SE[2] + SE[3]) / L, -R / 2, 1e-9);
    EXPECT_NEAR(-SE[2], 0, 1e-9 * R * L);
    EXPECT_EQ(r.u(2, 1), -delta);
    expect_rel(r.u(1, 3), -r.u(3, 3), 1e-9);
}

// An ordinary model converges in two passes; the second shows the same dot2,
// which is the first dot times TOLL*TOLL.
TEST(ProgressLines, OrdinaryModelTwoPasses)
{
    EXPECT_EQ(TOLL * TOLL, 9.999999999999998e-15);
    Travex r = Cantilever{4, -10}.run();
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(progress_lines(r.console.output), 2) << r.console.output;
    const std::regex line("    loop  ([12])     dot =(.{10})   dot2 =(.{10})\n");
    std::vector<std::smatch> found;
    for (auto it = std::sregex_iterator(r.console.output.begin(), r.console.output.end(), line); it != std::sregex_iterator();
         ++it)
        found.push_back(*it);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0][3].str(), found[1][3].str());
    EXPECT_EQ(found[0][2].str().substr(0, 1), " ");
}

TEST(ProgressLines, UnloadedModelAndAllConstrainedOnePassOfZero)
{
    const std::string zero = "    loop  1     dot = 0.00E+000   dot2 = 0.00E+000\n";
    for (const std::vector<Nd>& nodes : {std::vector<Nd>{{0, 0, 0, 0, 0, 1, 1, 1}, {4, 0}},
                                         std::vector<Nd>{{0, 0, 1, 2, 3, 1, 1, 1}, {4, 0, 0.01, 0, 0, 1, 1, 1}}}) {
        Travex r(data_file({sec}, nodes, {{1, 2}}, false));
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.console.output.find(zero), std::string::npos) << r.console.output;
        EXPECT_EQ(progress_lines(r.console.output), 1);
        EXPECT_TRUE(r.has_report());
    }
}

TEST(Console, WholeDialogueOfANormalRun)
{
    Travex r = Cantilever{4, -10}.run();
    const std::string& out = r.console.output;
    const std::string head =
        ">>>>.....................................>>>>>>>>>> PROGRAMMA TRAVEX\n"
        ">>> Lettura Dati ........................................>>>  Input\n"
        "    Nome del file dati .......     Titolo struttura : test model\n"
        ">>> Preprocessing Dati\n"
        ">>> Assemblaggio .............................>>>  Matrice Elastica\n"
        ">>> Fattorizzazione\n"
        ">>>..........................................>>> Soluzione Elastica\n";
    EXPECT_EQ(out.substr(0, head.size()), head);
    const std::string tail =
        ">>>......................................................>>> Output\n"
        ">>>....................................................>>>>>>>> End\n";
    ASSERT_GE(out.size(), tail.size());
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
    EXPECT_EQ(r.console.clears, 1);
    EXPECT_EQ(r.console.key_waits, 1);
}

}  // namespace
}  // namespace tvx::test
