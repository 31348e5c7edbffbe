// Point and patch loads on the beam with shear deformation, against closed
// forms: fixed-end forces of a point load (Pab^2/L^2, Pa^2b/L^2, and with
// shear deformation M = P*a*b*(b + C*L/2)/((1 + C)*L^2), C = 12*EI/(L^2*GA):
// J. S. Przemieniecki, Theory of Matrix Structural Analysis, fixed-end forces
// of beams with shear deformation), a simply supported beam under a partial
// uniform load (R. J. Roark, Formulas for Stress and Strain, simply supported
// beam, uniform load over part of the span), a shaft fixed at both ends under
// a torque (Timoshenko & Gere, Mechanics of Materials, statically
// indeterminate torsional members), and the same beams solved as separate
// elements with the load at a node.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "grillage_beam.hpp"
#include "grillage_run.hpp"
#include "model_text.hpp"
#include "span_solve.hpp"

namespace tvx::test {
namespace {

using Travex = InProcessRun<GrillageBeam>;
using Prepared = PreparedModel<GrillageBeam>;

// A deep section (C = 0.52 on L = 4) and a slender one (C = 5e-12).
const ETYPE deep{0.3, 0.1, 0.04, 1.2, 3e7, 1.2e7};
const ETYPE slender{0.3, 0.1, 0.04, 1.2, 3e7, 1.2e18};
const double EI = 3e7 * 0.1;
double GA(const ETYPE& t) { return (t.G * t.XHI) * t.AN; }
double shear_C(const ETYPE& t, double L) { return 12 * EI / (L * L * GA(t)); }

void expect_rel(double actual, double expected, double tol, const char* what = "")
{
    EXPECT_NEAR(actual, expected, tol * std::fabs(expected)) << what << ": expected " << expected;
}

// One element from (0, 0) along (CA, SA), its nodes free.
struct OneElement {
    Prepared p;
    OneElement(const ETYPE& t, double L, double CA = 1, double SA = 0) : p({t}, {{0, 0}, {L * CA, L * SA}}, {{1, 2}}) {}
    const Model<3>& md() const { return p.run.model; }
    const ELEM<3>& el() const { return md().PA[1]; }
    ElementEnd point(const PointLoad& l, int end) const { return element_end(el(), GrillageBeam::point_load(md(), 1, l), end); }
    ElementEnd patch(const PatchLoad& l, int end) const { return element_end(el(), GrillageBeam::patch_load(md(), 1, l), end); }
};

struct FixedFixedCase {
    ETYPE t;
    double a;
};

class FixedFixedPointLoad : public testing::TestWithParam<FixedFixedCase> {};

// The equivalents are minus the fixed-end reactions: P*b^2*(3a + b)/L^3 and
// -P*a*b^2/L^2 (conjugate to phi = -dw/ds) at i, P*a^2*(a + 3b)/L^3 and
// +P*a^2*b/L^2 at j, with the shear correction of the moments and shears.
TEST_P(FixedFixedPointLoad, EquivalentsAreTheFixedEndForces)
{
    const double L = 4, P = -25;
    const double a = GetParam().a, b = L - a, C = shear_C(GetParam().t, L);
    OneElement e(GetParam().t, L);
    const ElementEnd i = e.point({a, P}, 0), j = e.point({a, P}, 1);
    expect_rel(i.B, -P * a * b * (b + C * L / 2) / ((1 + C) * L * L), 1e-13, "Mi");
    expect_rel(j.B, P * a * b * (a + C * L / 2) / ((1 + C) * L * L), 1e-13, "Mj");
    // Shears from the moments by equilibrium of the element.
    expect_rel(i.z, (P * b - i.B - j.B) / L, 1e-12, "Ti");
    expect_rel(j.z, (P * a + i.B + j.B) / L, 1e-12, "Tj");
    if (C < 1e-6) {
        expect_rel(i.B, -P * a * b * b / (L * L), 1e-8, "Pab^2/L^2");
        expect_rel(j.B, P * a * a * b / (L * L), 1e-8, "Pa^2b/L^2");
        expect_rel(i.z, P * b * b * (3 * a + b) / (L * L * L), 1e-8, "Pb^2(3a+b)/L^3");
    }
}

// The fixed-fixed beam as two elements with the load at their common node:
// each element's own exact solution (nodal forces and shape) is the state
// along the span.
TEST_P(FixedFixedPointLoad, StateAlongTheSpanIsThatOfTwoElements)
{
    const double L = 4, P = -25, a = GetParam().a;
    const ETYPE t = GetParam().t;
    Travex two(data_file({t}, {{0, 0, 0, 0, 0, 1, 1, 1}, {a, 0, P}, {L, 0, 0, 0, 0, 1, 1, 1}}, {{1, 2}, {2, 3}}, false));
    ASSERT_EQ(two.status, 0) << two.console.output;
    OneElement e(t, L);
    const double scale = std::fabs(P) * L;
    for (double s : {0.0, 0.3, a - 1e-9, a, 2.5, 3.1, L}) {
        SCOPED_TRACE(s);
        const int N = s < a ? 1 : 2;
        const double x = s < a ? s : s - a;
        const GrillageBeam::NodalForces f = GrillageBeam::nodal_forces(two.result.PA[N]);
        const SpanState st = GrillageBeam::point_state(e.md(), 1, {a, P}, s);
        EXPECT_NEAR(st.T, f.T, 1e-11 * std::fabs(P));
        EXPECT_NEAR(st.M, f.Mi + f.T * x, 1e-11 * scale);
        EXPECT_EQ(st.Mt, 0);
        EXPECT_NEAR(st.w, GrillageBeam::deflection(two.result, N, two.result.U, x), 1e-11 * std::fabs(two.u(2, 1)));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FixedFixedPointLoad,
                         testing::Values(FixedFixedCase{deep, 1.0}, FixedFixedCase{deep, 2.0}, FixedFixedCase{deep, 3.7},
                                         FixedFixedCase{slender, 1.0}, FixedFixedCase{slender, 3.7}));

// JF = 0 passes the data checks (a beam that nothing bends): the equivalents
// and the state's T and M are the limit C -> 0, the Euler beam's, and the
// element's own shape stays finite.
TEST(PointLoad, BeamWithoutBendingStiffness)
{
    const double L = 4, P = 6, a = 1;
    ETYPE t = deep;
    t.JF = 0;
    OneElement e(t, L);
    const ElementEnd i = e.point({a, P}, 0), j = e.point({a, P}, 1);
    expect_rel(i.B, -P * a * 9 / 16, 1e-14, "Pab^2/L^2");
    expect_rel(j.B, P * a * a * 3 / 16, 1e-14, "Pa^2b/L^2");
    const SpanState st = GrillageBeam::point_state(e.md(), 1, {a, P}, 2);
    const double b = L - a, T0 = P * b * b * (3 * a + b) / (L * L * L);
    expect_rel(st.T, T0 - P, 1e-14, "T");
    expect_rel(st.M, -P * a * b * b / (L * L) + T0 * 2 - P * (2 - a), 1e-14, "M");
    Model<3> md = e.md();
    unit_end(md, 1, 1);
    EXPECT_TRUE(std::isfinite(GrillageBeam::deflection(md, 1, md.U, 1.5)));
}

// Under a central load the midspan deflection is P*L^3/(192*EI) + P*L/(4*GA).
TEST(PointLoad, CentralDeflectionOfFixedFixedBeam)
{
    const double L = 4, P = 12;
    OneElement e(deep, L);
    expect_rel(GrillageBeam::point_state(e.md(), 1, {L / 2, P}, L / 2).w, P * L * L * L / (192 * EI) + P * L / (4 * GA(deep)),
               1e-13);
}

// Simply supported beam (z held at both ends, the twist held at node 1)
// under q over [s1, s2]: M(s) = R*s - q*((s - s1)+^2 - (s - s2)+^2)/2 with
// R = q*c*(L - m)/L, c = s2 - s1, m the patch's midpoint; for a central
// patch the midspan deflection is q*c*(8L^3 - 4L*c^2 + c^3)/(384*EI) plus the
// shear part M(L/2)/GA.
TEST(PatchLoad, SimplySupportedBeam)
{
    const double L = 6, q = -8;
    for (const auto& [s1, s2] : {std::pair{1.0, 4.5}, {2.0, 4.0}, {0.0, 2.5}, {3.5, 6.0}}) {
        SCOPED_TRACE(testing::Message() << s1 << ".." << s2);
        Prepared p({deep}, {{0, 0, 0, 0, 0, 1, 1, 0}, {L, 0, 0, 0, 0, 1, 0, 0}}, {{1, 2}});
        Model<3>& md = p.run.model;
        const PatchLoad patch{s1, s2, q};
        add_equivalents(md, 1, GrillageBeam::patch_load(md, 1, patch));
        solve(p.run);
        const double c = s2 - s1, mid = (s1 + s2) / 2, R = q * c * (L - mid) / L;
        const GrillageBeam::NodalForces f = GrillageBeam::nodal_forces(md.PA[1]);
        for (double s : {0.0, 0.7, 2.0, 3.0, 4.2, 5.5, L}) {
            const double v = std::max(s - s1, 0.0), u = std::max(s - s2, 0.0);
            const SpanState st = GrillageBeam::patch_state(md, 1, patch, s);
            EXPECT_NEAR(f.Mi + f.T * s + st.M, R * s - q * (v * v - u * u) / 2, 1e-11 * std::fabs(q) * L * L) << s;
            EXPECT_NEAR(f.T + st.T, R - q * (v - u), 1e-11 * std::fabs(q) * L) << s;
        }
        if (mid == L / 2) {
            const double w = GrillageBeam::deflection(md, 1, md.U, L / 2) + GrillageBeam::patch_state(md, 1, patch, L / 2).w;
            expect_rel(w, q * c * (8 * L * L * L - 4 * L * c * c + c * c * c) / (384 * EI) + q * c * (2 * L - c) / (8 * GA(deep)),
                       1e-11);
        }
    }
}

// A patch over the whole span is the uniform load PNE, its state that of the
// general solution: T = q*(L/2 - s), M = -q*L^2/12 + q*L*s/2 - q*s^2/2.
TEST(PatchLoad, WholeSpanIsTheUniformLoad)
{
    const double L = 5, q = 3;
    Prepared p({deep}, {{0, 0}, {3, 4}}, {{1, 2, 1, q}});
    const Model<3>& md = p.run.model;
    const std::array<double, 6> uniform = GrillageBeam::span_loads(md, 1);
    const std::array<double, 6> patch = GrillageBeam::patch_load(md, 1, {0, L, q});
    for (std::size_t k = 0; k < 6; ++k) EXPECT_NEAR(patch[k], uniform[k], 1e-14 * q * L * L) << k;
    for (double s : {0.0, 1.0, 2.5, 4.0, L}) {
        const SpanState st = GrillageBeam::patch_state(md, 1, {0, L, q}, s);
        EXPECT_NEAR(st.T, q * (L / 2 - s), 1e-13 * q * L) << s;
        EXPECT_NEAR(st.M, -q * L * L / 12 + q * L * s / 2 - q * s * s / 2, 1e-13 * q * L * L) << s;
    }
}

// A patch of resultant P over [a - c/2, a + c/2] tends to the point load P at
// a: the difference falls as c^2, down to rounding at c = 1e-7.
TEST(PatchLoad, ShrinkingPatchTendsToThePointLoad)
{
    const double L = 4, P = -10, a = 1.3;
    OneElement e(deep, L, 0.6, 0.8);
    const std::array<double, 6> point = GrillageBeam::point_load(e.md(), 1, {a, P});
    for (double c : {1e-2, 1e-4, 1e-7}) {
        SCOPED_TRACE(c);
        const double s1 = a - c / 2, s2 = a + c / 2;
        const PatchLoad patch{s1, s2, P / (s2 - s1)};
        const double tol = std::fabs(P) * L * std::max(c * c, 1e-12);
        const std::array<double, 6> eq = GrillageBeam::patch_load(e.md(), 1, patch);
        for (std::size_t k = 0; k < 6; ++k) EXPECT_NEAR(eq[k], point[k], tol) << k;
        for (double s : {0.0, 0.5, 2.0, 3.5, L}) {
            const SpanState sp = GrillageBeam::patch_state(e.md(), 1, patch, s);
            const SpanState pt = GrillageBeam::point_state(e.md(), 1, {a, P}, s);
            EXPECT_NEAR(sp.T, pt.T, tol) << s;
            EXPECT_NEAR(sp.M, pt.M, tol * L) << s;
            EXPECT_NEAR(sp.w, pt.w, std::max(c * c, 1e-10) * std::fabs(P) * L * L * L / EI) << s;
        }
    }
}

// A couple Mt at a on a shaft fixed at both ends: the ends take Mt*b/L and
// Mt*a/L, the torque is Mt*b/L before a and -Mt*a/L from a on; the couple
// points along the axis, here (0.6, 0.8), and bends nothing.
TEST(PointLoad, CoupleAboutTheAxis)
{
    const double L = 5, Mt = 7, a = 2;
    OneElement e(deep, L, 0.6, 0.8);
    const std::array<double, 6> eq = GrillageBeam::point_load(e.md(), 1, {a, 0, Mt});
    const double ti = Mt * (L - a) / L, tj = Mt * a / L;
    const double expected[6] = {0, 0.6 * ti, 0.8 * ti, 0, 0.6 * tj, 0.8 * tj};
    for (std::size_t k = 0; k < 6; ++k) EXPECT_NEAR(eq[k], expected[k], 1e-14 * Mt) << k;
    for (const auto& [s, torque] : {std::pair{0.0, ti}, {1.9, ti}, {a, -tj}, {4.0, -tj}, {L, -tj}}) {
        const SpanState st = GrillageBeam::point_state(e.md(), 1, {a, 0, Mt}, s);
        EXPECT_NEAR(st.Mt, torque, 1e-14 * Mt) << s;
        EXPECT_EQ(st.T, 0);
        EXPECT_EQ(st.M, 0);
    }
}

// A load at either end acts on the node: its equivalents are the load at that
// end, and the span carries nothing. Just inside the span, down to 1e-300
// from the end, the equivalents are already those of the node to within the
// distance (the last double before LE included).
TEST(PointLoad, AtTheEnds)
{
    const double L = 5, P = -9, Mt = 4;
    OneElement e(deep, L, 0.6, 0.8);
    for (int end : {0, 1}) {
        SCOPED_TRACE(end);
        const double s = end == 0 ? 0 : L;
        const std::array<double, 6> eq = GrillageBeam::point_load(e.md(), 1, {s, P, Mt});
        const std::size_t k = end == 0 ? 0 : 3, other = 3 - k;
        EXPECT_EQ(eq[k], P);
        EXPECT_DOUBLE_EQ(eq[k + 1], Mt * 0.6);
        EXPECT_DOUBLE_EQ(eq[k + 2], Mt * 0.8);
        for (std::size_t n = 0; n < 3; ++n) EXPECT_EQ(eq[other + n], 0);
        for (double x : {0.0, 2.0, L}) {
            const SpanState st = GrillageBeam::point_state(e.md(), 1, {s, P, Mt}, x);
            EXPECT_EQ(st.T, 0);
            EXPECT_EQ(st.M, 0);
            EXPECT_EQ(st.Mt, 0);
            EXPECT_EQ(st.w, 0);
        }
        const std::vector<double> inside =
            end == 0 ? std::vector<double>{1e-9, 1e-30, 1e-300} : std::vector<double>{L - 1e-9, std::nextafter(L, 0.0)};
        for (double a : inside) {
            SCOPED_TRACE(a);
            const std::array<double, 6> near = GrillageBeam::point_load(e.md(), 1, {a, P, Mt});
            for (std::size_t n = 0; n < 6; ++n) EXPECT_NEAR(near[n], eq[n], 1e-8 * std::fabs(P) * L) << n;
            // Inside the span the load is on the element: its shear at the near end.
            EXPECT_NEAR(GrillageBeam::point_state(e.md(), 1, {a, P, Mt}, end == 0 ? 0 : L).T, end == 0 ? P : -P,
                        1e-8 * std::fabs(P));
        }
    }
}

// Maxwell-Betti: the equivalent conjugate to an end variable is the integral
// of the load times the element's own shape for a unit value of that variable,
// the others held: P*N(a) for a force, q times the integral of N over a patch.
TEST(SpanState, EquivalentsAreTheLoadTimesTheShape)
{
    const double L = 4, P = -7, q = 3;
    OneElement e(deep, L, 0.6, 0.8);
    Model<3> md = e.md();
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        unit_end(md, 1, k);
        auto N = [&](double s) { return GrillageBeam::deflection(md, 1, md.U, s); };
        for (double a : {0.4, 1.7, 3.3}) {
            const ElementEnd end = e.point({a, P}, k / 2);
            EXPECT_NEAR(P * N(a), k % 2 ? end.B : end.z, 1e-12 * std::fabs(P) * L) << a;
        }
        for (const auto& [s1, s2] : {std::pair{0.0, 1.5}, {0.9, 3.1}, {2.5, L}}) {
            const ElementEnd end = e.patch({s1, s2, q}, k / 2);
            EXPECT_NEAR(q * integral(N, s1, s2), k % 2 ? end.B : end.z, 1e-12 * q * L * L) << s1;
        }
    }
}

// For loads inside the span, the state at s = 0 is the equivalents at end i
// and at s = L minus those at end j; a patch touching an end included.
TEST(SpanState, EndsAreTheEquivalents)
{
    const double L = 4;
    OneElement e(deep, L, -0.8, 0.6);
    auto check = [&](const std::array<double, 6>& eq, auto state) {
        const ElementEnd i = element_end(e.el(), eq, 0), j = element_end(e.el(), eq, 1);
        const SpanState s0 = state(0.0), sL = state(L);
        const double tol = 1e-12 * 100;  // the loads are up to 100
        EXPECT_NEAR(s0.T, i.z, tol);
        EXPECT_NEAR(s0.M, i.B, tol * L);
        EXPECT_NEAR(s0.Mt, i.t, tol);
        EXPECT_NEAR(sL.T, -j.z, tol);
        EXPECT_NEAR(sL.M, -j.B, tol * L);
        EXPECT_NEAR(sL.Mt, -j.t, tol);
        EXPECT_EQ(s0.w, 0);
        EXPECT_NEAR(sL.w, 0, 1e-15);
    };
    for (const PointLoad& p : {PointLoad{0.4, -100, 30}, PointLoad{2.9, 60, -10}}) {
        SCOPED_TRACE(p.s);
        check(GrillageBeam::point_load(e.md(), 1, p), [&](double s) { return GrillageBeam::point_state(e.md(), 1, p, s); });
    }
    for (const PatchLoad& q : {PatchLoad{0, 1.5, -40}, PatchLoad{0.5, 3.0, 25}, PatchLoad{2.2, L, -30}}) {
        SCOPED_TRACE(q.s1);
        check(GrillageBeam::patch_load(e.md(), 1, q), [&](double s) { return GrillageBeam::patch_state(e.md(), 1, q, s); });
    }
}

// The element's own shape: a cantilever under a tip load P bends as
// w(s) = P*s^2*(3L - s)/(6*EI) + P*s/GA.
TEST(Deflection, CantileverUnderTipLoad)
{
    const double L = 4, P = -10;
    Travex r(data_file({deep}, {{0, 0, 0, 0, 0, 1, 1, 1}, {0.6 * L, 0.8 * L, P}}, {{1, 2}}, false));
    ASSERT_EQ(r.status, 0) << r.console.output;
    for (double s : {0.0, 1.0, 2.5, L})
        expect_rel(GrillageBeam::deflection(r.result, 1, r.result.U, s), P * s * s * (3 * L - s) / (6 * EI) + P * s / GA(deep),
                   1e-10);
}

}  // namespace
}  // namespace tvx::test
