// Combinations and envelopes of results as pure functions of tables: the
// values of the quantities of one place (a node, an element, a support) in
// each load case or combination in, their factored sums and their extremes,
// with what governs each, out.
#pragma once

#include <cstddef>
#include <vector>

namespace tvx {

// rows[k][q]: quantity q of one place in case (or combination) k.
using Rows = std::vector<std::vector<double>>;

// A case taken with its factor; k indexes the rows.
struct Taken {
    std::size_t k = 0;
    double factor = 0;
};

// The factored sum of the rows taken, in their order (the first term f*x,
// each further one added to it); all zeros when none is taken. Only the
// quantities from .. to - 1 are summed, the others are left 0.
std::vector<double> combine(const Rows& rows, const std::vector<Taken>& taken, std::size_t width, std::size_t from = 0,
                            std::size_t to = static_cast<std::size_t>(-1));

// One extreme of a quantity: its value, every quantity of the place in the
// same arrangement (the concomitant values), and what governs it: the
// combination (an index of the rows) or the cases taken with their factors.
struct Extreme {
    double value = 0;
    std::vector<double> with;
    std::size_t combination = 0;
    std::vector<Taken> taken;
    std::vector<Extreme> added;  // the extremes of further envelopes added to this one
};
struct Bounds {
    Extreme max, min;
};

// Over combinations: the largest and smallest value of quantity q; on a tie
// the combination given first.
Bounds over_combinations(const Rows& combinations, std::size_t q);

// The design rule over cases: for the maximum, every permanent case with the
// one of its two factors that gives the larger value, every variable case
// outside the groups where its factored value is positive, and of each
// exclusive group the member with the largest positive factored value, or
// none; for the minimum the same the other way round. A permanent case whose
// two factors give the same value takes the unfavourable one. The
// concomitant values are formed for the quantities from .. to - 1 (and q).
struct Rule {
    struct Permanent {
        std::size_t k;
        double favourable, unfavourable;
    };
    struct Variable {
        std::size_t k;
        double factor;
        int group;  // -1 outside the groups
    };
    std::vector<Permanent> permanent;
    std::vector<Variable> variable;
    int groups = 0;
};
Bounds by_rule(const Rule& rule, const Rows& cases, std::size_t q, std::size_t from = 0,
               std::size_t to = static_cast<std::size_t>(-1));
// The values alone of by_rule()'s maximum and minimum of quantity q, the
// same bits.
struct RuleValues {
    double max = 0, min = 0;
};
RuleValues rule_values(const Rule& rule, const Rows& cases, std::size_t q);

// The extreme of a line sampled at s[j] (increasing) with values y[j], the
// largest when sign is 1 and the smallest when it is -1: the best sample,
// moved to the vertex of the parabola through it and its two neighbours
// when that lies between them, unless the line has a corner there
// (corner[j]). Exact for a quadratic.
struct SpanPeak {
    double s = 0;
    double value = 0;
    std::size_t sample = 0;  // the best sample
};
SpanPeak span_peak(const std::vector<double>& s, const std::vector<double>& y, double sign, const std::vector<bool>& corner = {});

}  // namespace tvx
