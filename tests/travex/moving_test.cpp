// Moving loads in whole runs of travex: a two-axle vehicle and a convoy on a
// simple beam against Barre's rule, the envelopes of a vehicle run both ways
// across a small deck against the same positions written as load cases, one
// by one, and every lane loaded at once against each lane alone and against
// the arrangement it names, written as a load case.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>

#include "cases_check.hpp"
#include "grillage_results.hpp"
#include "grillage_outputs.hpp"
#include "grillage_run.hpp"

namespace tvx::test {
namespace {

const ETYPE sec{0.3, 0.02, 0.04, 1.2, 3e7, 1.2e7};

// A beam 10 long on fork supports at its ends, in four elements.
std::string simple_beam()
{
    return data_file({sec}, {{0, 0, 0, 0, 0, 1, 1, 0}, {2.5, 0}, {5, 0}, {7.5, 0}, {10, 0, 0, 0, 0, 1, 1, 0}},
                     {{1, 2}, {2, 3}, {3, 4}, {4, 5}}, false);
}

// The largest bending moment anywhere along the elements over the positions
// of a moving load, by magnitude: where, and which position gives it.
struct Largest {
    double value = 0;
    std::size_t at = 0;
    std::int32_t element = 0;
    double s = 0;
    Extreme governs;
};
Largest largest_moment(const Model<3>& md, CaseTables<GrillageBeam>& t, const MovingTables<3>& mt)
{
    Largest best;
    for (std::int32_t N = 1; N <= md.ne(); ++N) {
        const auto er = t.element_rows(N);
        MovingTables<3>::Storage storage;
        const SpanBounds b = mt.span_bounds(mt.prepare(er.rows, storage), t.layout, er.samples);
        for (const SpanExtreme* x : {&b.max, &b.min})
            if (std::fabs(x->peak.value) > std::fabs(best.value)) best = {x->peak.value, x->extreme.combination, N, x->peak.s, x->extreme};
    }
    return best;
}

// The simple beam crossed by axles of 150 and 100 1.2 apart. The absolute
// largest moment stands under the heavier axle, the nearer to the
// resultant, when midspan halves the distance between them: the resultant
// 250 lies 0.48 behind it, so the axle stands at 5.24 and the moment there
// is 250 (5 - 0.24)^2 / 10. Beside it the shear jumps under the axle, from
// -(131 - 100) on the side of end i to the far reaction 119 on the side of
// end j.
TEST(MovingLoads, TwoAxlesOnASimpleBeamGiveBarresLargestMoment)
{
    const std::string toml = R"([[vehicle]]
name = "V"
wheels = [ { dx = 0.0, Fz = -150.0 }, { dx = -1.2, Fz = -100.0 } ]
[[lane]]
name = "L"
path = [ [0.0, 0.0], [10.0, 0.0] ]
step = 0.02
[[moving]]
name = "M"
vehicles = ["V"]
lanes = ["L"]
)";
    with_case_tables<GrillageBeam>(simple_beam(), toml, [](Model<3>& md, CaseTables<GrillageBeam>& t) {
        const MovingTables<3> mt = t.moving_tables(t.file.movings[0]);
        EXPECT_EQ(mt.rows.size(), 501U);
        EXPECT_EQ(mt.off, 60U);  // the rear axle behind the start
        const Largest best = largest_moment(md, t, mt);
        const double M = 250 * (5 - 0.24) * (5 - 0.24) / 10;
        EXPECT_NEAR(std::fabs(best.value), M, 1e-9 * M);
        EXPECT_NEAR(mt.at[best.at].along, 5.24, 1e-12);
        EXPECT_EQ(best.element, 3);
        EXPECT_NEAR(best.s, 0.24, 1e-12);
        EXPECT_EQ(mt.position_text(best.at), "V, L, 5.240");
        const std::vector<double> f = t.span_forces_of(best.element, mt, best.governs, best.s);
        EXPECT_NEAR(f[ElementLayout::shear_i], -31.0, 1e-9 * 250);
        EXPECT_NEAR(f[ElementLayout::shear_j], 119.0, 1e-9 * 250);
    });
}

// A convoy of two single axles of 100, 3 clear (so 3 apart), on the simple
// beam: the resultant lies midway, so the leading axle stands at 5 + 3/4
// and the moment under it is 200 (5 - 0.75)^2 / 10. A convoy's wheels
// follow its first vehicle, each vehicle's first wheel (largest dx) gap
// behind the last (smallest dx) of the one in front: an axle, a vehicle of
// two wheels 1.2 apart and the axle again, 5 clear.
TEST(MovingLoads, AConvoyOfTwoAxlesGivesBarresLargestMoment)
{
    const std::string toml = R"([[vehicle]]
name = "asse"
wheels = [ { Fz = -100.0 } ]
[[vehicle]]
name = "tandem"
wheels = [ { dx = 0.0, dy = 1.0, Fz = -10.0 }, { dx = 1.2, Fz = -10.0 } ]
[[vehicle]]
name = "due assi"
convoy = { vehicles = ["asse", "asse"], gap = 3.0 }
[[vehicle]]
name = "misto"
convoy = { vehicles = ["asse", "tandem", "asse"], gap = 5 }
[[lane]]
name = "L"
path = [ [0.0, 0.0], [10.0, 0.0] ]
step = 0.05
[[moving]]
name = "M"
vehicles = ["due assi"]
lanes = ["L"]
)";
    with_case_tables<GrillageBeam>(simple_beam(), toml, [](Model<3>& md, CaseTables<GrillageBeam>& t) {
        std::vector<std::array<double, 3>> wheels;
        for (const Wheel& w : t.file.vehicles[3].wheels) wheels.push_back({w.dx, w.dy, w.Fz});
        const std::vector<std::array<double, 3>> expected{{0, 0, -100}, {-6.2, 1, -10}, {-5, 0, -10}, {-11.2, 0, -100}};
        EXPECT_EQ(wheels, expected);
        const MovingTables<3> mt = t.moving_tables(t.file.movings[0]);
        const Largest best = largest_moment(md, t, mt);
        const double M = 200 * (5 - 0.75) * (5 - 0.75) / 10;
        EXPECT_NEAR(std::fabs(best.value), M, 1e-9 * M);
        // Either axle may stand there: the leading one at 5.75 on element 3,
        // or the trailing one at 4.25 on element 2 with the leading at 7.25.
        EXPECT_TRUE(best.element == 2 || best.element == 3) << best.element;
        EXPECT_NEAR(mt.at[best.at].along, best.element == 3 ? 5.75 : 7.25, 1e-12);
    });
}

