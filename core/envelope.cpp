#include "envelope.hpp"

#include <cmath>

namespace tvx {

std::vector<double> combine(const Rows& rows, const std::vector<Taken>& taken, std::size_t width, std::size_t from, std::size_t to)
{
    std::vector<double> out(width, 0.0);
    to = to < width ? to : width;
    for (std::size_t t = 0; t < taken.size(); ++t) {
        const double f = taken[t].factor;
        const std::vector<double>& r = rows[taken[t].k];
        for (std::size_t q = from; q < to; ++q) out[q] = t == 0 ? f * r[q] : out[q] + f * r[q];
    }
    return out;
}

Bounds over_combinations(const Rows& combinations, std::size_t q)
{
    Bounds b;
    for (std::size_t k = 0; k < combinations.size(); ++k) {
        const double v = combinations[k][q];
        if (k == 0 || v > b.max.value) b.max = {v, combinations[k], k, {}, {}};
        if (k == 0 || v < b.min.value) b.min = {v, combinations[k], k, {}, {}};
    }
    return b;
}

namespace {

// The cases the rule takes to make quantity q largest and those it takes to
// make it smallest, handed to take_max(k, factor) and take_min(k, factor),
// each in the order they are summed. A value for the minimum is the one for
// the maximum times -1, its exact negative.
template <class Max, class Min>
void rule_take(const Rule& rule, const Rows& cases, std::size_t q, Max&& take_max, Min&& take_min)
{
    for (const Rule::Permanent& p : rule.permanent) {
        const double v = cases[p.k][q];
        const double f = p.favourable * v;
        const double u = p.unfavourable * v;
        take_max(p.k, f > u ? p.favourable : p.unfavourable);
        take_min(p.k, -f > -u ? p.favourable : p.unfavourable);
    }
    // The best member of each group for either extreme; each thread's own,
    // kept from one call to the next.
    struct Best {
        const Rule::Variable* max = nullptr;
        const Rule::Variable* min = nullptr;
        double max_v = 0, min_v = 0;
    };
    thread_local std::vector<Best> best;
    best.assign(static_cast<std::size_t>(rule.groups), Best{});
    for (const Rule::Variable& x : rule.variable) {
        const double v = x.factor * cases[x.k][q];
        const double w = -v;
        if (v > 0) {
            if (x.group < 0) {
                take_max(x.k, x.factor);
            } else if (Best& g = best[static_cast<std::size_t>(x.group)]; v > g.max_v) {
                g.max = &x;
                g.max_v = v;
            }
        }
        if (w > 0) {
            if (x.group < 0) {
                take_min(x.k, x.factor);
            } else if (Best& g = best[static_cast<std::size_t>(x.group)]; w > g.min_v) {
                g.min = &x;
                g.min_v = w;
            }
        }
    }
    for (const Best& g : best)
        if (g.max) take_max(g.max->k, g.max->factor);
    for (const Best& g : best)
        if (g.min) take_min(g.min->k, g.min->factor);
}

// The values of an arrangement taken for quantity q: its concomitant values
// from .. to - 1, and q's.
void arrangement_values(Extreme& e, const Rows& cases, std::size_t q, std::size_t from, std::size_t to)
{
    const std::size_t width = cases.empty() ? 0 : cases.front().size();
    e.with = combine(cases, e.taken, width, from, to);
    if (q < from || q >= to) e.with[q] = combine(cases, e.taken, width, q, q + 1)[q];
    e.value = e.with[q];
}

}  // namespace

Bounds by_rule(const Rule& rule, const Rows& cases, std::size_t q, std::size_t from, std::size_t to)
{
    Bounds b;
    b.max.taken.reserve(rule.permanent.size() + rule.variable.size());
    b.min.taken.reserve(rule.permanent.size() + rule.variable.size());
    rule_take(
        rule, cases, q, [&](std::size_t k, double f) { b.max.taken.push_back({k, f}); },
        [&](std::size_t k, double f) { b.min.taken.push_back({k, f}); });
    arrangement_values(b.max, cases, q, from, to);
    arrangement_values(b.min, cases, q, from, to);
    return b;
}

RuleValues rule_values(const Rule& rule, const Rows& cases, std::size_t q)
{
    RuleValues out;
    bool first_max = true, first_min = true;
    rule_take(
        rule, cases, q,
        [&](std::size_t k, double f) {
            out.max = first_max ? f * cases[k][q] : out.max + f * cases[k][q];
            first_max = false;
        },
        [&](std::size_t k, double f) {
            out.min = first_min ? f * cases[k][q] : out.min + f * cases[k][q];
            first_min = false;
        });
    return out;
}

SpanPeak span_peak(const std::vector<double>& s, const std::vector<double>& y, double sign, const std::vector<bool>& corner)
{
    SpanPeak p;
    for (std::size_t j = 0; j < y.size(); ++j)
        if (j == 0 || sign * y[j] > sign * p.value) p = {s[j], y[j], j};
    const std::size_t j = p.sample;
    if (j == 0 || j + 1 >= y.size() || (j < corner.size() && corner[j])) return p;
    // The parabola through (s0, y0), (s1, y1), (s2, y2): its slopes on the
    // two intervals and their change give the vertex.
    const double h0 = s[j] - s[j - 1];
    const double h1 = s[j + 1] - s[j];
    const double d0 = (y[j] - y[j - 1]) / h0;
    const double d1 = (y[j + 1] - y[j]) / h1;
    const double a = (d1 - d0) / (h0 + h1);  // half the second derivative
    if (!(sign * a < 0)) return p;
    // y = y1 + b (x - s1) + a (x - s1)^2 with b the slope at s1.
    const double b = d0 + a * h0;
    const double t = -b / (2 * a);
    if (!(t >= -h0 && t <= h1)) return p;
    p.s = s[j] + t;
    p.value = y[j] + (b * t) / 2;
    return p;
}

}  // namespace tvx
