// Wheels on the plan of a grillage: on an element, in a cell shared among
// its corners with the wheel's resultant and moments, off the deck; the
// positions of a vehicle along a lane and the pieces of a lane load.
#include "deck_plan.hpp"
#include "moving.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace tvx {
namespace {

// The resultant and the moments about x and y of the shares of a unit wheel
// at p are those of the wheel.
void expect_static(const std::vector<PlanPoint>& nodes, const WheelPlace& w, PlanPoint p)
{
    ASSERT_EQ(w.kind, WheelPlace::Kind::cell);
    double f = 0, mx = 0, my = 0;
    for (const auto& [n, s] : w.shares) {
        f += s;
        mx += s * nodes[static_cast<std::size_t>(n - 1)].y;
        my += s * nodes[static_cast<std::size_t>(n - 1)].x;
    }
    EXPECT_NEAR(f, 1.0, 1e-14);
    EXPECT_NEAR(mx, p.y, 1e-13);
    EXPECT_NEAR(my, p.x, 1e-13);
}

// A skew deck of 3 x 2 cells (nodes 1..12, rows of four along x, shifted
// 0.7 per row), its cross beams written in both senses.
DeckPlan skew(std::vector<PlanPoint>& nodes)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) nodes.push_back({(3.0 * c) + (0.7 * r), 2.0 * r});
    std::vector<std::pair<std::int32_t, std::int32_t>> ends;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) ends.emplace_back((4 * r) + c + 1, (4 * r) + c + 2);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 4; ++c)
            ends.emplace_back(c % 2 ? (4 * r) + c + 5 : (4 * r) + c + 1, c % 2 ? (4 * r) + c + 1 : (4 * r) + c + 5);
    return DeckPlan(nodes, ends);
}

TEST(DeckPlan, CellsOfASkewGridAndWheelsInThemKeepTheirResultantAndMoments)
{
    std::vector<PlanPoint> nodes;
    const DeckPlan plan = skew(nodes);
    EXPECT_EQ(plan.cells().size(), 6U);
    for (PlanPoint p : {PlanPoint{1.0, 0.5}, PlanPoint{5.3, 1.9}, PlanPoint{9.9, 3.1}, PlanPoint{2.1, 3.99}})
        expect_static(nodes, plan.place(p), p);
    // The centre of the parallelogram 1, 2, 6, 5: a quarter to each corner.
    const WheelPlace c = plan.place({1.5 + 0.35, 1.0});
    ASSERT_EQ(c.shares.size(), 4U);
    for (const auto& [n, s] : c.shares) EXPECT_NEAR(s, 0.25, 1e-15) << n;
}

TEST(DeckPlan, OnAnElementWithinTheToleranceAPointLoadAtItsDistance)
{
    std::vector<PlanPoint> nodes;
    const DeckPlan plan = skew(nodes);
    const WheelPlace w = plan.place({4.0, 1e-9});
    EXPECT_EQ(w.kind, WheelPlace::Kind::element);
    EXPECT_EQ(w.element, 2);
    EXPECT_NEAR(w.s, 1.0, 1e-12);
    // Element 11 runs from node 6 down to node 2 (written in that sense):
    // s from node 6.
    const WheelPlace d = plan.place({3.35, 1.0});
    EXPECT_EQ(d.kind, WheelPlace::Kind::element);
    EXPECT_EQ(d.element, 11);
    EXPECT_NEAR(d.s, std::hypot(0.35, 1.0), 1e-12);
}

TEST(DeckPlan, OffTheDeck)
{
    std::vector<PlanPoint> nodes;
    const DeckPlan plan = skew(nodes);
    for (PlanPoint p : {PlanPoint{-0.1, 1.0}, PlanPoint{5.0, -0.01}, PlanPoint{0.5, 3.9}, PlanPoint{20.0, 2.0}})
        EXPECT_EQ(plan.place(p).kind, WheelPlace::Kind::off) << p.x << " " << p.y;
}