// A deck of 2 x 2 cells 4 x 3, girders along x (y = 0, 3, 6) written from
// the lower node, cross beams along y written from the upper node; nodes
// at x = 0 and x = 8 on supports.
std::string small_deck()
{
    std::vector<Nd> nodes;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            nodes.push_back(c == 1 ? Nd{4.0 * c, 3.0 * r} : Nd{4.0 * c, 3.0 * r, 0, 0, 0, 1, 0, 0});
    std::vector<El> elems;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c) elems.push_back({(3 * r) + c + 1, (3 * r) + c + 2});
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 2; ++r) elems.push_back({(3 * r) + c + 4, (3 * r) + c + 1});
    return data_file({sec}, nodes, elems, false);
}

// The load of a wheel F at (x, y) of the small deck as entries of a case,
// worked out by hand: on a girder or a cross beam a point load at its
// distance from the node written first; in a cell the bilinear shares, a
// share at a supported node a point load at that end of a girder.
struct Entries {
    std::string nodal, point;
};
void wheel_entries(double x, double y, double F, Entries& e)
{
    if (x < 0 || x > 8 || y < 0 || y > 6) return;
    const auto point = [&](int element, double a, double f) {
        std::ostringstream s;
        s.precision(17);
        s << "{ element = " << element << ", a = " << a << ", Fz = " << f << " }, ";
        e.point += s.str();
    };
    const int c = std::min(1, static_cast<int>(x / 4));
    const int r = std::min(1, static_cast<int>(y / 3));
    if (std::fmod(y, 3.0) == 0) return point((2 * static_cast<int>(y / 3)) + c + 1, x - (4 * c), F);
    if (std::fmod(x, 4.0) == 0) return point(7 + (2 * static_cast<int>(x / 4)) + r, (3.0 * (r + 1)) - y, F);
    const double xi = (x - (4 * c)) / 4;
    const double eta = (y - (3 * r)) / 3;
    const int n1 = (3 * r) + c + 1;
    const std::pair<int, double> shares[] = {
        {n1, (1 - xi) * (1 - eta)}, {n1 + 1, xi * (1 - eta)}, {n1 + 4, xi * eta}, {n1 + 3, (1 - xi) * eta}};
    for (const auto& [n, w] : shares) {
        const int col = (n - 1) % 3;
        if (col == 1) {
            std::ostringstream s;
            s.precision(17);
            s << "{ node = " << n << ", Fz = " << (w * F) << " }, ";
            e.nodal += s.str();
        } else {
            const int row = (n - 1) / 3;
            point((2 * row) + (col == 0 ? 1 : 2), col == 0 ? 0.0 : 4.0, w * F);
        }
    }
}

