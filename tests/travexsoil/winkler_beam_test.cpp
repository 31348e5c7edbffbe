// The beam on Winkler soil: its matrices, its fixed-end reactions, the power
// series that replace the closed forms for small ALPHA*LE and the beam clear
// of the soil, and the checks that stop data which give no element.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "elementary.hpp"
#include "model_text.hpp"
#include "winkler_beam.hpp"
#include "winkler_run.hpp"

namespace tvx::test {
namespace {

using Travexsoil = InProcessRun<WinklerBeam>;

ETYPE section(double E, double JF, double KF, double JT = 5e-3, double G = 1.2e7) { return {0.1, JF, JT, 1, E, G, KF}; }

// One element from node 1 to node 2 along (CA, SA), its six variables free
// and numbered 1..6, as the numbering and geometry leave it.
Model<5> one_element(const ETYPE& t, double LE, double PNE = 0, double MTE = 0, double CA = 1, double SA = 0)
{
    Model<5> md;
    md.PT.push_back(t);
    for (int n = 0; n < 2; ++n) {
        NODE nd;
        nd.X = n * LE * CA;
        nd.Y = n * LE * SA;
        for (int i = 1; i <= 3; ++i) nd.W[i] = 3 * n + i;
        md.PN.push_back(nd);
    }
    ELEM<5> el;
    el.IE = 1;
    el.JE = 2;
    el.KE = 1;
    el.LE = LE;
    el.CA = CA;
    el.SA = SA;
    el.PNE = PNE;
    el.MTE = MTE;
    md.PA.push_back(el);
    md.NT = 1;
    md.NN = 2;
    md.NE = 1;
    md.NEQ = 6;
    md.NA = 6;
    return md;
}

// The section of the worked example, E*JF = 3e5, KF = 5e4: ALPHA = 0.4518...
const ETYPE worked = section(3e7, 0.01, 5e4);

// The length that gives this ALPHA*LE on the worked section.
double length_for(double x, const ETYPE& t = worked) { return x / WinklerBeam::alpha(t); }

// The stiffness of the beam without soil, rows and columns 2..5, with the
// signs of the beam on soil, and its fixed-end reactions.
struct Beam {
    double D[6][6] = {};
    double T0 = 0, SM0 = 0;
    Beam(const ETYPE& t, double LE, double PNE)
    {
        const double EI = t.E * t.JF;
        const double k12 = 12 * EI / (LE * LE * LE), k6 = 6 * EI / (LE * LE), k4 = 4 * EI / LE, k2 = 2 * EI / LE;
        const double upper[4][4] = {{k12, -k6, -k12, -k6}, {0, k4, k6, k2}, {0, 0, k12, k6}, {0, 0, 0, k4}};
        for (int i = 0; i < 4; ++i)
            for (int j = i; j < 4; ++j) D[i + 2][j + 2] = D[j + 2][i + 2] = upper[i][j];
        T0 = PNE * LE / 2;
        SM0 = PNE * LE * LE / 12;
    }
};

void expect_rel(double actual, double expected, double tol, const char* what = "")
{
    EXPECT_NEAR(actual, expected, tol * std::fabs(expected)) << what << ": expected " << expected;
}

// E = 3e7, JF = 0.01, JT = 5e-3, G = 1.2e7, KF = 5e4, LE = 4, PNE = 10, MTE = 2.
TEST(WinklerBeam, WorkedExample)
{
    Model<5> md = one_element(worked, 4, 10, 2);
    EXPECT_NEAR(WinklerBeam::alpha(worked) * 4, 1.81, 0.005);
    WinklerBeam::ELEMENT(md, 1);
    const auto& D = md.PC.D;
    // The values to three significant digits, and to full precision from the
    // closed forms evaluated in 50 digits.
    const struct {
        int i, j;
        double three, exact;
    } entries[] = {
        {1, 1, 1.50e4, 15000.0},
        {2, 2, 1.28e5, 127654.88696924405605},
        {4, 4, 1.28e5, 127654.88696924405605},
        {2, 3, -1.52e5, -151989.32433044705272},
        {4, 5, 1.52e5, 151989.32433044705272},
        {2, 4, -3.31e4, -33118.540639432931234},
        {2, 5, -9.00e4, -90004.192738037621486},
        {3, 4, 9.00e4, 90004.192738037621486},
        {3, 3, 3.28e5, 328427.45006041881521},
        {5, 5, 3.28e5, 328427.45006041881521},
        {3, 5, 1.29e5, 129116.20872268772318},
    };
    for (const auto& e : entries) {
        EXPECT_NEAR(D[e.i][e.j], e.three, 0.005 * std::fabs(e.three)) << e.i << "," << e.j;
        expect_rel(D[e.i][e.j], e.exact, 1e-14, "D");
    }
    for (int i = 1; i <= 5; ++i) {
        for (int j = 1; j <= 5; ++j) EXPECT_EQ(D[i][j], D[j][i]) << i << "," << j;
        if (i > 1) {
            EXPECT_EQ(D[1][i], 0);
        }
    }

    const WinklerBeam::FixedEnd fe = WinklerBeam::fixed_end(worked, 4, 10);
    EXPECT_NEAR(fe.T0, 18.9, 0.05);
    EXPECT_NEAR(fe.SM0, 12.4, 0.05);
    expect_rel(fe.T0, 18.907269265962224963, 1e-14, "T0");
    expect_rel(fe.SM0, 12.397026318481886248, 1e-14, "SM0");
    // Along +x, all free: T0 at both z, SMT0 = 4 at both rotations about x,
    // +SM0 at the rotation about y of IE and -SM0 at that of JE.
    const std::array<double, 6> P = WinklerBeam::span_loads(md, 1);
    const double expected[6] = {fe.T0, 4, fe.SM0, fe.T0, 4, -fe.SM0};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(P[static_cast<std::size_t>(k)], expected[k]) << k;
}

// Every build gives the same bits: the soil functions, D and the fixed-end
// reactions in this order of evaluation.
TEST(WinklerBeam, OrderOfEvaluation)
{
    const ETYPE& t = worked;
    const double LE = 4, PNE = 10;
    Model<5> md = one_element(t, LE, PNE, 0, 0.6, 0.8);
    WinklerBeam::ELEMENT(md, 1);
    const double ALPHA = elementary::fourth_root(t.KF / ((4 * t.E) * t.JF));
    const double A2 = ALPHA * ALPHA, A3 = (ALPHA * ALPHA) * ALPHA;
    const double x = ALPHA * LE, x2 = (2 * ALPHA) * LE;
    const double S1 = elementary::sin(x), C1 = elementary::cos(x), S2 = elementary::sin(x2), C2 = elementary::cos(x2);
    const double SH1 = elementary::sinh(x), CH1 = elementary::cosh(x), SH2 = elementary::sinh(x2), CH2 = elementary::cosh(x2);
    const double GG = (C2 + CH2) - 2, q = t.KF / GG;
    const double B1 = (SH2 + S2) * q, B2 = (SH2 - S2) * q, B3 = (CH2 - C2) * q, B4 = (SH1 * S1) * q;
    const double B5 = ((CH1 * S1) - (SH1 * C1)) * q, B6 = ((SH1 * C1) + (CH1 * S1)) * ((2 * t.KF) / GG);
    const auto& D = md.PC.D;
    EXPECT_EQ(D[1][1], (t.G * t.JT) / LE);
    EXPECT_EQ(D[2][2], B1 / ALPHA);
    EXPECT_EQ(D[2][3], (-B3) / (2 * A2));
    EXPECT_EQ(D[2][4], (-B6) / ALPHA);
    EXPECT_EQ(D[2][5], ((-2) * B4) / A2);
    EXPECT_EQ(D[3][3], B2 / (2 * A3));
    EXPECT_EQ(D[3][4], (2 * B4) / A2);
    EXPECT_EQ(D[3][5], B5 / A3);
    EXPECT_EQ(D[4][5], B3 / (2 * A2));
    const WinklerBeam::FixedEnd fe = WinklerBeam::fixed_end(t, LE, PNE);
    EXPECT_EQ(fe.T0, (PNE * (B1 - B6)) / (ALPHA * t.KF));
    EXPECT_EQ(fe.SM0, (PNE * (B3 - 4 * B4)) / ((2 * A2) * t.KF));
    const double SMT0 = (3.0 * LE) / 2;
    md.PA[1].MTE = 3;
    const std::array<double, 6> P = WinklerBeam::span_loads(md, 1);
    EXPECT_EQ(P[1], (-fe.SM0 * 0.8) + (SMT0 * 0.6));
    EXPECT_EQ(P[5], (-fe.SM0 * 0.6) + (SMT0 * 0.8));

    const double A[5][6] = {
        {0, -0.6, -0.8, 0, 0.6, 0.8}, {1, 0, 0, 0, 0, 0}, {0, 0.8, -0.6, 0, 0, 0}, {0, 0, 0, 1, 0, 0}, {0, 0, 0, 0, 0.8, -0.6}};
    for (int i = 1; i <= 5; ++i)
        for (int j = 1; j <= 6; ++j) EXPECT_EQ(md.PC.A[i][j], A[i - 1][j - 1]) << i << "," << j;
    for (int k = 1; k <= 6; ++k) EXPECT_EQ(md.PC.WE[k], k);
}

// Soft soil or a short element, ALPHA*LE = 0.05: the beam without soil to
// about one part in a million.
TEST(WinklerBeam, SoftSoilLimit)
{
    const double LE = length_for(0.05), PNE = 7;
    Model<5> md = one_element(worked, LE, PNE);
    WinklerBeam::ELEMENT(md, 1);
    const Beam beam(worked, LE, PNE);
    for (int i = 2; i <= 5; ++i)
        for (int j = 2; j <= 5; ++j) expect_rel(md.PC.D[i][j], beam.D[i][j], 1e-6, "D");
    const WinklerBeam::FixedEnd fe = WinklerBeam::fixed_end(worked, LE, PNE);
    expect_rel(fe.T0, beam.T0, 1e-6, "T0");
    expect_rel(fe.SM0, beam.SM0, 1e-6, "SM0");
}

// Stiff soil or a long element, ALPHA*LE >= 20: the semi-infinite beam at
// each end, and the ends no longer coupled.
TEST(WinklerBeam, StiffSoilLimit)
{
    const double KF = worked.KF, ALPHA = WinklerBeam::alpha(worked), PNE = 3;
    for (double x : {20.0, 50.0, 300.0}) {
        SCOPED_TRACE(x);
        Model<5> md = one_element(worked, length_for(x), PNE);
        WinklerBeam::ELEMENT(md, 1);
        const auto& D = md.PC.D;
        expect_rel(D[2][2], KF / ALPHA, 1e-6, "D22");
        expect_rel(D[3][3], KF / (2 * ALPHA * ALPHA * ALPHA), 1e-6, "D33");
        expect_rel(D[2][3], -KF / (2 * ALPHA * ALPHA), 1e-6, "D23");
        EXPECT_LT(std::fabs(D[2][4]), 1e-7 * D[2][2]);
        EXPECT_LT(std::fabs(D[2][5]), 1e-7 * std::fabs(D[2][3]));
        EXPECT_LT(std::fabs(D[3][4]), 1e-7 * std::fabs(D[2][3]));
        EXPECT_LT(std::fabs(D[3][5]), 1e-7 * D[3][3]);
        const WinklerBeam::FixedEnd fe = WinklerBeam::fixed_end(worked, length_for(x), PNE);
        expect_rel(fe.T0, PNE / ALPHA, 1e-7, "T0");
        expect_rel(fe.SM0, PNE / (2 * ALPHA * ALPHA), 1e-7, "SM0");
    }
}

TEST(WinklerBeam, FixedEndReactionsPositiveForPositiveLoad)
{
    for (double x = 0.01; x < 350; x *= 1.05) {
        const WinklerBeam::FixedEnd fe = WinklerBeam::fixed_end(worked, length_for(x), 2.5);
        EXPECT_GT(fe.T0, 0) << x;
        EXPECT_GT(fe.SM0, 0) << x;
    }
}

// Just below ALPHA*LE = 0.1, where the series are used, against the closed
// forms evaluated in 50 digits, as ratios to the beam without soil. On
// E*JF = 0.25, KF = 1 ALPHA is exactly 1, so ALPHA*LE is LE.
TEST(WinklerBeam, SeriesAgreeWithClosedForms)
{
    const ETYPE t = section(1, 0.25, 1);
    ASSERT_EQ(WinklerBeam::alpha(t), 1);
    const double LE = 0.099, PNE = 1;
    Model<5> md = one_element(t, LE, PNE);
    WinklerBeam::ELEMENT(md, 1);
    const auto& D = md.PC.D;
    const Beam beam(t, LE, PNE);
    const double f22 = 1.0000118930889680151, f23 = 1.0000033544603718783, f24 = 0.99999588316401194091;
    const double f25 = 0.99999801781953356079, f33 = 1.000000914852742616, f35 = 0.99999862772114498287;
    const double tol = 1e-15;
    expect_rel(D[2][2], beam.D[2][2] * f22, tol, "D22");
    expect_rel(D[4][4], beam.D[4][4] * f22, tol, "D44");
    expect_rel(D[2][3], beam.D[2][3] * f23, tol, "D23");
    expect_rel(D[4][5], beam.D[4][5] * f23, tol, "D45");
    expect_rel(D[2][4], beam.D[2][4] * f24, tol, "D24");
    expect_rel(D[2][5], beam.D[2][5] * f25, tol, "D25");
    expect_rel(D[3][4], beam.D[3][4] * f25, tol, "D34");
    expect_rel(D[3][3], beam.D[3][3] * f33, tol, "D33");
    expect_rel(D[5][5], beam.D[5][5] * f33, tol, "D55");
    expect_rel(D[3][5], beam.D[3][5] * f35, tol, "D35");
    const WinklerBeam::FixedEnd fe = WinklerBeam::fixed_end(t, LE, PNE);
    expect_rel(fe.T0, beam.T0 * 0.99999946633595685361, tol, "T0");
    expect_rel(fe.SM0, beam.SM0 * 0.99999931386051806817, tol, "SM0");
}

// Across ALPHA*LE = 0.1 the series hand over to the closed forms; the jump is
// only the rounding error of the closed forms there.
TEST(WinklerBeam, ContinuousAcrossSeriesLimit)
{
    const double ALPHA = WinklerBeam::alpha(worked);
    double below = length_for(0.1), above = below;
    while (ALPHA * below >= WinklerBeam::series_below) below = std::nextafter(below, 0.0);
    while (ALPHA * above < WinklerBeam::series_below) above = std::nextafter(above, 1.0);
    Model<5> a = one_element(worked, below), b = one_element(worked, above);
    WinklerBeam::ELEMENT(a, 1);
    WinklerBeam::ELEMENT(b, 1);
    for (int i = 1; i <= 5; ++i)
        for (int j = i; j <= 5; ++j) expect_rel(b.PC.D[i][j], a.PC.D[i][j], 1e-11, "D");
    const WinklerBeam::FixedEnd fa = WinklerBeam::fixed_end(worked, below, 10), fb = WinklerBeam::fixed_end(worked, above, 10);
    expect_rel(fb.T0, fa.T0, 1e-10, "T0");
    expect_rel(fb.SM0, fa.SM0, 1e-8, "SM0");
}

// KF = 0 is the beam without soil, and a small ALPHA*LE approaches it.
TEST(WinklerBeam, BeamClearOfSoil)
{
    const double LE = 3.5, PNE = -4;
    {
        const ETYPE t = section(3e7, 0.01, 0);
        EXPECT_EQ(WinklerBeam::alpha(t), 0);
        Model<5> md = one_element(t, LE, PNE);
        WinklerBeam::ELEMENT(md, 1);
        const Beam beam(t, LE, PNE);
        for (int i = 2; i <= 5; ++i)
            for (int j = 2; j <= 5; ++j) EXPECT_DOUBLE_EQ(md.PC.D[i][j], beam.D[i][j]) << i << "," << j;
        const WinklerBeam::FixedEnd fe = WinklerBeam::fixed_end(t, LE, PNE);
        EXPECT_DOUBLE_EQ(fe.T0, beam.T0);
        EXPECT_DOUBLE_EQ(fe.SM0, beam.SM0);
    }
    for (double x : {1e-6, 1e-4, 1e-2}) {
        SCOPED_TRACE(x);
        // KF = 4*E*JF*ALPHA^4 with ALPHA = x/LE.
        const double a = x / LE;
        const ETYPE t = section(3e7, 0.01, 4 * 3e7 * 0.01 * a * a * a * a);
        Model<5> md = one_element(t, LE, PNE);
        WinklerBeam::ELEMENT(md, 1);
        const Beam beam(t, LE, PNE);
        // The first soil term is under 0.13 (ALPHA*LE)^4 of the value.
        const double tol = 1e-15 + 0.13 * x * x * x * x;
        for (int i = 2; i <= 5; ++i)
            for (int j = 2; j <= 5; ++j) expect_rel(md.PC.D[i][j], beam.D[i][j], tol, "D");
        const WinklerBeam::FixedEnd fe = WinklerBeam::fixed_end(t, LE, PNE);
        expect_rel(fe.T0, beam.T0, tol, "T0");
        expect_rel(fe.SM0, beam.SM0, tol, "SM0");
    }
}

// The fixed-end reactions are the forces of the element when both its ends
// settle by PNE/KF without rotating: T0 = (PNE/KF)(D22 + D24), SM0 =
// -(PNE/KF)(D32 + D34) = (PNE/KF)(D52 + D54). The sums of D cancel as
// 1/(ALPHA*LE)^4, so the agreement is that much looser for small ALPHA*LE.
TEST(WinklerBeam, FixedEndReactionsAreTheSettlementForces)
{
    const double PNE = 6, delta = PNE / worked.KF;
    for (double x : {0.01, 0.05, 0.0999, 0.1, 0.3, 1.0, 1.81, 5.0, 20.0, 100.0}) {
        SCOPED_TRACE(x);
        const double LE = length_for(x);
        Model<5> md = one_element(worked, LE, PNE);
        WinklerBeam::ELEMENT(md, 1);
        const auto& D = md.PC.D;
        const WinklerBeam::FixedEnd fe = WinklerBeam::fixed_end(worked, LE, PNE);
        const double tol = 1e-14 + 1e-14 / (x * x * x * x);
        expect_rel((D[2][2] + D[2][4]) * delta, fe.T0, tol, "row 2");
        expect_rel((D[4][2] + D[4][4]) * delta, fe.T0, tol, "row 4");
        expect_rel(-(D[3][2] + D[3][4]) * delta, fe.SM0, tol, "row 3");
        expect_rel((D[5][2] + D[5][4]) * delta, fe.SM0, tol, "row 5");
    }
}

// A model filled by hand and taken through the numbering and geometry.
using Prepared = PreparedModel<WinklerBeam>;

// Without soil, a rigid tilt w = a + bx x + by y with thetax = -by,
// thetay = bx deforms no element, whatever its direction: phi = -dw/ds.
TEST(WinklerBeam, RigidTiltOfBeamClearOfSoil)
{
    Prepared p({section(5, 2, 0, 3, 7), section(3e7, 0.01, 0)}, {{0, 0}, {3, -1}, {-2, 4}, {1.5, 2.5}},
               {{1, 2, 1}, {3, 2, 2}, {4, 1, 1}, {3, 4, 2}});
    Model<5>& md = p.run.model;
    rigid_tilt(md, 0.3, -0.7, 1.1);
    p.run.RISPOSTAELASTICA(md.U, md.S);
    for (int N = 1; N <= md.NE; ++N)
        for (int k = 1; k <= 5; ++k) EXPECT_NEAR(md.PA[N].SE[k], 0, 1e-6) << N << "," << k;
}

TEST(WinklerBeam, ElementRewritesEveryEntry)
{
    Prepared p({worked, section(2e7, 0.03, 0, 1e-3, 8e6)}, {{0, 0}, {4, 0}, {4, 3}}, {{1, 2, 1}, {3, 2, 2}});
    Model<5>& md = p.run.model;
    WinklerBeam::ELEMENT(md, 1);
    const CHARELEM<5> first = md.PC;
    WinklerBeam::ELEMENT(md, 1);
    EXPECT_TRUE(md.PC.WE == first.WE && md.PC.A == first.A && md.PC.D == first.D);
    WinklerBeam::ELEMENT(md, 2);
    const CHARELEM<5> second = md.PC;
    for (int i = 1; i <= 5; ++i)
        for (int j = 1; j <= 5; ++j)
            if (first.D[i][j] != 0) {
                EXPECT_NE(second.D[i][j], first.D[i][j]) << i << "," << j;
            }
    WinklerBeam::ELEMENT(md, 1);
    EXPECT_TRUE(md.PC.WE == first.WE && md.PC.A == first.A && md.PC.D == first.D);
}

// 2*ALPHA*LE at the edge of the overflow of sinh and cosh (near 710.5): on
// E*JF = 0.25, KF = 1 ALPHA is 1.
TEST(WinklerBeam, LongestElementForItsSoil)
{
    const ETYPE t = section(1, 0.25, 1);
    for (double LE : {355.0, 355.2}) {
        Model<5> md = one_element(t, LE, 1, 1);
        EXPECT_EQ(WinklerBeam::check(md, 1), "") << LE;
        WinklerBeam::ELEMENT(md, 1);
        for (int i = 1; i <= 5; ++i)
            for (int j = 1; j <= 5; ++j) EXPECT_TRUE(std::isfinite(md.PC.D[i][j])) << LE << ": " << i << "," << j;
        for (double v : WinklerBeam::span_loads(md, 1)) EXPECT_TRUE(std::isfinite(v)) << LE;
    }
    Model<5> md = one_element(t, 355.3);
    EXPECT_EQ(WinklerBeam::check(md, 1),
              "elemento troppo lungo per il suolo: funzioni iperboliche non finite (ALPHA*LE = 355.30)");
}

struct BadData {
    const char* name;
    std::vector<ETYPE> secs;
    std::vector<El> elems;
    const char* line;  // the Italian line of the failure report
};
void PrintTo(const BadData& c, std::ostream* os) { *os << c.name; }

class WinklerDataError : public ::testing::TestWithParam<BadData> {};

const ETYPE soil{0.1, 0.01, 5e-3, 1, 3e7, 1.2e7, 5e4};
const std::vector<Nd> three{{0, 0, 0, 0, 0, 1, 1, 1}, {4, 0}, {8, 0, 0, 0, 0, 1, 1, 1}};

// Data that give no element stop the run before any analysis in the failure
// form of travexsoil, exit status 217, and write no report.
TEST_P(WinklerDataError, StopsBeforeAnalysis)
{
    const BadData& c = GetParam();
    Travexsoil t(data_file(c.secs, three, c.elems, true));
    EXPECT_EQ(t.status, 217);
    EXPECT_NE(t.console.output.find("An unhandled exception occurred at $0000000000000401 :\nEDataError : Invalid input\n"),
              std::string::npos)
        << t.console.output;
    EXPECT_NE(t.console.output.find(std::string("  ") + c.line + "\n  PREPROCESSING\n  TRAVEXSOIL\n\n"), std::string::npos)
        << t.console.output;
    EXPECT_EQ(t.console.output.find(">>> Assemblaggio"), std::string::npos);
    EXPECT_FALSE(t.has_report());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WinklerDataError,
    ::testing::Values(BadData{"NegativeKF",
                              {soil, {0.1, 0.01, 5e-3, 1, 3e7, 1.2e7, -1}},
                              {{1, 2}, {2, 3, 2}},
                              "Errore nei dati: elemento 2 (riga 14): coefficiente di Winkler KF negativo (tipo sezione 2)"},
                      BadData{"ZeroE",
                              {soil, {0.1, 0.01, 5e-3, 1, 0, 1.2e7, 5e4}},
                              {{1, 2, 2}, {2, 3}},
                              "Errore nei dati: elemento 1 (riga 13): rigidezza flessionale E*JF non positiva (tipo sezione 2)"},
                      BadData{"NegativeJFWithoutSoil",
                              {{0.1, -0.01, 5e-3, 1, 3e7, 1.2e7, 0}},
                              {{1, 2}, {2, 3}},
                              "Errore nei dati: tipo sezione 1 (riga 6): momento d'inerzia flessionale JF negativo"},
                      BadData{
                          "TooLongForItsSoil",
                          {soil, {0.1, 0.25, 5e-3, 1, 1, 1.2e7, 1e8}},
                          {{1, 2}, {3, 1, 2}},
                          "Errore nei dati: elemento 2 (riga 14): elemento troppo lungo per il suolo: funzioni iperboliche non "
                          "finite (ALPHA*LE = 800.00)"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tvx::test