// A triangle (barycentric), a pentagon and an L-shaped hexagon (mean value
// coordinates), a spur that bounds no cell.
TEST(DeckPlan, TrianglesAndOtherPolygons)
{
    const std::vector<PlanPoint> tri{{0, 0}, {4, 0}, {0, 3}, {6, 6}};
    const DeckPlan t(tri, {{1, 2}, {2, 3}, {3, 1}, {2, 4}});
    EXPECT_EQ(t.cells().size(), 1U);
    const WheelPlace w = t.place({1, 1});
    expect_static(tri, w, {1, 1});
    EXPECT_NEAR(w.shares[0].second, 1 - (0.25 + 1.0 / 3), 1e-15);
    EXPECT_EQ(t.place({4.5, 3.0}).kind, WheelPlace::Kind::off);

    const std::vector<PlanPoint> pent{{0, 0}, {4, 0}, {5, 3}, {2, 5}, {-1, 3}};
    const DeckPlan p(pent, {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 1}});
    for (PlanPoint q : {PlanPoint{2, 2}, PlanPoint{0.1, 0.2}, PlanPoint{4.5, 2.9}}) expect_static(pent, p.place(q), q);

    const std::vector<PlanPoint> ell{{0, 0}, {4, 0}, {4, 2}, {2, 2}, {2, 4}, {0, 4}};
    const DeckPlan l(ell, {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 1}});
    for (PlanPoint q : {PlanPoint{3, 1}, PlanPoint{1, 3}, PlanPoint{0.5, 0.5}}) expect_static(ell, l.place(q), q);
    EXPECT_EQ(l.place({3, 3}).kind, WheelPlace::Kind::off);
}

// Every step from the start of the path, across its bends, and its end; the
// direction of travel of the leg each lies on.
TEST(LanePositions, EveryStepAlongThePolylineAndItsEnd)
{
    const std::vector<LanePosition> p = lane_positions({{0, 1}, {1, 1}, {1, 2.5}}, 0.4);
    const double along[] = {0, 0.4, 0.8, 1.2, 1.6, 2.0, 2.4, 2.5};
    ASSERT_EQ(p.size(), std::size(along));
    for (std::size_t k = 0; k < p.size(); ++k) EXPECT_DOUBLE_EQ(p[k].along, along[k]) << k;
    EXPECT_DOUBLE_EQ(p[2].x, 0.8);
    EXPECT_DOUBLE_EQ(p[2].cx, 1.0);
    EXPECT_DOUBLE_EQ(p[3].x, 1.0);
    EXPECT_NEAR(p[3].y, 1.2, 1e-15);
    EXPECT_DOUBLE_EQ(p[3].cy, 1.0);
    EXPECT_DOUBLE_EQ(p.back().y, 2.5);
    // A step past the end: the start and the end.
    EXPECT_EQ(lane_positions({{0, 0}, {3, 4}}, 7.0).size(), 2U);
}

// dx along the travel, dy to the left of the path as written, both ways.
TEST(LanePositions, WheelsAheadAlongTheTravelAndAcrossOnTheSameSide)
{
    const LanePosition at{10, 1.5, 0, 1, 3};  // travelling along +y
    const Wheel w{1.2, 2.0, -150, {}};
    const PlanPoint f = wheel_point(w, at, false);
    EXPECT_DOUBLE_EQ(f.x, 8.0);
    EXPECT_DOUBLE_EQ(f.y, 2.7);
    const LanePosition back{10, 1.5, 0, -1, 3};
    const PlanPoint b = wheel_point(w, back, true);
    EXPECT_DOUBLE_EQ(b.x, 8.0);
    EXPECT_DOUBLE_EQ(b.y, 0.3);
}