// The envelopes of a vehicle run both ways along y = 1 in steps of 2 are
// those over its ten positions solved as cases, each factored in a
// combination; every position's reactions balance the wheels on the deck.
TEST(MovingLoads, EnvelopesAreThoseOfThePositionsSolvedOneByOne)
{
    const double step = 2.0;
    std::string toml = R"([[vehicle]]
name = "V"
wheels = [ { dx = 0.0, dy = 0.0, Fz = -100.0 }, { dx = -2.0, dy = 2.0, Fz = -60.0 }, { dx = 1.0, dy = 1.5, Fz = -40.0 } ]
[[lane]]
name = "L"
path = [ [0.0, 1.0], [8.0, 1.0] ]
step = 2.0
both_directions = true
[[moving]]
name = "M"
vehicles = ["V"]
lanes = ["L"]
factor = 1.35
)";
    std::vector<double> on_deck;
    std::string names;
    int k = 0;
    for (const int sense : {1, -1})
        for (int j = 0; j <= 4; ++j) {
            const double x = sense == 1 ? step * j : 8 - (step * j);
            Entries e;
            double total = 0;
            for (const auto& [dx, dy, F] : {std::tuple{0.0, 0.0, -100.0}, std::tuple{-2.0, 2.0, -60.0}, std::tuple{1.0, 1.5, -40.0}}) {
                const double wx = x + (sense * dx);
                const double wy = 1.0 + dy;
                wheel_entries(wx, wy, F, e);
                if (wx >= 0 && wx <= 8) total += F;
            }
            on_deck.push_back(total);
            const std::string name = std::string("P") + std::to_string(++k);
            toml += "[[case]]\nname = \"" + name + "\"\nnodal = [ " + e.nodal + "]\npoint = [ " + e.point + "]\n";
            toml += "[[combination]]\nname = \"C" + name + "\"\nfactors = { " + name + " = 1.35 }\n";
            names += (names.empty() ? "\"C" : ", \"C") + name + "\"";
        }
    toml += "[[envelope]]\nname = \"E\"\ncombinations = [" + names + "]\n";
    with_case_tables<GrillageBeam>(small_deck(), toml, [&](Model<3>& md, CaseTables<GrillageBeam>& t) {
        const MovingTables<3> mt = t.moving_tables(t.file.movings[0]);
        const EnvelopeTables<3> et = t.envelope_tables(t.file.envelopes[0]);
        ASSERT_EQ(mt.rows.size(), 10U);
        EXPECT_EQ(mt.off, 4U);
        const auto same = [&](const Rows& rows, std::size_t from, std::size_t to, const char* what) {
            MovingTables<3>::Storage ms;
            Rows es;
            const auto& mr = mt.prepare(rows, ms);
            const Rows& er = et.prepare(rows, es);
            for (std::size_t q = from; q < to; ++q) {
                const Bounds a = mt.bounds(mr, q, from, to);
                const Bounds b = et.bounds(er, q, from, to);
                // Positions that tie to rounding may govern in either: the
                // concomitant values are those of the position that governs.
                for (const auto& [x, y] : {std::pair{&a.max, &b.max}, std::pair{&a.min, &b.min}}) {
                    const double scale = 1e-10 * (1 + std::fabs(y->value));
                    EXPECT_NEAR(x->value, y->value, scale) << what << " " << q;
                    for (std::size_t i = from; i < to; ++i)
                        EXPECT_NEAR(x->with[i], er[x->combination][i], 1e-10 * (1 + std::fabs(x->with[i]))) << what << " " << q;
                }
            }
        };
        for (std::int32_t n = 1; n <= md.nn(); ++n) same(t.node_rows(n), 0, 3, "node");
        const ElementLayout& L = t.layout;
        for (std::int32_t N = 1; N <= md.ne(); ++N) {
            const auto er = t.element_rows(N);
            same(er.rows, L.end(0), L.sample(0), "element");
            MovingTables<3>::Storage ms;
            Rows es;
            const SpanBounds a = mt.span_bounds(mt.prepare(er.rows, ms), L, er.samples);
            const SpanBounds b = et.span_bounds(et.prepare(er.rows, es), L, er.samples);
            EXPECT_NEAR(a.max.peak.value, b.max.peak.value, 1e-10 * (1 + std::fabs(b.max.peak.value))) << N;
            EXPECT_NEAR(a.min.peak.value, b.min.peak.value, 1e-10 * (1 + std::fabs(b.min.peak.value))) << N;
            // The forces beside them, of the same position solved both ways.
            for (const auto& [x, y] : {std::pair{&a.max, &b.max}, std::pair{&a.min, &b.min}}) {
                if (x->extreme.combination != y->extreme.combination) continue;
                const std::vector<double> fx = t.span_forces_of(N, mt, x->extreme, x->peak.s);
                const std::vector<double> fy = t.span_forces_of(N, et, y->extreme, y->peak.s);
                for (std::size_t i = 0; i < fy.size(); ++i) EXPECT_NEAR(fx[i], fy[i], 1e-10 * (1 + std::fabs(fy[i]))) << N << " " << i;
            }
        }
        for (std::size_t r = 0; r < t.supports.size(); ++r) same(t.support_rows(r), 0, 3, "support");
        for (std::size_t p = 0; p < mt.rows.size(); ++p) {
            double R = 0;
            for (std::size_t r = 0; r < t.supports.size(); ++r) R += t.support_rows(r)[mt.rows[p]][0];
            EXPECT_NEAR(R + on_deck[p], 0.0, 1e-9) << p;
        }
    });
}

