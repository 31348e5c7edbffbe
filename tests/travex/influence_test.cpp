// Influence surfaces against closed forms and against direct solves. A
// simply supported beam with shear deformation, in three elements of unequal
// length: the influence lines of the bending moment and the shear at a
// section (the statics of the simple beam: the midspan moment is L/4 under
// the load at midspan, linear to the supports), of the reactions, and of the
// deflection at a point (bending and shear deflection of a simply supported
// beam under a point load, R. J. Roark, Formulas for Stress and Strain;
// S. P. Timoshenko & J. M. Gere, Mechanics of Materials). A skew grillage:
// every quantity of every load read from its surface is the quantity of
// that load solved directly, to rounding.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "case_tables.hpp"
#include "cases_check.hpp"
#include "results_check.hpp"
#include "deck_plan.hpp"
#include "grid.hpp"
#include "write.hpp"
#include "grillage_outputs.hpp"
#include "grillage_results.hpp"
#include "grillage_run.hpp"
#include "influence.hpp"
#include "model_text.hpp"
#include "span_solve.hpp"

namespace tvx::test {
namespace {

using Prepared = PreparedModel<GrillageBeam>;
using Surface = InfluenceSurface<GrillageBeam>;

// A deep section: the shear deflection is a tenth of the bending one on the beam below.
const ETYPE deep{0.3, 0.1, 0.04, 1.2, 3e7, 1.2e7};
const double EI = 3e7 * 0.1;
const double GA = 1.2e7 * 1.2 * 0.3;

// The beam: nodes at x = 0, 3, 4, 8, z and the twist held at both ends.
constexpr double L = 8;
const std::vector<double> beam_x{0, 3, 4, 8};

struct SimpleBeam {
    Prepared p{{deep}, {{0, 0, 0, 0, 0, 1, 1, 0}, {3, 0}, {4, 0}, {8, 0, 0, 0, 0, 1, 1, 0}}, {{1, 2}, {2, 3}, {3, 4}}};
    SimpleBeam() { solve(p.run); }
    Model<3>& md() { return p.run.model; }
};

// The downward deflection at c of a simply supported beam under a unit
// downward force at a: bending and shear.
double simple_deflection(double a, double c)
{
    if (a > c) return simple_deflection(L - a, L - c);
    const double bending = a * (L - c) * (2 * L * c - c * c - a * a) / (6 * L * EI);
    return bending + a * (L - c) / (L * GA);
}

struct BeamCase {
    const char* what;
    InfluenceSpec q;
    double (*line)(double x, double c);  // the value for Fz = -1 at x
    double c;                            // where the quantity is
};

// The bending moment sags (M < 0 with the report's sign) under a downward
// load; the shear is minus the resultant along z of the forces left of the
// section, a load at the section counting on the left.
const BeamCase beam_cases[] = {
    {"midspan moment, end of element 2", {InfluenceQuantity::moment, 0, 1, 2, 1.0},
     [](double x, double c) { return x <= c ? -x * (L - c) / L : -c * (L - x) / L; }, 4},
    {"midspan moment, start of element 3", {InfluenceQuantity::moment, 0, 1, 3, 0.0},
     [](double x, double c) { return x <= c ? -x * (L - c) / L : -c * (L - x) / L; }, 4},
    {"moment inside element 1", {InfluenceQuantity::moment, 0, 1, 1, 2.0},
     [](double x, double c) { return x <= c ? -x * (L - c) / L : -c * (L - x) / L; }, 2},
    {"moment inside element 3", {InfluenceQuantity::moment, 0, 1, 3, 2.5},
     [](double x, double c) { return x <= c ? -x * (L - c) / L : -c * (L - x) / L; }, 6.5},
    {"shear inside element 1", {InfluenceQuantity::shear, 0, 1, 1, 2.0},
     [](double x, double c) { return x <= c ? x / L : -(1 - x / L); }, 2},
    {"shear inside element 3", {InfluenceQuantity::shear, 0, 1, 3, 2.5},
     [](double x, double c) { return x <= c ? x / L : -(1 - x / L); }, 6.5},
    {"reaction z of node 1", {InfluenceQuantity::reaction, 1, 1, 0, 0}, [](double x, double) { return 1 - x / L; }, 0},
    {"reaction z of node 4", {InfluenceQuantity::reaction, 4, 1, 0, 0}, [](double x, double) { return x / L; }, 0},
    {"deflection of node 3, midspan", {InfluenceQuantity::z, 3, 1, 0, 0}, [](double x, double c) { return -simple_deflection(x, c); }, 4},
    {"deflection of node 2", {InfluenceQuantity::z, 2, 1, 0, 0}, [](double x, double c) { return -simple_deflection(x, c); }, 3},
};

TEST(InfluenceSurface, LinesOfASimplySupportedBeamAreTheClosedForms)
{
    SimpleBeam b;
    std::vector<InfluenceSpec> qs;
    for (const BeamCase& c : beam_cases) qs.push_back(c.q);
    const std::vector<Surface> surfaces = influence_surfaces<GrillageBeam>(b.md(), qs);
    ASSERT_EQ(surfaces.size(), qs.size());
    for (std::size_t k = 0; k < qs.size(); ++k) {
        const BeamCase& c = beam_cases[k];
        const Surface& s = surfaces[k];
        EXPECT_TRUE(s.converged);
        double scale = 0;
        for (int j = 0; j <= 80; ++j) scale = std::max(scale, std::fabs(c.line(L * j / 80, c.c)));
        const double tol = 1e-12 * scale;
        for (std::int32_t n = 1; n <= 4; ++n)
            EXPECT_NEAR(s.at_node(b.md(), n), c.line(beam_x[n - 1], c.c), tol) << c.what << ", node " << n;
        for (std::int32_t N = 1; N <= 3; ++N) {
            const double LE = b.md().PA[N].LE;
            std::vector<double> at{0, LE};
            for (int j = 1; j < 16; ++j) at.push_back(LE * j / 16);
            if (N == c.q.element) at.push_back(c.q.s);
            for (double sa : at) {
                const double x = beam_x[N - 1] + sa;
                EXPECT_NEAR(s.on_element(b.md(), N, sa), c.line(x, c.c), tol) << c.what << ", element " << N << " at s = " << sa;
            }
        }
    }
    // The midspan moment peaks at -L/4 under the load at midspan.
    EXPECT_NEAR(surfaces[0].at_node(b.md(), 3), -L / 4, 1e-12 * L);
    // The surfaces leave the model's results as they were.
    for (std::int32_t k = 1; k <= b.md().NEQ; ++k) EXPECT_EQ(b.md().U[k], 0.0);
}

// The deck of the worked example, four girders 24 long on supports at both
// ends and cross beams every 4: whatever the grillage shares between the
// girders, their moments at midspan add up, by equilibrium of the deck cut
// there, to the simple beam's midspan moment, -x/2 up to midspan, and the
// reactions of all supports to the load. At every node and along every
// element.
TEST(InfluenceSurface, GirdersOfAStraightDeckShareTheSimpleBeamsMoment)
{
    InProcessRun<GrillageBeam> run(read_file(std::filesystem::path(TVX_SOURCE_DIR) / "examples/travex/traffic_deck.dat"));
    ASSERT_EQ(run.status, 0) << run.console.output;
    Model<3>& md = run.result;
    std::vector<InfluenceSpec> qs;
    for (std::int32_t N : {3, 9, 15, 21}) qs.push_back({InfluenceQuantity::moment, 0, 1, N, 4.0});
    for (std::int32_t n = 1; n <= md.nn(); ++n)
        if (md.PN[n].W[1] > md.NA) qs.push_back({InfluenceQuantity::reaction, n, 1, 0, 0});
    ASSERT_EQ(qs.size(), 12u);
    const std::vector<Surface> surfaces = influence_surfaces<GrillageBeam>(md, qs);
    const auto check = [&](auto value, double x, const std::string& where) {
        double moment = 0, reaction = 0;
        for (std::size_t q = 0; q < 4; ++q) moment += value(surfaces[q]);
        for (std::size_t q = 4; q < qs.size(); ++q) reaction += value(surfaces[q]);
        EXPECT_NEAR(moment, x <= 12 ? -x / 2 : -(24 - x) / 2, 1e-12) << where;
        EXPECT_NEAR(reaction, 1, 1e-12) << where;
    };
    for (std::int32_t n = 1; n <= md.nn(); ++n)
        check([&](const Surface& s) { return s.at_node(md, n); }, md.PN[n].X, "node " + std::to_string(n));
    for (std::int32_t N = 1; N <= md.ne(); ++N)
        for (double f : {0.1, 0.5, 0.77}) {
            const double s = md.PA[N].LE * f;
            check([&](const Surface& x) { return x.on_element(md, N, s); }, md.PN[md.PA[N].IE].X + md.PA[N].CA * s,
                  "element " + std::to_string(N));
        }
}

// A skew grillage: three girders along x, spacing 2.5, over four bays of a
// span of 12, the support lines and the cross beams skew by 30 degrees. The
// girders' ends hold z, those of the first support line also rotx; every
// other element is written with its larger node first.
struct SkewDeck {
    static constexpr int girders = 3, bays = 4;
    static constexpr double span = 12, spacing = 2.5;
    static int node(int g, int j) { return g * (bays + 1) + j + 1; }
    static std::vector<Nd> nodes()
    {
        const double t = std::tan(30.0 * 3.141592653589793 / 180);
        std::vector<Nd> v;
        for (int g = 0; g < girders; ++g)
            for (int j = 0; j <= bays; ++j) {
                Nd d{span * j / bays + g * spacing * t, g * spacing};
                if (j == 0 || j == bays) d.wz = 1;
                if (j == 0) d.wx = 1;
                v.push_back(d);
            }
        return v;
    }
    static std::vector<El> elements()
    {
        std::vector<El> v;
        for (int g = 0; g < girders; ++g)
            for (int j = 0; j < bays; ++j) v.push_back({node(g, j), node(g, j + 1), 1});
        for (int g = 0; g + 1 < girders; ++g)
            for (int j = 0; j <= bays; ++j) v.push_back({node(g, j), node(g + 1, j), 2});
        for (std::size_t k = 1; k < v.size(); k += 2) std::swap(v[k].i, v[k].j);
        return v;
    }
    Prepared p{{deep, {0.2, 0.004, 0.006, 1.2, 3e7, 1.2e7}}, nodes(), elements()};
    SkewDeck() { solve(p.run); }
    Model<3>& md() { return p.run.model; }
};

// A quantity of a case solved directly: a displacement; a reaction, with
// the shares of its point loads that go into the support directly and the
// nodal loads that case_loads drops there (they go into it directly too);
// or a force at s of the general solution with the fixed-end state of the
// element's own loads.
double direct_value(Model<3>& md, const CaseState<3>& st, const InfluenceSpec& q, const std::vector<CaseNodal>& dropped = {})
{
    const CaseState<3> before = capture_state(md, "before");
    double v = 0;
    if (!at_node(q.what)) {
        apply_element_state(md, st, q.element);
        const SectionForces f = GrillageBeam::section_forces(md.PA[q.element], q.s);
        const SpanState x = point_and_patch_state<GrillageBeam>(md, st, q.element, q.s);
        v = q.what == InfluenceQuantity::moment ? f.M + x.M : q.what == InfluenceQuantity::shear ? f.T + x.T : f.Mt + x.Mt;
    } else if (q.what != InfluenceQuantity::reaction) {
        const int var = q.what == InfluenceQuantity::z ? 1 : q.what == InfluenceQuantity::rotx ? 2 : 3;
        v = st.U[md.PN[q.node].W[var]];
    } else {
        apply_state(md, st);
        for (const Reaction& r : reactions<GrillageBeam>(md))
            if (r.node == q.node && r.var == q.var) v = r.value;
        const std::int32_t w = md.PN[q.node].W[q.var];
        for (std::int32_t N = 1; N <= md.ne(); ++N) {
            const Arr1<std::int32_t, 6> WE = equation_map(md, md.PA[N]);
            for (const PointLoad& p : st.point[N]) {
                const std::array<double, 6> eq = GrillageBeam::point_load(md, N, p);
                for (int k = 1; k <= 6; ++k)
                    if (WE[k] == w) v = v - eq[static_cast<std::size_t>(k - 1)];
            }
        }
        for (const CaseNodal& l : dropped)
            if (l.node == q.node) v = v - (q.var == 1 ? l.Fz : q.var == 2 ? l.Cx : l.Cy);
    }
    apply_state(md, before);
    return v;
}

// The largest difference between values read and values solved directly,
// relative to the largest of these.
double worst_difference(const std::vector<double>& read, const std::vector<double>& direct)
{
    double scale = 0, worst = 0;
    for (double v : direct) scale = std::max(scale, std::fabs(v));
    for (std::size_t k = 0; k < read.size(); ++k) worst = std::max(worst, std::fabs(read[k] - direct[k]));
    return scale > 0 ? worst / scale : worst;
}

TEST(InfluenceSurface, EveryLoadOnASkewDeckGivesWhatItsDirectSolveGives)
{
    SkewDeck d;
    Model<3>& md = d.md();
    const auto at = [&](std::int32_t N, double f) { return md.PA[N].LE * f; };
    std::vector<LoadCase> loads;
    for (std::int32_t N = 1; N <= md.ne(); ++N) {
        LoadCase a, b;
        a.point.push_back({N, at(N, 0.3), -1, 0.4, {}});
        b.point.push_back({N, at(N, 0.8), -1, 0, {}});
        loads.push_back(a);
        loads.push_back(b);
    }
    LoadCase patch, free_node, held_z, held_both;
    patch.patch.push_back({6, at(6, 0.2), at(6, 0.9), -2, {}});
    free_node.nodal.push_back({SkewDeck::node(1, 2), -1, 0.3, -0.2, {}});
    held_z.nodal.push_back({SkewDeck::node(1, SkewDeck::bays), -1, 0.5, 0, {}});
    held_both.nodal.push_back({SkewDeck::node(0, 0), -1, 0.7, 0.2, {}});
    for (LoadCase* c : {&patch, &free_node, &held_z, &held_both}) loads.push_back(*c);
    std::vector<CaseState<3>> states;
    for (const LoadCase& c : loads) states.push_back(case_loads(md, c));
    CaseSolver<GrillageBeam>(md).solve(states, 0);

    const std::vector<InfluenceSpec> qs{
        {InfluenceQuantity::z, SkewDeck::node(1, 2), 1, 0, 0},
        {InfluenceQuantity::rotx, SkewDeck::node(1, 2), 2, 0, 0},
        {InfluenceQuantity::roty, SkewDeck::node(0, 1), 3, 0, 0},
        {InfluenceQuantity::reaction, SkewDeck::node(0, 0), 1, 0, 0},
        {InfluenceQuantity::reaction, SkewDeck::node(2, 0), 2, 0, 0},
        {InfluenceQuantity::reaction, SkewDeck::node(1, SkewDeck::bays), 1, 0, 0},
        {InfluenceQuantity::moment, 0, 1, 6, at(6, 0.37)},
        {InfluenceQuantity::shear, 0, 1, 6, at(6, 0.37)},
        {InfluenceQuantity::torque, 0, 1, 6, at(6, 0.37)},
        {InfluenceQuantity::moment, 0, 1, 15, at(15, 0.5)},
        {InfluenceQuantity::torque, 0, 1, 15, at(15, 0.5)},
        {InfluenceQuantity::shear, 0, 1, 14, 0},
        {InfluenceQuantity::moment, 0, 1, 1, at(1, 1)},
    };
    const std::vector<Surface> surfaces = influence_surfaces<GrillageBeam>(md, qs);
    for (std::size_t j = 0; j < qs.size(); ++j) {
        const Surface& s = surfaces[j];
        std::vector<double> direct, read;
        for (std::size_t c = 0; c < loads.size(); ++c) {
            const CaseState<3>& st = states[c];
            direct.push_back(direct_value(md, st, qs[j], loads[c].nodal));
            double v = 0;
            for (const CaseNodal& l : loads[c].nodal) v = v + s.nodal(md, l.node, l.Fz, l.Cx, l.Cy);
            for (std::int32_t N = 1; N <= md.ne(); ++N) {
                for (const PointLoad& p : st.point[N]) v = v + s.point(md, N, p);
                for (const PatchLoad& q : st.patch[N]) v = v + s.patch(md, N, q);
            }
            read.push_back(v);
        }
        EXPECT_LT(worst_difference(read, direct), 1e-12) << "quantity " << j;
    }
}

// A vehicle of two axles 1.5 apart, 150 in front and 50 behind, along the
// simple beam: the midspan moment is least, -150*L/4 - 50*(L/4 - 1.5/2) =
// -362.5, with the front axle at midspan; its largest value, 0, with the
// front axle on the first support and the rear one off the beam.
TEST(InfluenceSurface, WorstPositionsOfTwoAxlesOnASimpleBeam)
{
    SimpleBeam b;
    CaseFile cf;
    cf.vehicles.push_back({"asse doppio", {}, {{0, 0, -150, {}}, {-1.5, 0, -50, {}}}, false, 0, 0, {}, {}, 0});
    cf.lanes.push_back({"L1", {}, {{0, 0}, {L, 0}}, {}, 0.25, {}, false});
    const std::vector<Surface> surfaces = influence_surfaces<GrillageBeam>(b.md(), {{InfluenceQuantity::moment, 0, 1, 2, 1.0}});
    const auto worst = worst_positions<GrillageBeam>(b.md(), cf, deck_plan(b.md()), surfaces);
    ASSERT_EQ(worst.size(), 1u);
    ASSERT_EQ(worst[0].size(), 1u);
    const WorstPositions& w = worst[0][0];
    EXPECT_EQ(w.positions, 33u);
    EXPECT_NEAR(w.min.value, -362.5, 1e-10);
    EXPECT_FALSE(w.min.back);
    EXPECT_EQ(w.min.index, 16u);
    EXPECT_EQ(w.min.x, 4.0);
    EXPECT_EQ(w.min.along, 4.0);
    EXPECT_NEAR(w.max.value, 0, 1e-12);
    EXPECT_FALSE(w.max.back);
    EXPECT_EQ(w.max.index, 0u);
}

// A skew deck from the generator, its mesh orthogonal to the girders (so
// with triangles and irregular quadrilaterals at the skew ends): a tandem
// with its lane load on a lane between two girders, both ways, and on
// another along a girder (its wheels on the girder), one way. At every
// position every quantity read from its surface is the quantity of the
// vehicle's loads, put on the grillage by add_wheel, solved directly.
TEST(InfluenceSurface, EveryPositionOfAVehicleOnAGeneratedSkewDeckGivesItsDirectSolve)
{
    gen::Deck deck;
    deck.span = 12;
    deck.girders = 4;
    deck.spacing = 2.2;
    deck.bays = 6;
    deck.skew = 30;
    deck.mesh = gen::Mesh::orthogonal;
    deck.girder = {0.6, 0.08, 0.01, 5.0 / 6.0, 3.5e7, 1.45e7, 0};
    deck.cross_beam = {0.2, 0.003, 0.002, 5.0 / 6.0, 3.5e7, 1.45e7, 0};
    gen::Grid grid = gen::deck_grid(deck);
    gen::number_nodes(grid);
    InProcessRun<GrillageBeam> run(gen::data_text(grid, "impalcato obliquo"));
    ASSERT_EQ(run.status, 0) << run.console.output;
    Model<3>& md = run.result;
    const DeckPlan plan = deck_plan(md);

    CaseFile cf;
    cf.vehicles.push_back({"tandem", {}, {{0, 0, -150, {}}, {0, 2, -150, {}}, {1.2, 0, -150, {}}, {1.2, 2, -150, {}}}, true, -9, 3, {}, {}, 0});
    const double t = std::tan(30.0 * 3.141592653589793 / 180);
    cf.lanes.push_back({"L1", {}, {{1.0 + 1.5 * t, 1.5}, {11.0 + 1.5 * t, 1.5}}, {}, 0.5, {}, true});
    cf.lanes.push_back({"L2", {}, {{3.0 + 4.4 * t, 4.4}, {9.0 + 4.4 * t, 4.4}}, {}, 0.75, {}, false});

    std::vector<InfluenceSpec> qs{
        {InfluenceQuantity::z, md.PA[10].IE, 1, 0, 0},
        {InfluenceQuantity::rotx, md.PA[10].JE, 2, 0, 0},
        {InfluenceQuantity::roty, md.PA[17].IE, 3, 0, 0},
    };
    for (const Reaction& r : reactions<GrillageBeam>(md))
        if (qs.size() < 5) qs.push_back({InfluenceQuantity::reaction, r.node, r.var, 0, 0});
    for (std::int32_t N : {7, 12, 20})
        for (InfluenceQuantity w : {InfluenceQuantity::moment, InfluenceQuantity::shear, InfluenceQuantity::torque})
            qs.push_back({w, 0, 1, N, md.PA[N].LE * 0.43});
    const std::vector<Surface> surfaces = influence_surfaces<GrillageBeam>(md, qs);

    for (const Lane& lane : cf.lanes)
        for (const bool back : {false, true}) {
            if (back && !lane.both_directions) continue;
            const Vehicle& v = cf.vehicles[0];
            std::vector<CaseState<3>> states;
            for (const LanePosition& p : lane_run(lane, md, back)) {
                CaseState<3> st = empty_case(md, "posizione");
                for (const Wheel& w : v.wheels) add_wheel(md, plan, wheel_point(w, p, back), w.Fz, st);
                for (const StripPiece& piece : vehicle_lane_load(v, lane, md)) add_wheel(md, plan, piece.at, piece.force, st);
                states.push_back(std::move(st));
            }
            CaseSolver<GrillageBeam>(md).solve(states, 0);
            const auto read = position_values(md, plan, surfaces, v, lane, back);
            for (std::size_t q = 0; q < qs.size(); ++q) {
                std::vector<double> direct;
                for (const CaseState<3>& st : states) direct.push_back(direct_value(md, st, qs[q]));
                EXPECT_LT(worst_difference(read[q], direct), 1e-12) << lane.name << (back ? " back" : "") << ", quantity " << q;
            }
        }
    // The worst positions are extremes of those values.
    const auto worst = worst_positions<GrillageBeam>(md, cf, plan, surfaces);
    for (std::size_t q = 0; q < qs.size(); ++q)
        for (const WorstPositions& w : worst[q]) {
            const auto values = position_values(md, plan, surfaces, cf.vehicles[0], cf.lanes[w.lane], w.max.back);
            EXPECT_EQ(values[q][w.max.index], w.max.value);
            EXPECT_LE(w.min.value, w.max.value);
            for (const bool back : {false, true})
                if (!back || cf.lanes[w.lane].both_directions) {
                    const auto all = position_values(md, plan, surfaces, cf.vehicles[0], cf.lanes[w.lane], back);
                    for (double v : all[q]) {
                        EXPECT_LE(v, w.max.value);
                        EXPECT_GE(v, w.min.value);
                    }
                }
        }
}

// The same beam and vehicle in a whole run with a case file: NAME.cas.out
// gives the worst positions of the midspan moment and of the reaction at the
// first support, NAME.json the surfaces. The reaction is largest, 150*(1 -
// 1.5/8) + 50 = 171.875, when the rear axle reaches the support (which takes
// it directly), and least, 50*1.5/8 = 9.375, with the front axle on the
// far support.
TEST(InfluenceSurface, WholeRunWritesTheWorstPositionsAndTheSurfaces)
{
    const std::string data = data_file({deep}, {{0, 0, 0, 0, 0, 1, 1, 0}, {3, 0}, {4, 0}, {8, 0, 0, 0, 0, 1, 1, 0}}, {{1, 2}, {2, 3}, {3, 4}}, false);
    const std::string toml = R"([[vehicle]]
name = "asse doppio"
wheels = [ { dx = 0.0, dy = 0.0, Fz = -150.0 }, { dx = -1.5, dy = 0.0, Fz = -50.0 } ]

[[lane]]
name = "L1"
path = [ [0.0, 0.0], [8.0, 0.0] ]
step = 0.25

[[influence]]
name = "M mezzeria"
quantity = "moment"
element = 2
s = 1.0

[[influence]]
name = "R1"
quantity = "reaction"
node = 1
variable = "z"
)";
    CasesInProcessRun<GrillageBeam> run(data, toml, {.json = true, .svg = true, .program = "travex", .version = "0"});
    ASSERT_EQ(run.status, 0) << run.console.output;
    const std::string& cas = run.report();
    const std::string expected =
        ">>>.......................................>>>>>>>>> SUPERFICI DI INFLUENZA\r\n"
        "\r\n"
        "* SUPERFICIE DI INFLUENZA / M mezzeria\r\n"
        "  grandezza: momento flettente dell'elemento 2 a s = 1.000\r\n"
        "\r\n"
        "* POSIZIONI PIU' SFAVOREVOLI / max e min, valore, x e y del punto di riferimento, veicolo, corsia e posizione\r\n"
        " max          0.000       0.000       0.000   asse doppio, L1, 0.000\r\n"
        " min       -362.500       4.000       0.000   asse doppio, L1, 4.000\r\n"
        "\r\n"
        "* SUPERFICIE DI INFLUENZA / R1\r\n"
        "  grandezza: reazione vincolare z del nodo 1\r\n"
        "\r\n"
        "* POSIZIONI PIU' SFAVOREVOLI / max e min, valore, x e y del punto di riferimento, veicolo, corsia e posizione\r\n"
        " max        171.875       1.500       0.000   asse doppio, L1, 1.500\r\n"
        " min          9.375       8.000       0.000   asse doppio, L1, 8.000\r\n"
        "\r\n"
        "\f\r\n";
    ASSERT_GE(cas.size(), expected.size());
    EXPECT_EQ(cas.substr(cas.size() - expected.size()), expected);