// The pieces of a strip on a bent path: their resultant is q times the
// strip's area, their moments those of its two rectangles.
TEST(LaneStrip, ResultantAndMomentsOfTheStrip)
{
    const std::vector<StripPiece> s = lane_strip({{0, 1}, {10, 1}, {10, 5}}, -2.0, 3.0, 0.25);
    double f = 0, mx = 0, my = 0;
    for (const StripPiece& p : s) {
        f += p.force;
        mx += p.force * p.at.y;
        my += p.force * p.at.x;
    }
    // The legs' rectangles: [0, 10] x [-0.5, 2.5] and [8.5, 11.5] x [1, 5].
    EXPECT_NEAR(f, -2.0 * (30 + 12), 1e-10);
    EXPECT_NEAR(mx, -2.0 * ((30 * 1.0) + (12 * 3.0)), 1e-9);
    EXPECT_NEAR(my, -2.0 * ((30 * 5.0) + (12 * 10.0)), 1e-9);
    EXPECT_EQ(s.size(), (40U * 12U) + (16U * 12U));
}

// The nodal shares of a lane load over a deck of 2 x 2 cells 4 x 3 against
// their exact values: bilinear weights are products of hat functions along
// x and y, so a node's share is q times the integrals of its two hats over
// the strip. Pieces that lie within one cell give them exactly; a piece
// that straddles a girder errs by at most the jump of the hat's slope there
// (2/3) times its width squared over 8, times the hat's integral along x (at
// most 4); one that straddles a cross beam likewise (1/2, times at most the
// strip's width).
TEST(LaneStrip, NodalSharesAgainstTheExactIntegralOfTheBilinearWeights)
{
    std::vector<PlanPoint> nodes;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) nodes.push_back({4.0 * c, 3.0 * r});
    std::vector<std::pair<std::int32_t, std::int32_t>> ends;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c) ends.emplace_back((3 * r) + c + 1, (3 * r) + c + 2);
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 2; ++r) ends.emplace_back((3 * r) + c + 1, (3 * r) + c + 4);
    const DeckPlan plan(nodes, ends);
    // The integral of the hat of node coordinate at (cells of size) from a to b.
    const auto hat = [](double at, double size, double a, double b) {
        const auto F = [&](double t) {  // the integral of the hat from -inf to t
            const double u = std::clamp((t - at) / size, -1.0, 1.0);
            return size * (u <= 0 ? (1 + u) * (1 + u) / 2 : 1 - ((1 - u) * (1 - u) / 2));
        };
        return F(b) - F(a);
    };
    const double q = -9.0;
    for (const auto& [y0, width, h, exact] : {std::tuple{2.0, 2.0, 0.25, true}, std::tuple{2.2, 2.0, 0.25, false},
                                              std::tuple{2.2, 2.0, 0.3, false}, std::tuple{2.2, 2.0, 0.15, false}}) {
        std::vector<double> share(nodes.size(), 0.0);
        for (const StripPiece& p : lane_strip({{0, y0}, {8, y0}}, q, width, h)) {
            const WheelPlace w = plan.place(p.at);
            if (w.kind == WheelPlace::Kind::cell)
                for (const auto& [n, s] : w.shares) share[static_cast<std::size_t>(n - 1)] += s * p.force;
            else if (w.kind == WheelPlace::Kind::element) {
                const auto [a, b] = ends[static_cast<std::size_t>(w.element - 1)];
                const PlanPoint A = nodes[static_cast<std::size_t>(a - 1)];
                const PlanPoint B = nodes[static_cast<std::size_t>(b - 1)];
                const double t = w.s / std::hypot(B.x - A.x, B.y - A.y);
                share[static_cast<std::size_t>(a - 1)] += (1 - t) * p.force;
                share[static_cast<std::size_t>(b - 1)] += t * p.force;
            }
        }
        const double da = width / std::ceil(width / h);
        const double dl = 8 / std::ceil(8 / h);
        const double bound = exact ? 1e-12 : std::fabs(q) * ((4 * (2.0 / 3) * da * da) + (width * 0.5 * dl * dl)) / 8;
        for (std::size_t n = 0; n < nodes.size(); ++n) {
            const double expected = q * hat(nodes[n].x, 4.0, 0, 8) * hat(nodes[n].y, 3.0, y0 - (width / 2), y0 + (width / 2));
            EXPECT_NEAR(share[n], expected, bound) << "node " << n + 1 << " y0 " << y0 << " h " << h;
        }
    }
}

}  // namespace
}  // namespace tvx