// A lane load alone on the small deck, its strip's edge inside a cell: at
// a step finer than the default (a tenth of the shortest element, 0.3)
// there are more positions but the same pieces, so the same loads and
// reactions to the bit; the shares of many pieces at a support are one
// point load per element end, and the reactions carry the whole load.
TEST(MovingLoads, ALaneLoadIsTheSameLoadsAtAnyStepFinerThanTheDefault)
{
    std::vector<std::vector<double>> reactions;
    std::size_t loads = 0;
    for (const double step : {0.3, 0.1, 0.01}) {
        const std::string toml = "[[vehicle]]\nname = \"q\"\nlane_load = { q = -9.0, width = 2.0 }\n[[lane]]\nname = \"L\"\n"
                                 "path = [ [0.0, 2.2], [8.0, 2.2] ]\nstep = " + std::to_string(step) +
                                 "\n[[moving]]\nname = \"M\"\nvehicles = [\"q\"]\nlanes = [\"L\"]\n";
        with_case_tables<GrillageBeam>(small_deck(), toml, [&](Model<3>& md, CaseTables<GrillageBeam>& t) {
            ASSERT_EQ(t.positions.size(), static_cast<std::size_t>(std::lround(8 / step)) + 1);
            const CaseState<3>& st = t.positions.back();
            std::size_t count = 0;
            for (std::int32_t N = 1; N <= md.ne(); ++N) {
                for (std::size_t i = 0; i < st.point[N].size(); ++i)
                    for (std::size_t j = 0; j < i; ++j) EXPECT_NE(st.point[N][i].s, st.point[N][j].s) << N;
                count += st.point[N].size();
            }
            EXPECT_LE(count, static_cast<std::size_t>(2 * md.ne()));
            if (reactions.empty()) loads = count;
            EXPECT_EQ(count, loads) << step;
            const MovingTables<3> mt = t.moving_tables(t.file.movings[0]);
            std::vector<double> R;
            double total = 0;
            for (std::size_t r = 0; r < t.supports.size(); ++r) {
                R.push_back(t.support_rows(r)[mt.rows.back()][0]);
                total += R.back();
            }
            EXPECT_NEAR(total, 9.0 * 2.0 * 8.0, 1e-9);
            if (!reactions.empty()) {
                EXPECT_EQ(R, reactions.front()) << step;
            }
            reactions.push_back(R);
        });
    }
}


