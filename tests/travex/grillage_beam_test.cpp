// The grillage beam element: its matrices, its span-load equivalents, and the
// checks that stop data which give no element.
#include <gtest/gtest.h>

#include <cmath>

#include "grillage_beam.hpp"
#include "grillage_run.hpp"
#include "model_text.hpp"

namespace tvx::test {
namespace {

using Travex = InProcessRun<GrillageBeam>;

using Prepared = PreparedModel<GrillageBeam>;

// E = 12, JF = 1, JT = 0.5, G = 10, AN = 4, XHI = 0.9 on LE = 2 give C = 1, BETA = 3.
TEST(GrillageBeam, WorkedExample)
{
    // Section values run AN, JF, JT, XHI, E, G. The element is entered as 2, 1 but is expected to
    // run from node 1 to node 2, so the direction cosines come out positive.
    Prepared p({{4, 1, 0.5, 0.9, 12, 10}}, {{0, 0}, {1.2, 1.6}}, {{2, 1, 1, 6, 2}});
    Model<3>& md = p.run.model;
    const ELEM<3>& el = md.PA[1];
    EXPECT_EQ(el.IE, 1);
    EXPECT_EQ(el.JE, 2);
    EXPECT_NEAR(el.LE, 2, 1e-15);
    EXPECT_NEAR(el.CA, 0.6, 1e-15);
    EXPECT_NEAR(el.SA, 0.8, 1e-15);

    // With G*XHI*AN = 36, the shear ratio 12 E JF / (36 LE^2) is 1. The bending terms are then (4
    // + 1) 12 / (2 * 2) = 15 and (2 - 1) 12 / (2 * 2) = 3, and the torsion term is G JT LE = 10.
    GrillageBeam::ELEMENT(md, 1);
    const double D[3][3] = {{10, 0, 0}, {0, 15, 3}, {0, 3, 15}};
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) EXPECT_NEAR(md.PC.D[i][j], D[i - 1][j - 1], 1e-13) << i << "," << j;
    // Symmetric terms must agree to the last bit, so these two checks have no tolerance.
    EXPECT_EQ(md.PC.D[3][2], md.PC.D[2][3]);
    EXPECT_EQ(md.PC.D[3][3], md.PC.D[2][2]);
    // Neither node is constrained, so the six displacements take equations 1 to 6 in node order.
    for (int k = 1; k <= 6; ++k) EXPECT_EQ(md.PC.WE[k], k);

