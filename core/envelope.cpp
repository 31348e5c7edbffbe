#include "envelope.hpp"

#include <cmath>

namespace tvx {

std::vector<double> combine(const Rows& rows, const std::vector<Taken>& taken, std::size_t width)
{
    std::vector<double> out(width, 0.0);
    for (std::size_t t = 0; t < taken.size(); ++t) {
        const std::vector<double>& r = rows[taken[t].k];
        for (std::size_t q = 0; q < width; ++q) out[q] = t == 0 ? taken[t].factor * r[q] : out[q] + taken[t].factor * r[q];
    }
    return out;
}

Bounds over_combinations(const Rows& combinations, std::size_t q)
{
    Bounds b;
    for (std::size_t k = 0; k < combinations.size(); ++k) {
        const double v = combinations[k][q];
        if (k == 0 || v > b.max.value) b.max = {v, combinations[k], k, {}};
        if (k == 0 || v < b.min.value) b.min = {v, combinations[k], k, {}};
    }
    return b;
}

namespace {

// The arrangement that makes quantity q largest (sign 1) or smallest (-1).
Extreme rule_extreme(const Rule& rule, const Rows& cases, std::size_t q, double sign)
{
    Extreme e;
    for (const Rule::Permanent& p : rule.permanent) {
        const double v = cases[p.k][q];
        const bool fav = sign * (p.favourable * v) > sign * (p.unfavourable * v);
        e.taken.push_back({p.k, fav ? p.favourable : p.unfavourable});
    }
    std::vector<const Rule::Variable*> best(static_cast<std::size_t>(rule.groups), nullptr);
    std::vector<double> best_v(static_cast<std::size_t>(rule.groups), 0.0);
    for (const Rule::Variable& x : rule.variable) {
        const double v = sign * (x.factor * cases[x.k][q]);
        if (!(v > 0)) continue;
        if (x.group < 0) {
            e.taken.push_back({x.k, x.factor});
        } else if (v > best_v[static_cast<std::size_t>(x.group)]) {
            best[static_cast<std::size_t>(x.group)] = &x;
            best_v[static_cast<std::size_t>(x.group)] = v;
        }
    }
    for (const Rule::Variable* x : best)
        if (x) e.taken.push_back({x->k, x->factor});
    const std::size_t width = cases.empty() ? 0 : cases.front().size();
    e.with = combine(cases, e.taken, width);
    e.value = e.with.empty() ? 0 : e.with[q];
    return e;
}

}  // namespace

Bounds by_rule(const Rule& rule, const Rows& cases, std::size_t q)
{
    return {rule_extreme(rule, cases, q, 1), rule_extreme(rule, cases, q, -1)};
}

SpanPeak span_peak(const std::vector<double>& s, const std::vector<double>& y, double sign)
{
    SpanPeak p;
    for (std::size_t j = 0; j < y.size(); ++j)
        if (j == 0 || sign * y[j] > sign * p.value) p = {s[j], y[j], j};
    const std::size_t j = p.sample;
    if (j == 0 || j + 1 >= y.size()) return p;
    const double curvature = y[j - 1] - 2 * y[j] + y[j + 1];
    if (!(sign * curvature < 0)) return p;
    const double t = (y[j - 1] - y[j + 1]) / (2 * curvature);
    if (!(std::abs(t) <= 1)) return p;
    p.s = s[j] + t * (s[j + 1] - s[j]);
    p.value = y[j] - ((y[j - 1] - y[j + 1]) * t) / 4;
    return p;
}

}  // namespace tvx
