// What a run does with models it cannot analyse soundly: a mechanism is
// named variable by variable after the progress lines, results that are not
// finite are announced, and a band matrix larger than the memory the machine
// can give stops the run before it is allocated.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grillage_beam.hpp"
#include "grillage_run.hpp"
#include "model_text.hpp"

namespace tvx::test {
namespace {

using Travex = InProcessRun<GrillageBeam>;

const ETYPE sec{0.3, 0.02, 0.04, 1.2, 3e7, 1.2e7};
const Nd clamped{0, 0, 0, 0, 0, 1, 1, 1};

// sec with E and G scaled by f.
ETYPE scaled(double f)
{
    ETYPE s = sec;
    s.E = s.E * f;
    s.G = s.G * f;
    return s;
}

// The lines a run wrote after its last progress line, up to the Output banner.
std::string warnings(const std::string& console)
{
    const std::size_t loop = console.rfind("    loop");
    if (loop == std::string::npos) return "?";
    const std::size_t begin = console.find('\n', loop) + 1;
    const std::size_t output = console.find(">>>......................................................>>> Output", begin);
    return console.substr(begin, output == std::string::npos ? std::string::npos : output - begin);
}

struct Model {
    std::vector<ETYPE> secs;
    std::vector<Nd> nodes;
    std::vector<El> elems;
};

// A grid of nx by ny nodes 4 apart in x and 3 in y, beams of section 1 along
// x and of section 2 along y; support 0 none, 1 z at the four corners, 2 the
// two edges x = 0 and x = max clamped.
Model grid(int nx, int ny, int support, const ETYPE& along_x, const ETYPE& along_y)
{
    Model md{{along_x, along_y}, {}, {}};
    for (int j = 0; j < ny; ++j) {
        for (int i = 0; i < nx; ++i) {
            Nd d{4.0 * i, 3.0 * j, -1};
            const bool edge = i == 0 || i == nx - 1;
            if (support == 2 && edge) d.wz = d.wx = d.wy = 1;
            if (support == 1 && edge && (j == 0 || j == ny - 1)) d.wz = 1;
            md.nodes.push_back(d);
        }
    }
    const auto id = [nx](int i, int j) { return j * nx + i + 1; };
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i + 1 < nx; ++i) md.elems.push_back({id(i, j), id(i + 1, j), 1});
    for (int j = 0; j + 1 < ny; ++j)
        for (int i = 0; i < nx; ++i) md.elems.push_back({id(i, j), id(i, j + 1), 2});
    return md;
}

// A soft cantilever clamped at node 1 carrying a chain of n stiff beams, 1e9
// times stiffer, along x.
Model stiff_chain_on_soft_cantilever(int n)
{
    Model md{{scaled(1e9), sec}, {clamped}, {}};
    for (int i = 1; i <= n + 1; ++i) {
        md.nodes.push_back({4.0 * i, 0, -1});
        md.elems.push_back({i, i + 1, i == 1 ? 2 : 1});
    }
    return md;
}

struct Labile {
    const char* name;
    Model model;
    // The lines after the progress lines: the warnings, after the
    // non-convergence message when the refinement cannot settle.
    const char* lines;
};
void PrintTo(const Labile& c, std::ostream* os) { *os << c.name; }

class Mechanism : public ::testing::TestWithParam<Labile> {};

// A mechanism is named, one line per variable that nothing holds, and the
// run ends with status 1; a report is written when the refinement settled.
TEST_P(Mechanism, IsNamedAfterTheProgressLines)
{
    const Labile& c = GetParam();
    Travex t(data_file(c.model.secs, c.model.nodes, c.model.elems, false));
    EXPECT_EQ(t.status, status::not_converged);
    EXPECT_EQ(warnings(t.console.output), c.lines) << t.console.output;
    const bool converged = std::string(c.lines).find("non converge") == std::string::npos;
    EXPECT_EQ(t.has_report(), converged);
    EXPECT_EQ(t.console.output.find(">>>>>>>> End\n") != std::string::npos, converged);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Mechanism,
    ::testing::Values(
        // A node that no element reaches: every variable has a zero diagonal.
        Labile{"NodeWithoutElements",
               {{sec}, {clamped, {4, 0, -10}, {8, 0, 0, 0, 0, 1, 1, 1}, {12, 5}}, {{1, 2}, {2, 3}}},
               "Attenzione: struttura labile, nodo 4, variabile z: nulla la trattiene, o solo una rigidezza sotto 1e-11 di "
               "quella che vi concorre\n"
               "Attenzione: struttura labile, nodo 4, variabile rotx: nulla la trattiene, o solo una rigidezza sotto 1e-11 di "
               "quella che vi concorre\n"
               "Attenzione: struttura labile, nodo 4, variabile roty: nulla la trattiene, o solo una rigidezza sotto 1e-11 di "
               "quella che vi concorre\n"},
        // Beams along x without torsional stiffness: nothing holds the middle
        // node's rotation about x.
        Labile{"RotationNothingHolds",
               {{{0.3, 0.02, 0, 1.2, 3e7, 1.2e7}}, {clamped, {4, 0, -10}, {8, 0, 0, 0, 0, 1, 1, 1}}, {{1, 2}, {2, 3}}},
               "Attenzione: struttura labile, nodo 2, variabile rotx: nulla la trattiene, o solo una rigidezza sotto 1e-11 di "
               "quella che vi concorre\n"},
        // Beams without flexural inertia (JF = 0, accepted): nothing holds
        // the middle node's deflection and its rotation about y, and its load
        // is left wholly unbalanced.
        Labile{"BeamsThatNothingBends",
               {{{0.3, 0, 0.04, 1.2, 3e7, 1.2e7}}, {clamped, {4, 0, -10}, {8, 0, 0, 0, 0, 1, 1, 1}}, {{1, 2}, {2, 3}}},
               "Attenzione: struttura labile, nodo 2, variabile z: nulla la trattiene, o solo una rigidezza sotto 1e-11 di "
               "quella che vi concorre\n"
               "Attenzione: struttura labile, nodo 2, variabile roty: nulla la trattiene, o solo una rigidezza sotto 1e-11 di "
               "quella che vi concorre\n"
               "Attenzione: soluzione poco accurata (residuo relativo 1.00E+000)\n"},
        // A cantilever bent at a right angle and hinged by JT = 0: the leg
        // along y turns about x as a rigid body. Its diagonal is not zero; the
        // pivot that the elimination leaves is rounding, and dividing by it
        // keeps the refinement from settling.
        Labile{"ChainHingedByZeroTorsion",
               {{{0.3, 0.02, 0, 1.2, 3e7, 1.2e7}}, {clamped, {4, 0, -1}, {4, 4, -1}}, {{1, 2}, {2, 3}}},
               "Attenzione il loop non converge!\n"
               "Attenzione: struttura labile, nodo 3, variabile rotx: nulla la trattiene, o solo una rigidezza sotto 1e-11 di "
               "quella che vi concorre\n"
               "Attenzione: struttura labile, nodo 3, variabile roty: nulla la trattiene, o solo una rigidezza sotto 1e-11 di "
               "quella che vi concorre\n"},
        Labile{"ZigzagHingedByZeroTorsion",
               {{{0.3, 0.02, 0, 1.2, 3e7, 1.2e7}},
                {clamped, {4, 0, -1}, {4, 4, -1}, {8, 4, -1}, {8, 8, -1}, {12, 8, -1}, {12, 12, -1}},
                {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}}},
               "Attenzione il loop non converge!\n"
               "Attenzione: struttura labile, nodo 4, variabile roty: nulla la trattiene, o solo una rigidezza sotto 1e-11 di "
               "quella che vi concorre\n"
               "Attenzione: struttura labile, nodo 5, variabile rotx: nulla la trattiene, o solo una rigidezza sotto 1e-11 di "
               "quella che vi concorre\n"
               "Attenzione: struttura labile, nodo 6, variabile roty: nulla la trattiene, o solo una rigidezza sotto 1e-11 di "
               "quella che vi concorre\n"
               "Attenzione: struttura labile, nodo 7, variabile z: nulla la trattiene, o solo una rigidezza sotto 1e-11 di "
               "quella che vi concorre\n"
               "Attenzione: struttura labile, nodo 7, variabile rotx: nulla la trattiene, o solo una rigidezza sotto 1e-11 di "
               "quella che vi concorre\n"
               "Attenzione: struttura labile, nodo 7, variabile roty: nulla la trattiene, o solo una rigidezza sotto 1e-11 di "
               "quella che vi concorre\n"},
        // No support at all: three rigid modes, left in the last node's pivots.
        Labile{"FreeFloatingGrid", grid(5, 5, 0, sec, sec),
               "Attenzione: struttura labile, nodo 25, variabile z: nulla la trattiene, o solo una rigidezza sotto 1e-11 di "
               "quella che vi concorre\n"
               "Attenzione: struttura labile, nodo 25, variabile rotx: nulla la trattiene, o solo una rigidezza sotto 1e-11 di "
               "quella che vi concorre\n"
               "Attenzione: struttura labile, nodo 25, variabile roty: nulla la trattiene, o solo una rigidezza sotto 1e-11 di "
               "quella che vi concorre\n"},
        // A larger free-floating grid, with a stiffness contrast of 1e9 between
        // its two directions: the first rigid mode leaves a positive pivot of
        // 1.5e-12 of the stiffness that meets there.
        Labile{"LargeFreeFloatingGridWithContrast", grid(30, 30, 0, sec, scaled(1e-9)),
               "Attenzione il loop non converge!\nAttenzione: struttura labile, nodo 900, variabile z: nulla la trattiene, o "
               "solo una rigidezza sotto 1e-11 di quella che vi concorre\n"},
        // A cantilever of four beams whose shear stiffness G*XHI*AN is 1e16
        // times below E*JF: the shear parameter C of 6.7e15 leaves the
        // stiffness of each deflection to the rounding of (4+C)*BETA and
        // (2-C)*BETA, which cancel, and the tip deflection is 7 % off the
        // closed form. The diagonals of z are that rounding too (a pivot of
        // 0.25 of them); against the terms that meet there the pivots are
        // 1.2e-16.
        Labile{"ShearStiffnessLostInRounding",
               {{{0.3, 0.02, 0.04, 1.2, 3e7, 3e-9}}, {clamped, {1, 0}, {2, 0}, {3, 0}, {4, 0, -1}}, {{1, 2}, {2, 3}, {3, 4}, {4, 5}}},
               "Attenzione: struttura labile, nodo 2, variabile z: nulla la trattiene, o solo una rigidezza sotto 1e-11 di "
               "quella che vi concorre\n"
               "Attenzione: struttura labile, nodo 3, variabile z: nulla la trattiene, o solo una rigidezza sotto 1e-11 di "
               "quella che vi concorre\n"
               "Attenzione: struttura labile, nodo 4, variabile z: nulla la trattiene, o solo una rigidezza sotto 1e-11 di "
               "quella che vi concorre\n"
               "Attenzione: struttura labile, nodo 5, variabile z: nulla la trattiene, o solo una rigidezza sotto 1e-11 di "
               "quella che vi concorre\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// A soft cantilever 4 long carrying a beam 4 long 1e12 times stiffer, loaded
// by 1 at the tip: the pivots of the tip's variables fall below 1e-11 of the
// stiffness that meets there, as a rigid mode's would, so the variable is
// named with both readings; the tip deflection is still the closed form's,
// the integral of M*m/EJ plus the shear terms P*L/(G*XHI*AN) of both beams.
TEST(Mechanism, StiffnessContrastBelowThePivotThresholdIsSaidWithWhatIsKnown)
{
    const ETYPE stiff = scaled(1e12);
    Travex t(data_file({stiff, sec}, {clamped, {4, 0}, {8, 0, -1}}, {{1, 2, 2}, {2, 3, 1}}, false));
    EXPECT_EQ(t.status, status::not_converged);
    std::string lines;
    for (const char* var : {"z", "rotx", "roty"})
        lines += std::string("Attenzione: struttura labile, nodo 3, variabile ") + var +
                 ": nulla la trattiene, o solo una rigidezza sotto 1e-11 di quella che vi concorre\n";
    EXPECT_EQ(warnings(t.console.output), lines);
    ASSERT_TRUE(t.has_report());
    // M(x) = 8 - x: the integral of M^2 is (512 - 64)/3 over the soft beam, 64/3 over the stiff one.
    const double w = -((448.0 / 3) / (sec.E * sec.JF) + (64.0 / 3) / (stiff.E * stiff.JF) + 4 / (sec.G * sec.XHI * sec.AN) +
                       4 / (stiff.G * stiff.XHI * stiff.AN));
    EXPECT_NEAR(t.u(3, 1) / w, 1, 1e-11);
}

struct Sound {
    const char* name;
    Model model;
};
void PrintTo(const Sound& c, std::ostream* os) { *os << c.name; }

class SoundModel : public ::testing::TestWithParam<Sound> {};

// Sound models whose beams differ in stiffness by 1e9 end normally: their
// smallest pivots, near 1e-9 of the stiffness that meets there, are not
// taken for a mechanism.
TEST_P(SoundModel, WithStiffnessContrastIsNotLabile)
{
    const Sound& c = GetParam();
    Travex t(data_file(c.model.secs, c.model.nodes, c.model.elems, false));
    EXPECT_EQ(t.status, status::ok) << t.console.output;
    EXPECT_EQ(warnings(t.console.output), "") << t.console.output;
    EXPECT_TRUE(t.has_report());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SoundModel,
    ::testing::Values(
        // A stiff beam along y hanging from the tip of a soft cantilever along x:
        // the smallest ratio met, 2.2e-10.
        Sound{"StiffBeamHangingFromSoftOne", {{scaled(1e9), sec}, {clamped, {4, 0, -1}, {4, 4, -1}}, {{1, 2, 2}, {2, 3, 1}}}},
        Sound{"SoftBeamHangingFromStiffOne", {{scaled(1e9), sec}, {clamped, {4, 0, -1}, {4, 4, -1}}, {{1, 2, 1}, {2, 3, 2}}}},
        Sound{"StiffChainOnSoftCantilever", stiff_chain_on_soft_cantilever(100)},
        Sound{"StiffSpanOnSoftEnds",
              {{scaled(1e9), sec},
               {clamped, {4, 0}, {8, 0, -1}, {12, 0}, {16, 0, 0, 0, 0, 1, 1, 1}},
               {{1, 2, 2}, {2, 3, 1}, {3, 4, 1}, {4, 5, 2}}}},
        Sound{"ClampedGridStiffOneWay", grid(17, 17, 2, sec, scaled(1e9))},
        Sound{"CornerSupportedGridSoftOneWay", grid(17, 17, 1, sec, scaled(1e-9))},
        // Deep beams 0.5 long (C = 144): the terms that meet at a deflection
        // add up to about 50 times its diagonal, and the smallest pivot is
        // still 4.7e-3 of them.
        Sound{"DeepShortBeams",
              {{{1, 1, 0.5, 0.8333, 3e7, 1.2e7}},
               {clamped, {0.5, 0}, {1, 0}, {1.5, 0}, {2, 0, -1}},
               {{1, 2}, {2, 3}, {3, 4}, {4, 5}}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A deck of 5 girders 2.5 apart on one span of 40 (40 bays of 1, a cross
// beam at every node) under the girders' weight. Some rotx equations carry
// no load and only rounding reaches them (|K| |U| near 1e-13 against couples
// of hundreds): measured each against its own size, that rounding read as a
// backward error of 1e-11 and a sound solution was called inaccurate. The
// largest midspan deflection is the simple beam's under the whole load, to
// the share the cross beams move among the girders.
TEST(Accuracy, LongSingleSpanDeckIsNotCalledInaccurate)
{
    const int bays = 40, girders = 5, side = bays + 1;
    auto node = [&](int g, int c) { return g * side + c + 1; };
    std::string nodes, elements;
    int ne = 0;
    for (int g = 0; g < girders; ++g)
        for (int c = 0; c < side; ++c)
            nodes += std::to_string(node(g, c)) + " " + std::to_string(c) + " " + std::to_string(2.5 * g) + " 0 0 0 " +
                     (c == 0 || c == bays ? "1" : "0") + " 0 0\n";
    for (int g = 0; g < girders; ++g)
        for (int c = 0; c < bays; ++c)
            elements += std::to_string(++ne) + " " + std::to_string(node(g, c)) + " " + std::to_string(node(g, c + 1)) + " 1 -20 0\n";
    for (int c = 0; c < side; ++c)
        for (int g = 0; g + 1 < girders; ++g)
            elements += std::to_string(++ne) + " " + std::to_string(node(g, c)) + " " + std::to_string(node(g + 1, c)) + " 2 0 0\n";
    Travex t("GRATICCIO\nimpalcato a una campata\nNT NN NE\n2 " + std::to_string(girders * side) + " " + std::to_string(ne) +
             "\nSEZIONI\n1 0.8 0.25 0.015 1.2 3.4e7 1.45e7\n2 0.25 0.015 0.003 1.2 3.4e7 1.45e7\nNODI\n" + nodes + "ELEMENTI\n" +
             elements + "FINE\n");
    EXPECT_EQ(t.status, status::ok) << t.console.output;
    EXPECT_EQ(warnings(t.console.output), "") << t.console.output;
    // Every girder alike under the same load: the simple beam's 5qL^4/384EJ
    // plus the shear deflection qL^2/8GXA.
    const double q = 20, L = 40, EJ = 3.4e7 * 0.25, GXA = 1.45e7 * 1.2 * 0.8;
    EXPECT_NEAR(t.u(node(0, 20), 1) / -(5 * q * L * L * L * L / (384 * EJ) + q * L * L / (8 * GXA)), 1, 1e-9);
}

// Loads so large that the results overflow: announced after the progress
// lines, the report still written, status 1.
TEST(NonFiniteResults, AreAnnouncedBeforeTheReport)
{
    struct Case {
        const char* name;
        Model model;
        const char* lines;
    };
    const std::vector<Case> cases{
        {"ForcesOverflow",
         {{sec}, {clamped, {4, 0, 0, 1e308}, {8, 0, 0, 0, 0, 1, 1, 1}}, {{1, 2}, {2, 3}}},
         "Attenzione: energia della correzione non finita al passo 1, convergenza non verificata\n"
         "Attenzione: risultati non finiti, elemento 1\n"},
        {"DisplacementOverflows",
         {{{0.3, 1e-6, 0.04, 1.2, 1, 1}}, {clamped, {4, 0, 1e308}}, {{1, 2}}},
         "Attenzione: energia della correzione non finita al passo 1, convergenza non verificata\n"
         "Attenzione: risultati non finiti, nodo 2, variabile z\nAttenzione: risultati non finiti, elemento 1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Travex t(data_file(c.model.secs, c.model.nodes, c.model.elems, false));
        EXPECT_EQ(t.status, status::not_converged);
        EXPECT_EQ(warnings(t.console.output), c.lines) << t.console.output;
        EXPECT_TRUE(t.has_report());
    }
}

// A span load so large that the energy of the first correction overflows,
// and a moment along the element with it although the element's forces do
// not: both are said on the console, and the report shows -Inf.
TEST(NonFiniteResults, InTheEnergyAndInTheReportAloneAreAnnounced)
{
    Travex t(data_file({{0.3, 0.02, 0.04, 1.2, 3e7, 1.2e7}}, {clamped, {4, 0, -10}, {8, 0, 0, 0, 0, 1, 1, 1}},
                       {{1, 2, 1, 0.02e308}, {2, 3}}, false));
    EXPECT_EQ(t.status, status::not_converged);
    EXPECT_EQ(warnings(t.console.output),
              "Attenzione: energia della correzione non finita al passo 1, convergenza non verificata\n")
        << t.console.output;
    EXPECT_NE(t.console.output.find(">>> Output\nAttenzione: il rapporto contiene 1 valori non finiti\n>>>"), std::string::npos)
        << t.console.output;
    ASSERT_TRUE(t.has_report());
    EXPECT_NE(t.report().find("-Inf"), std::string::npos);
}

// nn free nodes 1 apart along x and one element from the first to the last:
// NA = 3*nn and a band as wide as NA.
std::string widest_band(int nn)
{
    std::vector<Nd> nodes;
    for (int i = 0; i < nn; ++i) nodes.push_back({static_cast<double>(i), 0});
    return data_file({sec}, nodes, {{1, nn}}, false);
}

const std::string out_of_memory = "Runtime error 203 at $0000000000000302\n  MATRICEELASTICA\n  TRAVEX\n\n";

std::string tail(const std::string& console)
{
    const std::size_t p = console.find(">>> Assemblaggio");
    return p == std::string::npos ? console : console.substr(console.find('\n', p) + 1);
}

// Every node joined to node 1: no numbering narrows the band below about
// half the equations.
std::string star(int nn)
{
    std::vector<Nd> nodes;
    std::vector<El> elems;
    for (int i = 0; i < nn; ++i) nodes.push_back({static_cast<double>(i), 0});
    for (int i = 2; i <= nn; ++i) elems.push_back({1, i});
    return data_file({sec}, nodes, elems, false);
}

TEST(MemoryGuard, BandWiderThanTheMemoryGivenStopsBeforeTheAllocation)
{
    // 20,000 nodes: 60,000 equations and 60,000 diagonals, 28.8 GB;
    // renumbered, 6 diagonals take 2.9 MB, still more than the 1 MB given.
    RunOptions options;
    options.memory_limit = std::uint64_t{1} << 20;
    Travex t(widest_band(20000), options);
    EXPECT_EQ(t.status, 203);
    EXPECT_NE(t.console.output.find(">>> Preprocessing Dati\n    Nodi rinumerati per la soluzione: banda 60000 -> 6\n"),
              std::string::npos);
    EXPECT_EQ(tail(t.console.output), out_of_memory);
    EXPECT_FALSE(t.has_report());
}

TEST(MemoryGuard, SizeIsComputedBeyondThirtyTwoBits)
{
    // 65,538 equations and as many diagonals: 8*65538^2 bytes is 2^35 plus
    // 2 MB, which a 32-bit product would take for 2 MB, within the 2.5 MB
    // given; renumbered, 6 diagonals take 3.1 MB.
    RunOptions options;
    options.memory_limit = std::uint64_t{5} << 19;
    Travex t(widest_band(21846), options);
    EXPECT_EQ(t.status, 203);
    EXPECT_EQ(tail(t.console.output), out_of_memory);
}

TEST(MemoryGuard, AsksTheMachineWhenGivenNoLimit)
{
    // 100,000 nodes in a star: a band matrix of 720 GB, more than any
    // machine here has, however the nodes are numbered.
    Travex t(star(100000));
    EXPECT_EQ(t.status, 203);
    EXPECT_EQ(tail(t.console.output), out_of_memory);
}

// Six free equations and six diagonals take 288 bytes.
TEST(MemoryGuard, LimitIsTheSizeOfTheBandMatrix)
{
    const std::string data =
        data_file({sec}, {clamped, {4, 0, -10}, {8, 0}, {12, 0, 0, 0, 0, 1, 1, 1}}, {{1, 2}, {2, 3}, {3, 4}}, false);
    RunOptions options;
    options.memory_limit = 288;
    EXPECT_EQ(Travex(data, options).status, status::ok);
    options.memory_limit = 287;
    EXPECT_EQ(Travex(data, options).status, 203);
}

}  // namespace
}  // namespace tvx::test
