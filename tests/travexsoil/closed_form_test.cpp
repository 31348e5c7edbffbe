// Whole runs of travexsoil checked against closed-form solutions of beams on
// an elastic foundation (M. Hetenyi, Beams on Elastic Foundation, 1946:
// infinite beam under a point load, w = P*lambda/(2k) and M = P/(4*lambda)
// under the load; semi-infinite beam loaded at its end, w = 2*P*lambda/k and
// slope 2*P*lambda^2/k there; lambda = (k/(4*E*I))^(1/4) is our ALPHA and k
// our KF), and the element-force sections of the report.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <vector>

#include "model_text.hpp"
#include "winkler_beam.hpp"
#include "winkler_run.hpp"

namespace tvx::test {
namespace {

using Travexsoil = InProcessRun<WinklerBeam>;

// E*JF = 3e5, KF = 5e4: ALPHA = 0.4518...
const ETYPE soil{0.1, 0.01, 5e-3, 1, 3e7, 1.2e7, 5e4};
const double KF = 5e4;
const double ALPHA = std::pow(KF / (4 * 3e7 * 0.01), 0.25);

void expect_rel(double actual, double expected, double tol, const char* what = "")
{
    EXPECT_NEAR(actual, expected, tol * std::fabs(expected)) << what << ": expected " << expected;
}

// The lines of the report section under header, up to its empty line.
std::vector<std::string> section_lines(const std::string& report, const std::string& header)
{
    std::vector<std::string> lines;
    std::size_t p = report.find(header + "\r\n");
    if (p == std::string::npos) return lines;
    p += header.size() + 2;
    for (std::size_t e = report.find("\r\n", p); e != std::string::npos && e > p; e = report.find("\r\n", p)) {
        lines.push_back(report.substr(p, e - p));
        p = e + 2;
    }
    return lines;
}

const std::string nodal_header = "* SOLLECITAZIONI ASTE (soluzione nodale) / Ti, Tj, Mi, Mj, Mt";
const std::string general_header = "* SOLLECITAZIONI ASTE (soluzione generale) / Ti, Tj, Mi, Mj, Mti, Mtj";

// A grid of 2 x 2 cells, free everywhere, whose loaded elements all carry
// PNE = delta*KF: every element's load is carried by its own soil, so the grid
// settles uniformly by delta, nothing bends, and the general solution is zero.
// The sections put ALPHA*LE in the closed-form range (1.81 and 1.36), around the
// series limit (0.12 on the x elements, 0.09 on the y ones), and at 0 for an
// unloaded beam clear of the soil.
TEST(ClosedForm, FreeGridUnderUniformLoadSettlesUniformly)
{
    const double delta = -2e-3;
    const std::vector<ETYPE> secs{soil, {0.1, 0.01, 5e-3, 1, 3e7, 1.2e7, 1}, {0.1, 0.02, 5e-3, 1, 3e7, 1.2e7, 0}};
    const double pne[] = {delta * KF, delta * 1, 0};
    std::vector<Nd> nodes;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) nodes.push_back({4.0 * c, 3.0 * r});
    std::vector<El> elems;
    const int row_sec[] = {1, 2, 1}, col_sec[] = {2, 3, 1};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c) elems.push_back({3 * r + c + 1, 3 * r + c + 2, row_sec[r], pne[row_sec[r] - 1]});
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 2; ++r) elems.push_back({3 * (r + 1) + c + 1, 3 * r + c + 1, col_sec[c], pne[col_sec[c] - 1]});
    Travexsoil run(data_file(secs, nodes, elems, true));
    ASSERT_EQ(run.status, 0) << run.console.output;
    for (int n = 1; n <= 9; ++n) {
        expect_rel(run.u(n, 1), delta, 1e-10, "w");
        EXPECT_NEAR(run.u(n, 2), 0, 1e-12) << n;
        EXPECT_NEAR(run.u(n, 3), 0, 1e-12) << n;
    }
    const std::vector<std::string> lines = section_lines(run.report(), general_header);
    ASSERT_EQ(lines.size(), elems.size());
    for (const std::string& line : lines) {
        std::istringstream in(line);
        std::string N, v;
        in >> N;
        int values = 0;
        while (in >> v) {
            EXPECT_TRUE(v == "0.000" || v == "-0.000") << line;
            ++values;
        }
        EXPECT_EQ(values, 6) << line;
    }
}

// A beam of 8 elements with ALPHA*LE = 5 each, ALPHA*L = 40, free at both ends
// in bending. The soil does not resist twist, so the rotation about x of the
// last node is held; that stops the twist of the beam and leaves its bending
// free, also when the beam is not along x.
struct LongBeam {
    double CA = 1, SA = 0;
    int loaded = 1;  // the node of the point load
    double P = -80;
    double element() const { return 5 / ALPHA; }
    Travexsoil run() const
    {
        std::vector<Nd> nodes;
        for (int n = 0; n <= 8; ++n)
            nodes.push_back({n * element() * CA, n * element() * SA, n + 1 == loaded ? P : 0, 0, 0, 0, n == 8 ? 1 : 0});
        std::vector<El> elems;
        for (int n = 1; n <= 8; ++n) elems.push_back({n, n + 1});
        return Travexsoil(data_file({soil}, nodes, elems, true));
    }
};