// The arrangement of a span extreme, in every kind of table (a rule
// envelope, an envelope over combinations, a moving load adding a rule
// envelope, two lanes loaded at once adding it and a case), gives back the extreme's own sample and, at the ends, the end
// forces of its rows: the forces beside a span extreme are those of the
// arrangement that governs it.
TEST(MovingLoads, SpanExtremesTakeTheForcesOfTheArrangementThatGovernsThem)
{
    const std::string toml = R"([[case]]
name = "G"
span = [ { element = 1, pne = -3.0, mte = 0.5 }, { element = 4, pne = -2.0 }, { element = 8, pne = -1.0 } ]
[[case]]
name = "Q"
point = [ { element = 2, a = 1.5, Fz = -40.0, Mt = 4.0 }, { element = 5, a = 2.5, Fz = 25.0 } ]
[[combination]]
name = "C1"
factors = { G = 1.35, Q = 1.5 }
[[combination]]
name = "C2"
factors = { G = 1.0, Q = -1.5 }
[[envelope]]
name = "PERM"
permanent = { G = [1.0, 1.35] }
variable = { Q = 1.5 }
[[envelope]]
name = "COMB"
combinations = ["C1", "C2"]
[[vehicle]]
name = "V"
wheels = [ { dx = 0.0, dy = 0.0, Fz = -100.0 }, { dx = -2.0, dy = 0.5, Fz = -60.0 } ]
[[lane]]
name = "L"
path = [ [0.0, 1.0], [8.0, 1.0] ]
step = 0.5
[[lane]]
name = "L2"
path = [ [0.0, 4.0], [8.0, 4.0] ]
step = 1.0
both_directions = true
[[moving]]
name = "M"
vehicles = ["V"]
lanes = ["L"]
factor = 1.35
add = ["PERM"]
[[moving]]
name = "M2"
vehicles = ["V"]
lanes = ["L", "L2"]
per_lane = [ { lane = "L2", factor = 0.8 } ]
simultaneous = true
factor = 1.35
add = ["PERM", "G"]
)";
    with_case_tables<GrillageBeam>(small_deck(), toml, [&](Model<3>& md, CaseTables<GrillageBeam>& t) {
        const ElementLayout& L = t.layout;
        int at_samples = 0;
        const auto check = [&](std::int32_t N, const auto& table, const auto& er, const SpanBounds& sb) {
            const std::size_t width = er.rows.front().size();
            for (const SpanExtreme* x : {&sb.max, &sb.min}) {
                const std::vector<double> v = table.arrangement_values(x->extreme, er.rows, width);
                if (x->peak.s == er.samples.s[x->peak.sample]) {
                    EXPECT_EQ(v[L.sample(x->peak.sample)], x->peak.value) << N;
                    ++at_samples;
                }
                const std::vector<double> i = t.span_forces_of(N, table, x->extreme, 0.0);
                const std::vector<double> j = t.span_forces_of(N, table, x->extreme, md.PA[N].LE);
                EXPECT_EQ(i[ElementLayout::shear_i], v[L.end(0)]) << N;
                EXPECT_EQ(i[ElementLayout::shear_j], v[L.end(0)]) << N;
                EXPECT_EQ(i[ElementLayout::torque_i], v[L.end(2)]) << N;
                EXPECT_EQ(j[ElementLayout::shear_i], v[L.end(1)]) << N;
                EXPECT_EQ(j[ElementLayout::torque_j], v[L.end(3)]) << N;
            }
        };
        const EnvelopeTables<3> rule = t.envelope_tables(t.file.envelopes[0]);
        const EnvelopeTables<3> over = t.envelope_tables(t.file.envelopes[1]);
        const MovingTables<3> mt = t.moving_tables(t.file.movings[0]);
        const MovingTables<3> lanes = t.moving_tables(t.file.movings[1]);
        for (std::int32_t N = 1; N <= md.ne(); ++N) {
            const auto er = t.element_rows(N);
            Rows rs, os;
            MovingTables<3>::Storage ms, ls;
            check(N, rule, er, rule.span_bounds(rule.prepare(er.rows, rs), L, er.samples));
            check(N, over, er, over.span_bounds(over.prepare(er.rows, os), L, er.samples));
            check(N, mt, er, mt.span_bounds(mt.prepare(er.rows, ms), L, er.samples));
            check(N, lanes, er, lanes.span_bounds(lanes.prepare(er.rows, ls), L, er.samples));
        }
        EXPECT_GT(at_samples, 10);
    });
}