    const nlohmann::json doc = nlohmann::json::parse(run.files.files.at("case.json"));
    const nlohmann::json& m = doc.at("influence").at(0);
    EXPECT_EQ(m.at("name"), "M mezzeria");
    EXPECT_EQ(m.at("quantity"), "moment");
    for (std::size_t n = 0; n < 4; ++n)
        EXPECT_NEAR(m.at("nodes").at(n).at("value").get<double>(), beam_cases[0].line(beam_x[n], 4), 1e-12) << "node " << n + 1;
    // Element 2 runs from x = 3 to the section at its end, x = 4.
    for (const nlohmann::json& st : m.at("elements").at(1).at("stations"))
        EXPECT_NEAR(st.at("value").get<double>(), -(3 + st.at("s").get<double>()) / 2, 1e-12);
    const nlohmann::json& worst = m.at("worst").at(0);
    EXPECT_EQ(worst.at("positions"), 33);
    EXPECT_NEAR(worst.at("min").at("value").get<double>(), -362.5, 1e-10);
    EXPECT_EQ(worst.at("min").at("wheels").size(), 2u);
    EXPECT_EQ(worst.at("min").at("wheels").at(1).at("x"), 2.5);
    EXPECT_EQ(doc.at("influence").at(1).at("variable"), "z");
    EXPECT_NE(run.files.files.at("case.svg").find("Superficie di influenza R1: reazione vincolare z del nodo 1 per Fz = -1"),
              std::string::npos);
}

}  // namespace
}  // namespace tvx::test