// Under a point load in the middle, 20/ALPHA from either end, the beam acts as
// the infinite beam: w = P*ALPHA/(2*KF), M = P/(4*ALPHA), shears -+P/2, no
// rotation.
TEST(ClosedForm, LongBeamUnderCentralPointLoad)
{
    const LongBeam beam{1, 0, 5};
    Travexsoil r = beam.run();
    ASSERT_EQ(r.status, 0) << r.console.output;
    const double P = beam.P;
    expect_rel(r.u(5, 1), P * ALPHA / (2 * KF), 1e-8, "w");
    EXPECT_NEAR(r.u(5, 3), 0, 1e-12);
    // Element 4 ends at the load, element 5 starts there.
    expect_rel(r.SE(4)[5], P / (4 * ALPHA), 1e-8, "Mj of 4");
    expect_rel(-r.SE(5)[3], P / (4 * ALPHA), 1e-8, "Mi of 5");
    expect_rel(r.SE(4)[4], P / 2, 1e-8, "Tj of 4");
    expect_rel(-r.SE(5)[2], -P / 2, 1e-8, "Ti of 5");
}

// Loaded at its free end, the beam acts as the semi-infinite beam: w =
// 2*P*ALPHA/KF, dw/ds = -2*P*ALPHA^2/KF, so thetax = -SA*dw/ds and
// thetay = CA*dw/ds, and no moment at the end; in any direction.
TEST(ClosedForm, LongBeamLoadedAtItsEnd)
{
    for (const auto& [CA, SA] : {std::pair{1.0, 0.0}, {0.6, 0.8}, {-0.8, 0.6}}) {
        SCOPED_TRACE(testing::Message() << CA << "," << SA);
        const LongBeam beam{CA, SA, 1};
        Travexsoil r = beam.run();
        ASSERT_EQ(r.status, 0) << r.console.output;
        const double P = beam.P;
        const double slope = -2 * P * ALPHA * ALPHA / KF;
        expect_rel(r.u(1, 1), 2 * P * ALPHA / KF, 1e-8, "w");
        EXPECT_NEAR(r.u(1, 2), -SA * slope, 1e-8 * std::fabs(slope));
        EXPECT_NEAR(r.u(1, 3), CA * slope, 1e-8 * std::fabs(slope));
        EXPECT_NEAR(-r.SE(1)[3], 0, 1e-8 * std::fabs(P / ALPHA));
    }
}

// One element between two fully fixed nodes under PNE = 10 and MTE = 2: SE
// is zero, so the nodal solution prints -0.000 for Ti and Mi, and the general
// solution is T0, -T0, -SM0, -SM0 and +-SMT0; on soil (the worked example,
// ALPHA*LE = 1.81: T0 = 18.907, SM0 = 12.397) and clear of it (T0 = PNE*LE/2,
// SM0 = PNE*LE^2/12).
TEST(Report, FixedElementUnderSpanLoads)
{
    const struct {
        double KF;
        const char* general;
    } cases[] = {
        {5e4, "   1            18.907         -18.907      -12.397    -12.397        4.000     -4.000"},
        {0, "   1            20.000         -20.000      -13.333    -13.333        4.000     -4.000"},
    };
    for (const auto& c : cases) {
        ETYPE s = soil;
        s.KF = c.KF;
        Travexsoil r(data_file({s}, {{0, 0, 0, 0, 0, 1, 1, 1}, {4, 0, 0, 0, 0, 1, 1, 1}}, {{1, 2, 1, 10, 2}}, true));
        ASSERT_EQ(r.status, 0) << r.console.output;
        const std::string& out = r.report();
        EXPECT_EQ(section_lines(out, nodal_header),
                  std::vector<std::string>{"    1         -0.000          0.000         -0.000          0.000          0.000"});
        EXPECT_EQ(section_lines(out, general_header), std::vector<std::string>{c.general});
        const std::string tail = general_header + "\r\n" + c.general + "\r\n\r\n\f\r\n";
        ASSERT_GE(out.size(), tail.size());
        EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
    }
}

// Without span loads the general solution repeats the nodal one; the columns
// follow the layouts of the two sections.
TEST(Report, GeneralSolutionWithoutSpanLoadsRepeatsNodal)
{
    Travexsoil r(data_file({soil}, {{0, 0, 0, 0, 0, 1, 1, 1}, {4, 0, -50, 20, 30}, {4, 3, 10, -5, 0}}, {{1, 2}, {2, 3}}, true));
    ASSERT_EQ(r.status, 0) << r.console.output;
    const std::vector<std::string> nodal = section_lines(r.report(), nodal_header);
    const std::vector<std::string> general = section_lines(r.report(), general_header);
    ASSERT_EQ(nodal.size(), 2u);
    ASSERT_EQ(general.size(), 2u);
    for (int N = 1; N <= 2; ++N) {
        const auto& SE = r.SE(N);
        const std::string& n = nodal[static_cast<std::size_t>(N - 1)];
        const std::string& g = general[static_cast<std::size_t>(N - 1)];
        EXPECT_EQ(n, int_field(N, 5) + fixed(-SE[2], 15, 3) + fixed(SE[4], 15, 3) + fixed(-SE[3], 15, 3) + fixed(SE[5], 15, 3) +
                         fixed(SE[1], 15, 3));
        EXPECT_EQ(g, std::string(" ") + int_field(N, 3) + "   " + fixed(-SE[2], 15, 3) + " " + fixed(SE[4], 15, 3) + "   " +
                         fixed(-SE[3], 10, 3) + " " + fixed(SE[5], 10, 3) + "   " + fixed(SE[1], 10, 3) + " " +
                         fixed(SE[1], 10, 3));
    }
}

}  // namespace
}  // namespace tvx::test