// A vehicle of three wheels, some standing off the deck at the ends.
const char* const three_wheels = R"([[vehicle]]
name = "V"
wheels = [ { dx = 0.0, dy = 0.0, Fz = -100.0 }, { dx = -2.0, dy = 2.0, Fz = -60.0 }, { dx = 1.0, dy = 1.5, Fz = -40.0 } ]
)";
const std::array<std::array<double, 3>, 3> three_wheel_loads{{{0.0, 0.0, -100.0}, {-2.0, 2.0, -60.0}, {1.0, 1.5, -40.0}}};

// The small deck is symmetric about y = 3: with the vehicle on the edge
// girders' lanes, each side by side with the other, every quantity's
// extremes with both lanes loaded at once are the sums of each lane's
// alone, the concomitant values too; on the middle girder the two lanes
// give the same, so both give twice one. Loaded only where adverse, the
// extremes are the sums of the lanes that make them worse.
TEST(MovingLoads, TwoLanesLoadedAtOnceGiveTheSumOfEachAlone)
{
    const std::string toml = std::string(three_wheels) + R"([[vehicle]]
name = "W"
wheels = [ { dx = 0.0, dy = 0.0, Fz = -100.0 }, { dx = -2.0, dy = -2.0, Fz = -60.0 }, { dx = 1.0, dy = -1.5, Fz = -40.0 } ]
[[lane]]
name = "A"
path = [ [0.0, 0.0], [8.0, 0.0] ]
step = 1.0
[[lane]]
name = "B"
path = [ [0.0, 6.0], [8.0, 6.0] ]
step = 1.0
[[moving]]
name = "A"
vehicles = ["V"]
lanes = ["A"]
[[moving]]
name = "B"
vehicles = ["W"]
lanes = ["B"]
[[moving]]
name = "AB"
vehicles = ["V"]
lanes = ["A", "B"]
per_lane = [ { lane = "B", vehicles = ["W"] } ]
simultaneous = true
[[moving]]
name = "AB dove sfavorevoli"
vehicles = ["V"]
lanes = ["A", "B"]
per_lane = [ { lane = "B", vehicles = ["W"] } ]
simultaneous = true
adverse_only = true
)";
    with_case_tables<GrillageBeam>(small_deck(), toml, [&](Model<3>& md, CaseTables<GrillageBeam>& t) {
        const MovingTables<3> a = t.moving_tables(t.file.movings[0]);
        const MovingTables<3> b = t.moving_tables(t.file.movings[1]);
        const MovingTables<3> ab = t.moving_tables(t.file.movings[2]);
        const MovingTables<3> adverse = t.moving_tables(t.file.movings[3]);
        ASSERT_EQ(ab.rows.size(), a.rows.size() + b.rows.size());
        int left_out = 0;
        const auto sums = [&](const Rows& rows, std::size_t from, std::size_t to, const char* what) {
            MovingTables<3>::Storage sa, sb, sab, sad;
            const auto& ra = a.prepare(rows, sa);
            const auto& rb = b.prepare(rows, sb);
            const auto& rab = ab.prepare(rows, sab);
            const auto& rad = adverse.prepare(rows, sad);
            for (std::size_t q = from; q < to; ++q) {
                const Bounds x = a.bounds(ra, q, from, to);
                const Bounds y = b.bounds(rb, q, from, to);
                const Bounds z = ab.bounds(rab, q, from, to);
                const Bounds w = adverse.bounds(rad, q, from, to);
                for (const auto& [xa, yb, zab, wad, sign] : {std::tuple{&x.max, &y.max, &z.max, &w.max, 1.0},
                                                            std::tuple{&x.min, &y.min, &z.min, &w.min, -1.0}}) {
                    EXPECT_NEAR(zab->value, xa->value + yb->value, 1e-12 * (1 + std::fabs(zab->value))) << what << " " << q;
                    for (std::size_t i = from; i < to; ++i)
                        EXPECT_NEAR(zab->with[i], xa->with[i] + yb->with[i], 1e-12 * (1 + std::fabs(zab->with[i]))) << what << " " << q;
                    EXPECT_EQ(ab.governs(*zab), a.governs(*xa) + " + " + b.governs(*yb)) << what << " " << q;
                    // Only where adverse: a lane whose best relieves the
                    // quantity (or leaves it) is left empty.
                    double value = 0;
                    std::string governs;
                    for (const auto& [one, table] : {std::pair{xa, &a}, std::pair{yb, &b}})
                        if (sign * one->value > 0) {
                            value = value + one->value;
                            governs += (governs.empty() ? "" : " + ") + table->governs(*one);
                        } else {
                            ++left_out;
                        }
                    EXPECT_NEAR(wad->value, value, 1e-12 * (1 + std::fabs(value))) << what << " " << q;
                    EXPECT_EQ(adverse.governs(*wad), governs.empty() ? "nessuna corsia" : governs) << what << " " << q;
                }
            }
            return std::pair{a.bounds(ra, from, from, to), ab.bounds(rab, from, from, to)};
        };
        for (std::int32_t n = 1; n <= md.nn(); ++n) {
            const auto [one, both] = sums(t.node_rows(n), 0, 3, "node");
            if (n == 5) {
                EXPECT_NEAR(both.min.value, 2 * one.min.value, 1e-12 * std::fabs(one.min.value));
                EXPECT_LT(one.min.value, 0.0);
            }
        }
        for (std::int32_t N = 1; N <= md.ne(); ++N) sums(t.element_rows(N).rows, t.layout.end(0), t.layout.sample(0), "element");
        for (std::size_t r = 0; r < t.supports.size(); ++r) sums(t.support_rows(r), 0, 1, "support");
        EXPECT_GT(left_out, 20);
    });
}

