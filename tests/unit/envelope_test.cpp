// Combinations and envelopes as functions of tables, without a solve: the
// factored sums, the extremes over combinations with their ties, the design
// rule with favourable and unfavourable permanent factors, variable cases
// taken only where they make things worse and exclusive groups, and the
// peak of a sampled line.
#include "envelope.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

namespace tvx {
namespace {

// Three cases (0 permanent "dati", 1 and 2 variable), two quantities.
const Rows cases = {{10.0, -4.0}, {3.0, 2.0}, {-5.0, 6.0}};

TEST(Combine, FactoredSumInTheOrderGiven)
{
    EXPECT_EQ(combine(cases, {{0, 1.35}, {2, 1.5}}, 2), (std::vector<double>{1.35 * 10.0 + 1.5 * -5.0, 1.35 * -4.0 + 1.5 * 6.0}));
    EXPECT_EQ(combine(cases, {}, 2), (std::vector<double>{0.0, 0.0}));
    // A single term is its product, not 0 + product: a -0.0 stays -0.0.
    EXPECT_TRUE(std::signbit(combine({{0.0}}, {{0, -1.0}}, 1)[0]));
}

TEST(OverCombinations, ExtremesWithTheRowThatGivesThemFirstOnATie)
{
    const Rows combos = {{1.0, 5.0}, {3.0, 5.0}, {-2.0, 5.0}, {3.0, 0.0}};
    const Bounds b = over_combinations(combos, 0);
    EXPECT_EQ(b.max.value, 3.0);
    EXPECT_EQ(b.max.combination, 1u);
    EXPECT_EQ(b.max.with, combos[1]);
    EXPECT_EQ(b.min.value, -2.0);
    EXPECT_EQ(b.min.combination, 2u);
    const Bounds t = over_combinations(combos, 1);
    EXPECT_EQ(t.max.combination, 0u);
    EXPECT_EQ(t.min.combination, 3u);
}

struct RuleCase {
    const char* name;
    Rule rule;
    std::size_t q;
    double max, min;
    std::vector<Taken> max_taken, min_taken;
};
void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }

bool same(const std::vector<Taken>& a, const std::vector<Taken>& b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].k != b[i].k || a[i].factor != b[i].factor) return false;
    return true;
}

class ByRule : public ::testing::TestWithParam<RuleCase> {};

TEST_P(ByRule, TakesWhatMakesTheQuantityWorse)
{
    const RuleCase& c = GetParam();
    const Bounds b = by_rule(c.rule, cases, c.q);
    EXPECT_DOUBLE_EQ(b.max.value, c.max);
    EXPECT_DOUBLE_EQ(b.min.value, c.min);
    EXPECT_TRUE(same(b.max.taken, c.max_taken));
    EXPECT_TRUE(same(b.min.taken, c.min_taken));
    // The concomitant value of the other quantity is that of the same arrangement.
    EXPECT_EQ(b.max.with, combine(cases, b.max.taken, 2));
}

INSTANTIATE_TEST_SUITE_P(
    Rules, ByRule,
    ::testing::Values(
        // dati = 10: the larger factor for the max, the smaller for the min.
        RuleCase{"PermanentBothWays", {{{0, 1.0, 1.35}}, {}, 0}, 0, 13.5, 10.0, {{0, 1.35}}, {{0, 1.0}}},
        // dati = -4 on the second quantity: the other way round.
        RuleCase{"PermanentNegative", {{{0, 1.0, 1.35}}, {}, 0}, 1, -4.0, -5.4, {{0, 1.0}}, {{0, 1.35}}},
        // Variable cases only where positive for the max, negative for the min.
        RuleCase{"VariableWhereWorse",
                 {{{0, 1.0, 1.0}}, {{1, 1.5, -1}, {2, 1.5, -1}}, 0},
                 0,
                 10.0 + 4.5,
                 10.0 - 7.5,
                 {{0, 1.0}, {1, 1.5}},
                 {{0, 1.0}, {2, 1.5}}},
        // In one group only the worst member: for the second quantity both are
        // positive, 2*1.5 = 3 against 6*1.5 = 9.
        RuleCase{"ExclusiveGroup",
                 {{{0, 1.0, 1.0}}, {{1, 1.5, 0}, {2, 1.5, 0}}, 1},
                 1,
                 -4.0 + 9.0,
                 -4.0,
                 {{0, 1.0}, {2, 1.5}},
                 {{0, 1.0}}},
        // A permanent case that is zero takes its unfavourable factor; nothing else applies.
        RuleCase{"ZeroPermanent", {{{1, 0.0, 1.5}}, {}, 0}, 0, 4.5, 0.0, {{1, 1.5}}, {{1, 0.0}}},
        RuleCase{"NothingTaken", {{}, {{1, 1.5, -1}}, 0}, 1, 3.0, 0.0, {{1, 1.5}}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The value alone of an extreme is the same bits as by_rule's, the terms
// summed in the same order: permanent cases, the variable ones outside the
// groups, then each group's member. Magnitudes far apart make a sum in
// another order round differently.
TEST(ByRule, ValueAloneIsTheSameBits)
{
    const Rows rows = {{0.1, -7.3}, {1e16, 0.3}, {-3.3, 1e15}, {0.7, -0.1}, {1e-3, 2.2}, {2.2, -1e16}};
    const Rule rule{{{0, 1.0, 1.35}}, {{1, 1.5, 0}, {2, 1.35, -1}, {3, 1.5, 0}, {4, 0.9, -1}, {5, 1.5, 1}}, 2};
    for (std::size_t q : {0u, 1u}) {
        const Bounds b = by_rule(rule, rows, q);
        const RuleValues v = rule_values(rule, rows, q);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(v.max), std::bit_cast<std::uint64_t>(b.max.value)) << q;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(v.min), std::bit_cast<std::uint64_t>(b.min.value)) << q;
    }
}

TEST(SpanPeak, VertexOfAQuadraticBetweenSamples)
{
    // M(x) = 3 + 2 x - x^2: maximum 4 at x = 1, so at s = 0.9; minimum at the end.
    // Samples of M(s + 0.1), so that the vertex falls between two of them.
    std::vector<double> s, y;
    for (int j = 0; j <= 16; ++j) {
        s.push_back(4.0 * j / 16);
        const double x = s.back() + 0.1;
        y.push_back(3 + 2 * x - x * x);
    }
    const SpanPeak hi = span_peak(s, y, 1);
    EXPECT_NEAR(hi.s, 0.9, 1e-12);
    EXPECT_NEAR(hi.value, 4.0, 1e-12);
    const SpanPeak lo = span_peak(s, y, -1);
    EXPECT_EQ(lo.s, 4.0);
    EXPECT_EQ(lo.sample, 16u);
    // A line: the best end, no vertex.
    const SpanPeak line = span_peak({0, 1, 2}, {1, 2, 3}, 1);
    EXPECT_EQ(line.s, 2.0);
    EXPECT_EQ(line.value, 3.0);
}

}  // namespace
}  // namespace tvx
