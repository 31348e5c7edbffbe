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

// The cases the rule takes to make quantity q largest (sign 1) or smallest
// (-1), each handed to take(k, factor) in the order they are summed.
template <class Take>
void rule_take(const Rule& rule, const Rows& cases, std::size_t q, double sign, Take&& take)
{
    for (const Rule::Permanent& p : rule.permanent) {
        const double v = cases[p.k][q];
        const bool fav = sign * (p.favourable * v) > sign * (p.unfavourable * v);
        take(p.k, fav ? p.favourable : p.unfavourable);
    }
    // Each thread's own, kept from one call to the next.
    thread_local std::vector<const Rule::Variable*> best;
    thread_local std::vector<double> best_v;
    best.assign(static_cast<std::size_t>(rule.groups), nullptr);
    best_v.assign(static_cast<std::size_t>(rule.groups), 0.0);
    for (const Rule::Variable& x : rule.variable) {
        const double v = sign * (x.factor * cases[x.k][q]);
        if (!(v > 0)) continue;
        if (x.group < 0) {
            take(x.k, x.factor);
        } else if (v > best_v[static_cast<std::size_t>(x.group)]) {
            best[static_cast<std::size_t>(x.group)] = &x;
            best_v[static_cast<std::size_t>(x.group)] = v;
        }
    }
    for (const Rule::Variable* x : best)
        if (x) take(x->k, x->factor);
}

// The arrangement that makes quantity q largest (sign 1) or smallest (-1).
Extreme rule_extreme(const Rule& rule, const Rows& cases, std::size_t q, double sign, std::size_t from, std::size_t to)
{
    Extreme e;
    e.taken.reserve(rule.permanent.size() + rule.variable.size());
    rule_take(rule, cases, q, sign, [&](std::size_t k, double f) { e.taken.push_back({k, f}); });
    const std::size_t width = cases.empty() ? 0 : cases.front().size();
    e.with = combine(cases, e.taken, width, from, to);
    if (q < from || q >= to) e.with[q] = combine(cases, e.taken, width, q, q + 1)[q];
    e.value = e.with[q];
    return e;
}

}  // namespace

Bounds by_rule(const Rule& rule, const Rows& cases, std::size_t q, std::size_t from, std::size_t to)
{
    return {rule_extreme(rule, cases, q, 1, from, to), rule_extreme(rule, cases, q, -1, from, to)};
}

double rule_value(const Rule& rule, const Rows& cases, std::size_t q, double sign)
{
    double out = 0;
    bool first = true;
    rule_take(rule, cases, q, sign, [&](std::size_t k, double f) {
        out = first ? f * cases[k][q] : out + f * cases[k][q];
        first = false;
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