    // TIE = TJE = 6, SM0 = 2, SMT0 = 2.
    const double P[6] = {6, -0.4, 2.8, 6, 2.8, 0.4};
    // For example P[2] = -2 * 0.8 + 2 * 0.6 = -0.4 and P[5] = 2 * 0.8 + 2 * 0.6 = 2.8: the bending
    // part changes sign at the far node, the torque part does not.
    for (int k = 1; k <= 6; ++k) EXPECT_NEAR(md.P[k], P[k - 1], 1e-14) << k;
}

TEST(GrillageBeam, TermsFormedThenAddedToNodalLoads)
{
    Prepared p({{4, 1, 0.5, 0.9, 12, 10}}, {{0, 0, 1.5, -2, 0.25}, {1.2, 1.6, 0, 0, 0, 0, 1, 0}}, {{1, 2, 1, 6, 2}});
    const Model<3>& md = p.run.model;
    const ELEM<3>& el = md.PA[1];
    // The expected values copy the grouping of the operations, because EXPECT_EQ compares exact
    // doubles and another order could round differently.
    const double SM0 = ((el.LE * el.LE) * 6.0) / 12;
    const double SMT0 = (2.0 * el.LE) / 2;
    EXPECT_EQ(md.P[1], 1.5 + (el.LE / 2) * 6.0);
    EXPECT_EQ(md.P[2], -2 + ((-SM0 * el.SA) + (SMT0 * el.CA)));
    EXPECT_EQ(md.P[3], 0.25 + ((SM0 * el.CA) + (SMT0 * el.SA)));
    // The rotation about x of node 2 is constrained: its share is dropped.
    EXPECT_EQ(md.NA, 5);
    // With one rotation of node 2 gone, equation 5 is its rotation about y, not about x.
    EXPECT_EQ(md.P[4], (el.LE / 2) * 6.0);
    EXPECT_EQ(md.P[5], (-SM0 * el.CA) + (SMT0 * el.SA));
}

// A rigid tilt w = a + bx x + by y with thetax = -by, thetay = bx deforms no
// element, whatever its direction; and with large shear rigidity D tends to
// the classical end-moment stiffness.
TEST(GrillageBeam, RigidTiltGivesNoForcesAndShearLimit)
{
    Prepared p({{1e12, 2, 3, 1, 5, 7}}, {{0, 0}, {3, -1}, {-2, 4}, {1.5, 2.5}}, {{1, 2}, {3, 2}, {4, 1}, {3, 4}});
    Model<3>& md = p.run.model;
    rigid_tilt(md, 0.3, -0.7, 1.1);
    // Besides filling S, the call leaves the end forces of each element in SE, which the loop
    // reads.
    p.run.RISPOSTAELASTICA(md.U, md.S);
    for (int N = 1; N <= md.NE; ++N)
        for (int k = 1; k <= 3; ++k) EXPECT_NEAR(md.PA[N].SE[k], 0, 1e-13) << N << "," << k;

    GrillageBeam::ELEMENT(md, 1);
    const double LE = md.PA[1].LE;
    // With AN = 1e12 the shear ratio is negligible, leaving 4 E JF / LE and 2 E JF / LE with E = 5
    // and JF = 2.
    EXPECT_NEAR(md.PC.D[2][2], 4 * 5 * 2 / LE, 1e-9);
    EXPECT_NEAR(md.PC.D[2][3], 2 * 5 * 2 / LE, 1e-9);
    EXPECT_NEAR(md.PC.D[1][1], 7 * 3 * LE, 1e-12);
}

// With prescribed values zero, RISPOSTAELASTICA gives K x for the K that
// MATRICEELASTICA assembles.
TEST(GrillageBeam, ResponseEqualsAssembledStiffnessTimesDisplacements)
{
    // Two sections, a diagonal element and a partly constrained node 4 leave 3 + 3 + 1 = 7
    // equations.
    Prepared p({{0.3, 0.02, 0.04, 1.2, 3e7, 1.2e7}, {0.2, 0.01, 0.005, 1.2, 3e7, 1.2e7}},
               {{0, 0, 0, 0, 0, 1, 1, 1}, {4, 0}, {4, 3}, {0, 3, 0, 0, 0, 1, 0, 1}},
               {{1, 2, 1}, {2, 3, 2}, {3, 4, 1}, {4, 1, 2}, {1, 3, 2}});
    Model<3>& md = p.run.model;
    p.run.MATRICEELASTICA();
    std::vector<double> x(static_cast<std::size_t>(md.NA) + 1);
    for (int i = 1; i <= md.NA; ++i) {
        // Irregular values with no zeros let every column of K count in the product.
        x[static_cast<std::size_t>(i)] = std::sin(1.0 + i);
        md.U[i] = x[static_cast<std::size_t>(i)];
    }
    p.run.RISPOSTAELASTICA(md.U, md.S);
    for (int i = 1; i <= md.NA; ++i) {
        double kx = 0, scale = 0;
        for (int j = 1; j <= md.NA; ++j) {
            const int lo = std::min(i, j), hi = std::max(i, j);
            // ST holds one triangle by diagonals, the main one in row 1: K(2,5) and K(5,2) are
            // both ST[4][2]. Terms beyond BAND are not stored and count as zero.
            const double kij = hi - lo + 1 <= md.BAND ? md.ST[hi - lo + 1][lo] : 0.0;
            kx += kij * x[static_cast<std::size_t>(j)];
            scale += std::fabs(kij * x[static_cast<std::size_t>(j)]);
        }
        // The tolerance follows the sum of the magnitudes, since kx itself may be small by
        // cancellation.
        EXPECT_NEAR(md.S[i], kx, 1e-12 * scale) << i;
    }
}

// One set of faulty data with the message it must give; the three vectors go to data_file
// unchanged.
struct BadData {
    // Also the suffix of the test's name, so it must be unique and hold only letters, digits or
    // underscores.
    const char* name;
    std::vector<ETYPE> secs;
    std::vector<Nd> nodes;
    std::vector<El> elems;
    // The row number depends on the tables before it: a second section moves element 2 from row 13
    // to row 14.
    const char* line;  // the Italian line of the failure report
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of BadData;
// otherwise failures would show the raw bytes of the struct.
void PrintTo(const BadData& c, std::ostream* os) { *os << c.name; }

class GrillageDataError : public ::testing::TestWithParam<BadData> {};

// Data that give no element stop the run before any analysis with code 106,
// a line saying what and where, and no report.
TEST_P(GrillageDataError, StopsBeforeAnalysis)
{
    const BadData& c = GetParam();
    Travex t(data_file(c.secs, c.nodes, c.elems, false));
    EXPECT_EQ(t.status, 106);
    EXPECT_NE(t.console.output.find("Runtime error 106 at $0000000000000401\n"), std::string::npos) << t.console.output;
    EXPECT_NE(t.console.output.find(std::string("  ") + c.line + "\n  PREPROCESSING\n  TRAVEX\n\n"), std::string::npos)
        << t.console.output;
    // The missing assembly heading shows that the run stopped during preprocessing.
    EXPECT_EQ(t.console.output.find(">>> Assemblaggio"), std::string::npos);
    EXPECT_FALSE(t.has_report());
}

const ETYPE good{0.3, 0.02, 0.04, 1.2, 3e7, 1.2e7};
// Adding or removing a node here shifts the element rows quoted in the expected messages.
const std::vector<Nd> three{{0, 0, 0, 0, 0, 1, 1, 1}, {4, 0}, {8, 0, 0, 0, 0, 1, 1, 1}};

// The overflow cases use finite input: E * JF = 1e600 exceeds the range of a double, and so does
// the end load (4 / 2) * 1e308.
INSTANTIATE_TEST_SUITE_P(
    Cases, GrillageDataError,
    ::testing::Values(
        BadData{"SameNodeTwice",
                {good},
                three,
                {{1, 2}, {2, 2}},
                "Errore nei dati: elemento 2 (riga 13): lunghezza nulla, nodi 2 e 2"},
        BadData{"CoincidentNodes",
                {good},
                {{0, 0, 0, 0, 0, 1, 1, 1}, {4, 0}, {4, 0}},
                {{1, 2}, {3, 2}},
                "Errore nei dati: elemento 2 (riga 13): lunghezza nulla, nodi 2 e 3"},
        BadData{
            "NodeAboveTable", {good}, three, {{1, 4}}, "Errore nei dati: elemento 1 (riga 12): nodo 4 inesistente (nodi 1..3)"},
        BadData{"NodeZero", {good}, three, {{0, 1}}, "Errore nei dati: elemento 1 (riga 12): nodo 0 inesistente (nodi 1..3)"},
        BadData{"SectionAboveTable",
                {good},
                three,
                {{1, 2, 2}},
                "Errore nei dati: elemento 1 (riga 12): tipo sezione 2 inesistente (tipi 1..1)"},
        BadData{"NoShearRigidity",
                {good, {0, 0.02, 0.04, 1.2, 3e7, 1.2e7}},
                three,
                {{1, 2}, {2, 3, 2}},
                "Errore nei dati: elemento 2 (riga 14): rigidezza a taglio G*XHI*AN nulla (tipo sezione 2)"},
        BadData{"NegativeInertia",
                {{3, -1, 1, 1, 1, 1}},
                {{0, 0}, {2, 0}},
                {{1, 2}},
                "Errore nei dati: tipo sezione 1 (riga 6): momento d'inerzia flessionale JF negativo"},
        BadData{"StiffnessOverflows",
                {{1, 1e300, 1e300, 1, 1e300, 1}},
                three,
                {{1, 2}},
                "Errore nei dati: elemento 1 (riga 12): matrice di rigidezza non finita"},
        BadData{"SpanLoadOverflows",
                {good},
                three,
                {{1, 2, 1, 1e308}},
                "Errore nei dati: elemento 1 (riga 12): carichi nodali equivalenti non finiti"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tvx::test