// Every lane loaded at once, with factors of their own and a case added:
// each extreme and its concomitant values are those of the arrangement it
// names (every lane's vehicle at its position), written by hand as one load
// case, factors on its wheels, and solved directly; the bending moment's
// extremes along a span are that arrangement's own peak.
TEST(MovingLoads, LanesLoadedAtOnceGiveTheDirectSolveOfTheArrangementTheyName)
{
    const std::string toml = std::string(three_wheels) + R"([[vehicle]]
name = "asse"
wheels = [ { dx = 0.0, dy = 0.0, Fz = -80.0 } ]
[[lane]]
name = "L1"
path = [ [0.0, 1.0], [8.0, 1.0] ]
step = 2.0
[[lane]]
name = "L2"
path = [ [0.0, 4.0], [8.0, 4.0] ]
step = 2.0
both_directions = true
[[case]]
name = "G"
nodal = [ { node = 5, Fz = -30.0 } ]
[[moving]]
name = "M"
vehicles = ["V"]
lanes = ["L1", "L2"]
factor = 1.35
simultaneous = true
per_lane = [ { lane = "L2", vehicles = ["V", "asse"], factor = 0.8 } ]
add = ["G"]
)";
    struct Found {
        std::vector<std::size_t> positions;
        std::vector<double> with;
        std::size_t from, to;
    };
    std::vector<Found> found;
    std::map<std::vector<std::size_t>, std::size_t> arrangements;
    std::vector<std::vector<double>> factors;
    std::vector<VehicleAt> at;
    with_case_tables<GrillageBeam>(small_deck(), toml, [&](Model<3>& md, CaseTables<GrillageBeam>& t) {
        const MovingTables<3> mt = t.moving_tables(t.file.movings[0]);
        ASSERT_EQ(mt.lanes.size(), 2U);
        EXPECT_EQ(mt.lanes[0].size(), 5U);
        EXPECT_EQ(mt.lanes[1].size(), 20U);
        at = mt.at;
        const auto keep = [&](const Rows& rows, std::size_t from, std::size_t to) {
            MovingTables<3>::Storage s;
            const auto& r = mt.prepare(rows, s);
            for (std::size_t q = from; q < to; ++q) {
                const Bounds b = mt.bounds(r, q, from, to);
                for (const Extreme* e : {&b.max, &b.min}) {
                    EXPECT_EQ(e->value, e->with[q]);
                    const std::vector<std::size_t> p = mt.positions(*e);
                    ASSERT_EQ(p.size(), 2U);
                    EXPECT_EQ(mt.lanes[0].end(), std::find(mt.lanes[0].begin(), mt.lanes[0].end(), p[1]));
                    if (arrangements.emplace(p, arrangements.size()).second) factors.push_back({e->taken[0].factor, e->taken[1].factor});
                    found.push_back({p, e->with, from, to});
                }
            }
        };
        for (std::int32_t n = 1; n <= md.nn(); ++n) keep(t.node_rows(n), 0, 3);
        for (std::int32_t N = 1; N <= md.ne(); ++N) {
            const auto er = t.element_rows(N);
            keep(er.rows, t.layout.end(0), t.layout.sample(0));
            MovingTables<3>::Storage s;
            const auto& r = mt.prepare(er.rows, s);
            const SpanBounds sb = mt.span_bounds(r, t.layout, er.samples);
            for (const auto& [x, sign] : {std::pair{&sb.max, 1.0}, std::pair{&sb.min, -1.0}}) {
                ASSERT_EQ(x->extreme.taken.size(), 2U);
                std::vector<double> line(er.samples.s.size());
                for (std::size_t j = 0; j < line.size(); ++j) {
                    double v = er.rows[1][t.layout.sample(j)];
                    for (const Taken& k : x->extreme.taken) v = v + k.factor * er.rows[mt.rows[k.k]][t.layout.sample(j)];
                    line[j] = v;
                }
                const SpanPeak peak = span_peak(er.samples.s, line, sign, er.samples.corner);
                EXPECT_NEAR(x->peak.value, peak.value, 1e-10 * (1 + std::fabs(peak.value))) << N;
                EXPECT_NEAR(x->peak.s, peak.s, 1e-10) << N;
            }
        }
        for (std::size_t r = 0; r < t.supports.size(); ++r) keep(t.support_rows(r), 0, 3);
    });
    EXPECT_GT(arrangements.size(), 5U);

    // Each arrangement found as a case: the wheels of both lanes' positions,
    // each wheel's load times its lane's factor, and G.
    std::vector<std::vector<std::size_t>> order(arrangements.size());
    for (const auto& [p, k] : arrangements) order[k] = p;
    std::string cases;
    for (std::size_t k = 0; k < order.size(); ++k) {
        const std::vector<std::size_t>& p = order[k];
        Entries e;
        for (std::size_t i = 0; i < 2; ++i) {
            const VehicleAt& v = at[p[i]];
            const double sense = v.back ? -1 : 1;
            if (v.vehicle == 0)
                for (const auto& [dx, dy, F] : three_wheel_loads) wheel_entries(v.x + (sense * dx), v.y + dy, factors[k][i] * F, e);
            else
                wheel_entries(v.x, v.y, factors[k][i] * -80.0, e);
        }
        cases += "[[case]]\nname = \"A" + std::to_string(k) + "\"\nnodal = [ " + e.nodal + "{ node = 5, Fz = -30.0 } ]\npoint = [ " +
                 e.point + "]\n";
    }
    with_case_tables<GrillageBeam>(small_deck(), toml + cases, [&](Model<3>& md, CaseTables<GrillageBeam>& t) {
        const auto row = [&](const Found& f, const Rows& rows) {
            const std::vector<double>& direct = rows[2 + arrangements.at(f.positions)];
            for (std::size_t i = f.from; i < f.to; ++i) EXPECT_NEAR(f.with[i], direct[i], 1e-10 * (1 + std::fabs(direct[i]))) << i;
        };
        std::size_t k = 0;
        for (std::int32_t n = 1; n <= md.nn(); ++n) {
            const Rows rows = t.node_rows(n);
            for (int q = 0; q < 6; ++q) row(found[k++], rows);
        }
        for (std::int32_t N = 1; N <= md.ne(); ++N) {
            const Rows rows = t.element_rows(N).rows;
            for (std::size_t q = 0; q < 2 * (t.layout.sample(0) - t.layout.end(0)); ++q) row(found[k++], rows);
        }
        for (std::size_t r = 0; r < t.supports.size(); ++r) {
            const Rows rows = t.support_rows(r);
            for (int q = 0; q < 6; ++q) row(found[k++], rows);
        }
        EXPECT_EQ(k, found.size());
    });
}

}  // namespace
}  // namespace tvx::test
