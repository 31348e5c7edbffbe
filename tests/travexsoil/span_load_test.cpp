// Point and patch loads on the beam on a Winkler soil, against closed forms:
// the infinite beam under a point load, w = P*lambda/(2k) and
// M = P/(4*lambda) under it, under a partial uniform load
// w = q/(2k)*(2 - D(lambda*a) - D(lambda*b)) and
// M = q/(4*lambda^2)*(B(lambda*a) + B(lambda*b)) at distances a, b from its
// edges, D(u) = exp(-u)*cos(u), B(u) = exp(-u)*sin(u), and the semi-infinite
// beam loaded at its end, w = 2*P*lambda/k*D(lambda*s) (M. Hetenyi, Beams on
// Elastic Foundation, 1946; lambda is our ALPHA, k our KF); clear of the soil
// the fixed-end forces Pab^2/L^2, Pa^2b/L^2 and the simply supported beam
// under a partial uniform load (R. J. Roark, Formulas for Stress and Strain);
// and the same beams solved as separate elements with the load at a node.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "model_text.hpp"
#include "span_solve.hpp"
#include "winkler_beam.hpp"
#include "winkler_results.hpp"
#include "winkler_run.hpp"

namespace tvx::test {
namespace {

using Travexsoil = InProcessRun<WinklerBeam>;
using Prepared = PreparedModel<WinklerBeam>;

const double EJ = 3e7 * 0.01;
ETYPE section(double KF) { return {0.1, 0.01, 5e-3, 1, 3e7, 1.2e7, KF}; }
double alpha(double KF) { return std::pow(KF / (4 * EJ), 0.25); }
// KF that gives ALPHA*L = x.
double kf_for(double x, double L) { return 4 * EJ * std::pow(x / L, 4); }

void expect_rel(double actual, double expected, double tol, const char* what = "")
{
    EXPECT_NEAR(actual, expected, tol * std::fabs(expected)) << what << ": expected " << expected;
}

// One element from (0, 0) along (CA, SA), its nodes free.
struct OneElement {
    Prepared p;
    OneElement(double KF, double L, double CA = 1, double SA = 0) : p({section(KF)}, {{0, 0}, {L * CA, L * SA}}, {{1, 2}}) {}
    const Model<5>& md() const { return p.run.model; }
    const ELEM<5>& el() const { return md().PA[1]; }
    std::array<double, 6> point(const PointLoad& l) const { return WinklerBeam::point_load(md(), 1, l); }
    std::array<double, 6> patch(const PatchLoad& l) const { return WinklerBeam::patch_load(md(), 1, l); }
    SpanState point_at(const PointLoad& l, double s) const { return WinklerBeam::point_state(md(), 1, l, s); }
    SpanState patch_at(const PatchLoad& l, double s) const { return WinklerBeam::patch_state(md(), 1, l, s); }
};

struct FixedFixedCase {
    double aL;  // ALPHA*L
    double a;
};

class FixedFixedPointLoad : public testing::TestWithParam<FixedFixedCase> {};

// The fixed-fixed beam as two elements with the load at their common node:
// each element's own exact solution (end forces and shape) is the state along
// the span, and its end forces at the clamps are the fixed-end forces.
TEST_P(FixedFixedPointLoad, IsTheBeamOfTwoElements)
{
    const double L = 4, P = -25, a = GetParam().a;
    const double KF = kf_for(GetParam().aL, L);
    Travexsoil two(
        data_file({section(KF)}, {{0, 0, 0, 0, 0, 1, 1, 1}, {a, 0, P}, {L, 0, 0, 0, 0, 1, 1, 1}}, {{1, 2}, {2, 3}}, true));
    ASSERT_EQ(two.status, 0) << two.console.output;
    OneElement e(KF, L);
    const std::array<double, 6> eq = e.point({a, P});
    const ElementEnd i = element_end(e.el(), eq, 0), j = element_end(e.el(), eq, 1);
    const double tol = 1e-10 * std::fabs(P);
    // Minus the reactions: the element forces at the clamps with the sign of a load.
    EXPECT_NEAR(i.z, -two.SE(1)[2], tol);
    EXPECT_NEAR(i.B, -two.SE(1)[3], tol * L);
    EXPECT_NEAR(j.z, -two.SE(2)[4], tol);
    EXPECT_NEAR(j.B, -two.SE(2)[5], tol * L);
    for (double s : {0.0, 0.3, a - 1e-9, a, 2.5, 3.1, L}) {
        SCOPED_TRACE(s);
        const int N = s < a ? 1 : 2;
        const double x = s < a ? s : s - a;
        const ELEM<5>& el = two.result.PA[N];
        const NODE& n1 = two.result.PN[el.IE];
        const NODE& n2 = two.result.PN[el.JE];
        const SoilShape shape(section(KF), el.LE, 0, two.result.U[n1.W[1]], -two.result.U[n1.W[3]], two.result.U[n2.W[1]],
                              -two.result.U[n2.W[3]]);
        const std::array<double, 4> d = shape.at(x);
        const SpanState st = e.point_at({a, P}, s);
        EXPECT_NEAR(st.T, -EJ * d[3], tol);
        EXPECT_NEAR(st.M, -EJ * d[2], tol * L);
        EXPECT_NEAR(st.w, d[0], 1e-10 * std::fabs(two.u(2, 1)));
    }
    if (GetParam().aL == 0) {
        const double b = L - a;
        expect_rel(i.B, -P * a * b * b / (L * L), 1e-13, "Pab^2/L^2");
        expect_rel(j.B, P * a * a * b / (L * L), 1e-13, "Pa^2b/L^2");
        expect_rel(i.z, P * b * b * (3 * a + b) / (L * L * L), 1e-13, "Pb^2(3a+b)/L^3");
    }
}

// Clear of the soil, on soft soil (pieces on both sides of the series limits
// of the stiffness, 0.1, and of the shape, 1), and on stiff soil.
INSTANTIATE_TEST_SUITE_P(Cases, FixedFixedPointLoad,
                         testing::Values(FixedFixedCase{0, 1.0}, FixedFixedCase{0, 3.7}, FixedFixedCase{0.3, 1.0},
                                         FixedFixedCase{1.8, 1.0}, FixedFixedCase{1.8, 3.0}, FixedFixedCase{12, 0.5},
                                         FixedFixedCase{12, 2.0}));

// A beam of ALPHA*L = 40 in three elements, free at both ends (the rotation
// about x of one node held against the twist the soil does not resist),
// loaded inside its middle element at 20/ALPHA from either end: under the
// load the shape and the moment of the whole solution are those of the
// infinite beam, and the shear is -+P/2 on its two sides.
TEST(PointLoad, LongBeamOnSoilAwayFromItsEnds)
{
    const double KF = 5e4, A = alpha(KF), L = 40 / A, P = -80;
    const double x1 = 15 / A, x2 = 27 / A, a = 20 / A - x1;
    Prepared pm({section(KF)}, {{0, 0}, {x1, 0}, {x2, 0, 0, 0, 0, 0, 1, 0}, {L, 0}}, {{1, 2}, {2, 3}, {3, 4}});
    Model<5>& md = pm.run.model;
    const PointLoad p{a, P};
    add_equivalents(md, 2, WinklerBeam::point_load(md, 2, p));
    solve(pm.run);
    const double w = WinklerBeam::deflection(md, 2, md.U, a) + WinklerBeam::point_state(md, 2, p, a).w;
    expect_rel(w, P * A / (2 * KF), 1e-9, "w");
    const double M = Results<WinklerBeam>::moment(md, 2)(a) + WinklerBeam::point_state(md, 2, p, a).M;
    expect_rel(M, P / (4 * A), 1e-9, "M");
    const SoilShape nodal = Results<WinklerBeam>::shape(md, 2);
    for (const auto& [s, T] : {std::pair{a - 1e-12, P / 2}, {a, -P / 2}})
        expect_rel(-EJ * nodal.at(s)[3] + WinklerBeam::point_state(md, 2, p, s).T, T, 1e-8, "T");
}

// The fixed-end state of a long element under a patch, far from the clamps,
// is that of the infinite beam; inside the patch at distances d1, d2 from
// its edges and beyond it.
TEST(PatchLoad, LongBeamOnSoilIsTheInfiniteBeam)
{
    const double KF = 5e4, A = alpha(KF), L = 40 / A, q = -6;
    const double s1 = 17 / A, s2 = 22 / A;
    OneElement e(KF, L, 0.6, 0.8);
    auto D = [](double u) { return std::exp(-u) * std::cos(u); };
    auto B = [](double u) { return std::exp(-u) * std::sin(u); };
    for (double s : {18 / A, 19.5 / A, 21.7 / A}) {
        const double u1 = A * (s - s1), u2 = A * (s2 - s);
        const SpanState st = e.patch_at({s1, s2, q}, s);
        expect_rel(st.w, q / (2 * KF) * (2 - D(u1) - D(u2)), 1e-9, "w inside");
        expect_rel(st.M, q / (4 * A * A) * (B(u1) + B(u2)), 1e-9, "M inside");
    }
    // Beyond the patch: w = q/(2k)*(D(u_near) - D(u_far)).
    const double s = 23.1 / A;
    expect_rel(e.patch_at({s1, s2, q}, s).w, q / (2 * KF) * (D(A * (s - s2)) - D(A * (s - s1))), 1e-8, "w beyond");
    // Far from the ends nothing reaches the clamps.
    for (double v : e.patch({s1, s2, q})) EXPECT_NEAR(v, 0, 1e-6 * std::fabs(q) / A);
}

// Clear of the soil, a simply supported beam under q over [s1, s2]:
// M(s) = R*s - q*((s - s1)+^2 - (s - s2)+^2)/2, R = q*c*(L - m)/L; for a
// central patch the midspan deflection is q*c*(8L^3 - 4L*c^2 + c^3)/(384*EJ).
TEST(PatchLoad, SimplySupportedBeamClearOfTheSoil)
{
    const double L = 6, q = -8;
    for (const auto& [s1, s2] : {std::pair{1.0, 4.5}, {2.0, 4.0}, {0.0, 2.5}, {3.5, 6.0}}) {
        SCOPED_TRACE(testing::Message() << s1 << ".." << s2);
        Prepared p({section(0)}, {{0, 0, 0, 0, 0, 1, 1, 0}, {L, 0, 0, 0, 0, 1, 0, 0}}, {{1, 2}});
        Model<5>& md = p.run.model;
        const PatchLoad patch{s1, s2, q};
        add_equivalents(md, 1, WinklerBeam::patch_load(md, 1, patch));
        solve(p.run);
        const double c = s2 - s1, mid = (s1 + s2) / 2, R = q * c * (L - mid) / L;
        const Line nodal = Results<WinklerBeam>::moment(md, 1);
        for (double s : {0.0, 0.7, 2.0, 3.0, 4.2, 5.5, L}) {
            const double v = std::max(s - s1, 0.0), u = std::max(s - s2, 0.0);
            EXPECT_NEAR(nodal(s) + WinklerBeam::patch_state(md, 1, patch, s).M, R * s - q * (v * v - u * u) / 2,
                        1e-11 * std::fabs(q) * L * L)
                << s;
        }
        if (mid == L / 2) {
            const double w = WinklerBeam::deflection(md, 1, md.U, L / 2) + WinklerBeam::patch_state(md, 1, patch, L / 2).w;
            expect_rel(w, q * c * (8 * L * L * L - 4 * L * c * c + c * c * c) / (384 * EJ), 1e-11);
        }
    }
}

// A patch over the whole span gives exactly the equivalents of PNE, and its
// state at the ends is the general solution's T0 and -SM0.
TEST(PatchLoad, WholeSpanIsTheUniformLoad)
{
    for (double aL : {0.0, 0.05, 1.81, 30.0}) {
        SCOPED_TRACE(aL);
        const double L = 4, q = 10;
        Prepared p({section(kf_for(aL, L))}, {{0, 0}, {2.4, 3.2}}, {{1, 2, 1, q}});
        const Model<5>& md = p.run.model;
        EXPECT_EQ(WinklerBeam::patch_load(md, 1, {0, L, q}), WinklerBeam::span_loads(md, 1));
        const WinklerBeam::FixedEnd fe = WinklerBeam::fixed_end(md.PT[1], L, q);
        const SpanState s0 = WinklerBeam::patch_state(md, 1, {0, L, q}, 0);
        const SpanState sL = WinklerBeam::patch_state(md, 1, {0, L, q}, L);
        EXPECT_NEAR(s0.T, fe.T0, 1e-10 * fe.T0);
        EXPECT_NEAR(s0.M, -fe.SM0, 1e-10 * fe.SM0);
        EXPECT_NEAR(sL.T, -fe.T0, 1e-10 * fe.T0);
        EXPECT_NEAR(sL.M, -fe.SM0, 1e-10 * fe.SM0);
    }
}

// A patch of resultant P over [a - c/2, a + c/2] tends to the point load P
// at a as c^2, on soil and clear of it, down to rounding at c = 1e-7.
TEST(PatchLoad, ShrinkingPatchTendsToThePointLoad)
{
    const double L = 4, P = -10, a = 1.3;
    for (double aL : {0.0, 2.5}) {
        OneElement e(kf_for(aL, L), L, 0.6, 0.8);
        const std::array<double, 6> point = e.point({a, P});
        for (double c : {1e-2, 1e-4, 1e-7}) {
            SCOPED_TRACE(testing::Message() << aL << " " << c);
            const double s1 = a - c / 2, s2 = a + c / 2;
            const PatchLoad patch{s1, s2, P / (s2 - s1)};
            const double tol = std::fabs(P) * L * std::max(c * c, 1e-12);
            const std::array<double, 6> eq = e.patch(patch);
            for (std::size_t k = 0; k < 6; ++k) EXPECT_NEAR(eq[k], point[k], tol) << k;
            for (double s : {0.0, 0.5, 2.0, 3.5, L}) {
                const SpanState sp = e.patch_at(patch, s), pt = e.point_at({a, P}, s);
                EXPECT_NEAR(sp.T, pt.T, tol) << s;
                EXPECT_NEAR(sp.M, pt.M, tol * L) << s;
                EXPECT_NEAR(sp.w, pt.w, std::max(c * c, 1e-12) * std::fabs(P) * L * L * L / EJ) << s;
            }
        }
    }
}

// The soil does not resist twist: a couple Mt at a splits as on a shaft fixed
// at both ends, Mt*b/L and Mt*a/L, and bends nothing.
TEST(PointLoad, CoupleAboutTheAxis)
{
    const double L = 5, Mt = 7, a = 2;
    OneElement e(5e4, L, 0.6, 0.8);
    const std::array<double, 6> eq = e.point({a, 0, Mt});
    const double ti = Mt * (L - a) / L, tj = Mt * a / L;
    const double expected[6] = {0, 0.6 * ti, 0.8 * ti, 0, 0.6 * tj, 0.8 * tj};
    for (std::size_t k = 0; k < 6; ++k) EXPECT_NEAR(eq[k], expected[k], 1e-14 * Mt) << k;
    for (const auto& [s, torque] : {std::pair{0.0, ti}, {1.9, ti}, {a, -tj}, {L, -tj}}) {
        const SpanState st = e.point_at({a, 0, Mt}, s);
        EXPECT_NEAR(st.Mt, torque, 1e-14 * Mt) << s;
        EXPECT_EQ(st.T, 0);
        EXPECT_EQ(st.M, 0);
    }
}

// A load at either end acts on the node; just inside the span, down to
// 1e-300 from the end, the equivalents are already those of the node to
// within the distance (the last double before LE included).
TEST(PointLoad, AtTheEnds)
{
    const double L = 5, P = -9, Mt = 4;
    OneElement e(5e4, L, 0.6, 0.8);
    for (int end : {0, 1}) {
        SCOPED_TRACE(end);
        const double s = end == 0 ? 0 : L;
        const std::array<double, 6> eq = e.point({s, P, Mt});
        const std::size_t k = end == 0 ? 0 : 3, other = 3 - k;
        EXPECT_EQ(eq[k], P);
        EXPECT_DOUBLE_EQ(eq[k + 1], Mt * 0.6);
        EXPECT_DOUBLE_EQ(eq[k + 2], Mt * 0.8);
        for (std::size_t n = 0; n < 3; ++n) EXPECT_EQ(eq[other + n], 0);
        for (double x : {0.0, 2.0, L}) {
            const SpanState st = e.point_at({s, P, Mt}, x);
            EXPECT_EQ(st.T, 0);
            EXPECT_EQ(st.M, 0);
            EXPECT_EQ(st.Mt, 0);
            EXPECT_EQ(st.w, 0);
        }
        const std::vector<double> inside =
            end == 0 ? std::vector<double>{1e-9, 1e-30, 1e-300} : std::vector<double>{L - 1e-9, std::nextafter(L, 0.0)};
        for (double a : inside) {
            SCOPED_TRACE(a);
            const std::array<double, 6> near = e.point({a, P, Mt});
            for (std::size_t n = 0; n < 6; ++n) EXPECT_NEAR(near[n], eq[n], 1e-8 * std::fabs(P) * L) << n;
            // Inside the span the load is on the element: its shear at the near end.
            EXPECT_NEAR(e.point_at({a, P, Mt}, end == 0 ? 0 : L).T, end == 0 ? P : -P, 1e-8 * std::fabs(P));
        }
    }
}

// Maxwell-Betti: the equivalent conjugate to an end variable is the integral
// of the load times the element's own shape for a unit value of that variable,
// the others held: P*N(a) for a force, q times the integral of N over a patch;
// clear of the soil, on soft soil and on stiff soil. Just above the series
// limit ALPHA*x = 0.1 the stiffness and fixed-end forces of a piece as written
// are good to some 1e-11.
TEST(SpanState, EquivalentsAreTheLoadTimesTheShape)
{
    const double L = 4, P = -7, q = 3;
    for (double aL : {0.0, 0.3, 2.5, 12.0}) {
        OneElement e(kf_for(aL, L), L, 0.6, 0.8);
        Model<5> md = e.md();
        for (int k = 0; k < 4; ++k) {
            SCOPED_TRACE(testing::Message() << aL << " " << k);
            unit_end(md, 1, k);
            auto N = [&](double s) { return WinklerBeam::deflection(md, 1, md.U, s); };
            for (double a : {0.4, 1.7, 3.3}) {
                const ElementEnd end = element_end(e.el(), e.point({a, P}), k / 2);
                EXPECT_NEAR(P * N(a), k % 2 ? end.B : end.z, 1e-10 * std::fabs(P) * L) << a;
            }
            for (const auto& [s1, s2] : {std::pair{0.0, 1.5}, {0.9, 3.1}, {2.5, L}}) {
                const ElementEnd end = element_end(e.el(), e.patch({s1, s2, q}), k / 2);
                EXPECT_NEAR(q * integral(N, s1, s2), k % 2 ? end.B : end.z, 1e-10 * q * L * L) << s1;
            }
        }
    }
}

// For loads inside the span the state at s = 0 is the equivalents at end i
// and at s = L minus those at end j.
TEST(SpanState, EndsAreTheEquivalents)
{
    const double L = 4;
    OneElement e(5e4, L, -0.8, 0.6);
    auto check = [&](const std::array<double, 6>& eq, auto state) {
        const ElementEnd i = element_end(e.el(), eq, 0), j = element_end(e.el(), eq, 1);
        const SpanState s0 = state(0.0), sL = state(L);
        const double tol = 1e-10 * 100;  // the loads are up to 100
        EXPECT_NEAR(s0.T, i.z, tol);
        EXPECT_NEAR(s0.M, i.B, tol * L);
        EXPECT_NEAR(s0.Mt, i.t, tol);
        EXPECT_NEAR(sL.T, -j.z, tol);
        EXPECT_NEAR(sL.M, -j.B, tol * L);
        EXPECT_NEAR(sL.Mt, -j.t, tol);
        EXPECT_NEAR(s0.w, 0, 1e-18);
        EXPECT_NEAR(sL.w, 0, 1e-18);
    };
    for (const PointLoad& p : {PointLoad{0.4, -100, 30}, PointLoad{2.9, 60, -10}}) {
        SCOPED_TRACE(p.s);
        check(e.point(p), [&](double s) { return e.point_at(p, s); });
    }
    for (const PatchLoad& q : {PatchLoad{0, 1.5, -40}, PatchLoad{0.5, 3.0, 25}, PatchLoad{2.2, L, -30}}) {
        SCOPED_TRACE(q.s1);
        check(e.patch(q), [&](double s) { return e.patch_at(q, s); });
    }
}

// The equivalents and the state change continuously with the soil: from KF = 0
// to ALPHA*L = 1e-6, and where a piece of the cut element crosses the series
// limits of its stiffness (ALPHA*x = 0.1) and of its shape (ALPHA*x = 1); and
// with the width of a patch where it is first taken as forces over it.
TEST(Continuity, SoilFromNothingAcrossTheSeriesLimitsAndNarrowPatches)
{
    const double L = 4, a = 1, P = -10;
    auto values = [&](double KF) {
        OneElement e(KF, L);
        std::vector<double> v;
        for (double x : e.point({a, P})) v.push_back(x);
        for (double x : e.patch({0.5, 1.5, P})) v.push_back(x);
        for (double s : {0.5, 2.0}) {
            const SpanState st = e.point_at({a, P}, s);
            const SpanState sq = e.patch_at({0.5, 1.5, P}, s);
            for (double x : {st.T, st.M, st.w * EJ, sq.T, sq.M, sq.w * EJ}) v.push_back(x);
        }
        return v;
    };
    const std::vector<std::pair<double, double>> pairs = {
        {0, kf_for(1e-6, L)},
        {kf_for(0.1 * (1 - 1e-12), a), kf_for(0.1 * (1 + 1e-12), a)},
        {kf_for(0.1 * (1 - 1e-12), L - a), kf_for(0.1 * (1 + 1e-12), L - a)},
        {kf_for(1 - 1e-12, a), kf_for(1 + 1e-12, a)},
        {kf_for(1 - 1e-12, L - a), kf_for(1 + 1e-12, L - a)},
    };
    for (const auto& [k1, k2] : pairs) {
        SCOPED_TRACE(testing::Message() << k1 << " " << k2);
        const std::vector<double> v1 = values(k1), v2 = values(k2);
        for (std::size_t n = 0; n < v1.size(); ++n) EXPECT_NEAR(v1[n], v2[n], 1e-10 * std::fabs(P) * L) << n;
    }
    // A patch as wide as 0.01 of the shorter of L and 1/ALPHA, where it turns
    // from two cuts to forces over it.
    for (double aL : {0.0, 2.5}) {
        SCOPED_TRACE(aL);
        OneElement e(kf_for(aL, L), L);
        const double c = 0.01 / std::max(1 / L, aL / L);
        const PatchLoad q1{a, a + c * (1 - 1e-12), P}, q2{a, a + c * (1 + 1e-12), P};
        const std::array<double, 6> e1 = e.patch(q1), e2 = e.patch(q2);
        for (std::size_t n = 0; n < 6; ++n) EXPECT_NEAR(e1[n], e2[n], 1e-10 * std::fabs(P * c) * L) << n;
        for (double s : {0.0, a + c / 3, 3.0}) {
            EXPECT_NEAR(e.patch_at(q1, s).T, e.patch_at(q2, s).T, 1e-10 * std::fabs(P * c)) << s;
            EXPECT_NEAR(e.patch_at(q1, s).M, e.patch_at(q2, s).M, 1e-10 * std::fabs(P * c) * L) << s;
        }
    }
}

// The element's own shape: a long beam loaded at its free end bends as the
// semi-infinite beam, w = 2*P*ALPHA/KF*D(ALPHA*s).
TEST(Deflection, SemiInfiniteBeamLoadedAtItsEnd)
{
    const double KF = 5e4, A = alpha(KF), P = -80;
    std::vector<Nd> nodes;
    for (int n = 0; n <= 8; ++n) nodes.push_back({n * 5 / A, 0, n == 0 ? P : 0, 0, 0, 0, n == 8 ? 1 : 0});
    std::vector<El> elems;
    for (int n = 1; n <= 8; ++n) elems.push_back({n, n + 1});
    Travexsoil r(data_file({section(KF)}, nodes, elems, true));
    ASSERT_EQ(r.status, 0) << r.console.output;
    for (double s : {0.0, 0.5 / A, 2 / A, 4.5 / A})
        EXPECT_NEAR(WinklerBeam::deflection(r.result, 1, r.result.U, s), 2 * P * A / KF * std::exp(-A * s) * std::cos(A * s),
                    1e-8 * std::fabs(2 * P * A / KF))
            << s;
}

}  // namespace
}  // namespace tvx::test
