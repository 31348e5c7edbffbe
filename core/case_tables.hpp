// The results of the load cases as tables for combinations and envelopes:
// for each place (a node, an element, a support) one row of values per case,
// computed through the functions the report and the results use, so a
// case's values are those of a single run with its loads. Combinations and
// envelopes are formed from these rows alone (envelope.hpp).
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "case_solve.hpp"
#include "cases.hpp"
#include "envelope.hpp"
#include "moving.hpp"
#include "report.hpp"
#include "results.hpp"

namespace tvx {

// An element kind whose load cases can be tabled: results beyond the report,
// and point and patch loads.
template <class K>
concept CaseKind = ResultsKind<K> && SpanLoadKind<K>;

// The layout of an element's row: the end forces of the general solution
// (the report's names, its station moments apart), the bending moment at the
// report's five stations s = k*LE/4, on a soil its compression there (the
// soil pressure, a force per unit length), and the bending moment at the
// element's samples along the span.
struct ElementLayout {
    static constexpr std::size_t stations = 5;
    static constexpr int intervals = 16;
    std::vector<std::string> end_names;
    bool soil = false;
    // The values beside an end force's extremes: the end forces and, where
    // the general solution gives the end bending moments only as station
    // moments, the moments at s = 0 and s = LE as MFI and MFJ; by name and
    // place in the row.
    std::vector<std::string> end_with_names;
    std::vector<std::size_t> end_with;

    std::size_t end(std::size_t q) const { return q; }
    std::size_t station(std::size_t q) const { return end_names.size() + q; }
    std::size_t pressure(std::size_t q) const { return end_names.size() + stations + q; }
    std::size_t sample(std::size_t j) const { return end_names.size() + stations + (soil ? stations : 0) + j; }
    // One past the last place of end_with.
    std::size_t end_with_to() const { return end_with.empty() ? 0 : *std::max_element(end_with.begin(), end_with.end()) + 1; }

    // The forces beside a bending moment's extreme along the span, at its
    // abscissa s, in this order: the shear T and the torque Mt on the side of
    // end i and on the side of end j of s, on a soil its compression.
    enum SpanForce : std::size_t { shear_i, shear_j, torque_i, torque_j, compression };
    std::size_t span_width() const { return soil ? 5 : 4; }
};

// The abscissae at which an element's bending moment is sampled for its
// extremes along the span: 16 equal intervals and every point load of the
// cases inside the span, where the moment has a corner.
struct Samples {
    std::vector<double> s;
    std::vector<bool> corner;
};

template <int m>
Samples element_samples(std::initializer_list<const std::vector<CaseState<m>>*> states, std::int32_t N, double LE)
{
    std::vector<std::pair<double, bool>> v;
    for (int j = 0; j <= ElementLayout::intervals; ++j) v.push_back({LE * j / ElementLayout::intervals, false});
    for (const std::vector<CaseState<m>>* list : states)
        for (const CaseState<m>& st : *list)
            for (const PointLoad& p : st.point[N])
                if (p.s > 0 && p.s < LE) v.push_back({p.s, true});
    std::sort(v.begin(), v.end());
    Samples out;
    for (const auto& [s, corner] : v) {
        if (!out.s.empty() && out.s.back() == s) {
            out.corner.back() = out.corner.back() || corner;
            continue;
        }
        out.s.push_back(s);
        out.corner.push_back(corner);
    }
    return out;
}

// The station moments of the report's general solution, where it has them.
inline bool is_station_name(std::string_view name) { return name.size() == 3 && name.substr(0, 2) == "SM"; }

// Where an end force of the general solution lies along the element and
// what it is: the shear T, the bending moment M or the torque Mt at end i
// (s = 0) or end j (s = LE).
struct EndPlace {
    double SpanState::*what;
    bool at_j;
};
inline EndPlace end_place(std::string_view name)
{
    if (name == "TI") return {&SpanState::T, false};
    if (name == "TJ") return {&SpanState::T, true};
    if (name == "MFI") return {&SpanState::M, false};
    if (name == "MFJ") return {&SpanState::M, true};
    if (name == "Mti" || name == "MTI") return {&SpanState::Mt, false};
    return {&SpanState::Mt, true};
}

template <CaseKind K>
ElementLayout element_layout(Model<K::m>& md)
{
    ElementLayout L;
    L.soil = Results<K>::has_soil;
    if (md.ne() > 0)
        for (const NamedValue& v : Results<K>::forces(md, 1).general)
            if (!is_station_name(v.name)) L.end_names.emplace_back(v.name);
    L.end_with_names = L.end_names;
    for (std::size_t q = 0; q < L.end_names.size(); ++q) L.end_with.push_back(L.end(q));
    if (!L.end_names.empty() && std::find(L.end_names.begin(), L.end_names.end(), "MFI") == L.end_names.end()) {
        L.end_with_names.insert(L.end_with_names.end(), {"MFI", "MFJ"});
        L.end_with.insert(L.end_with.end(), {L.station(0), L.station(ElementLayout::stations - 1)});
    }
    return L;
}

// The fixed-end state of the point and patch loads of element N in st, at s.
template <CaseKind K>
SpanState point_and_patch_state(const Model<K::m>& md, const CaseState<K::m>& st, std::int32_t N, double s)
{
    SpanState sum;
    const auto add = [&](const SpanState& x) {
        sum.T = sum.T + x.T;
        sum.M = sum.M + x.M;
        sum.Mt = sum.Mt + x.Mt;
        sum.w = sum.w + x.w;
    };
    for (const PointLoad& p : st.point[N]) add(K::point_state(md, N, p, s));
    for (const PatchLoad& q : st.patch[N]) add(K::patch_state(md, N, q, s));
    return sum;
}

// The general solution of element N for the loads and results the model
// holds, with the point and patch loads of st: the report's values and
// names, the fixed-end state of those loads added where it lies.
template <CaseKind K>
std::vector<NamedValue> general_values(Model<K::m>& md, std::int32_t N, const CaseState<K::m>& st)
{
    std::vector<NamedValue> g = Results<K>::forces(md, N).general;
    if (!st.has_point_or_patch(N)) return g;
    const double LE = md.PA[N].LE;
    int station = 0;
    for (NamedValue& v : g) {
        if (is_station_name(v.name)) {
            v.value = v.value + point_and_patch_state<K>(md, st, N, LE * (station++) / 4).M;
        } else {
            const EndPlace at = end_place(v.name);
            v.value = v.value + point_and_patch_state<K>(md, st, N, at.at_j ? LE : 0.0).*at.what;
        }
    }
    return g;
}

// The bending moment of the general solution along element N, the same way.
template <CaseKind K>
Line moment_line(Model<K::m>& md, std::int32_t N, const CaseState<K::m>& st)
{
    const Line M = Results<K>::moment(md, N);
    if (!st.has_point_or_patch(N)) return M;
    return [&md, &st, N, M](double s) { return M(s) + point_and_patch_state<K>(md, st, N, s).M; };
}

// The forces of element N at s beside the bending moment, in the order of
// ElementLayout::SpanForce, for the loads and results the model holds, with
// the point and patch loads of st. A point load inside the span at s makes
// the shear and the torque jump: on the side of end i they are those on the
// side of end j plus its Fz and its Mt. At an end both sides are the end's.
template <CaseKind K>
std::vector<double> span_forces(Model<K::m>& md, std::int32_t N, const ElementLayout& L, const CaseState<K::m>& st, double s)
{
    const bool extra = st.has_point_or_patch(N);
    const SpanState x = extra ? point_and_patch_state<K>(md, st, N, s) : SpanState{};
    const double T = extra ? Results<K>::shear(md, N)(s) + x.T : Results<K>::shear(md, N)(s);
    const double Mt = extra ? Results<K>::torque(md, N)(s) + x.Mt : Results<K>::torque(md, N)(s);
    double Fz = 0;
    double C = 0;
    if (extra && s > 0 && s < md.PA[N].LE)
        for (const PointLoad& p : st.point[N])
            if (p.s == s) {
                Fz = Fz + p.Fz;
                C = C + p.Mt;
            }
    std::vector<double> v(L.span_width(), 0.0);
    v[ElementLayout::shear_i] = T + Fz;
    v[ElementLayout::shear_j] = T;
    v[ElementLayout::torque_i] = Mt + C;
    v[ElementLayout::torque_j] = Mt;
    if constexpr (Results<K>::has_soil) {
        const double compression = Results<K>::soil(md, N).compression(s);
        v[ElementLayout::compression] = extra ? compression - md.PT[md.PA[N].KE].KF * x.w : compression;
    }
    return v;
}

// The row of element N for the loads and results the model holds, with the
// point and patch loads of st, written to row (whose room is kept from one
// row to the next).
template <CaseKind K>
void element_row(Model<K::m>& md, std::int32_t N, const ElementLayout& L, const CaseState<K::m>& st, const Samples& samples,
                 std::vector<double>& row)
{
    row.assign(L.sample(samples.s.size()), 0.0);
    const double LE = md.PA[N].LE;
    std::size_t q = 0;
    std::size_t stations = 0;
    for (const NamedValue& v : general_values<K>(md, N, st)) {
        if (is_station_name(v.name))
            row[L.station(stations++)] = v.value;
        else
            row[L.end(q++)] = v.value;
    }
    // The bending moment as moment_line() gives it.
    const Line M = Results<K>::moment(md, N);
    const bool extra = st.has_point_or_patch(N);
    const auto moment = [&](double s) { return extra ? M(s) + point_and_patch_state<K>(md, st, N, s).M : M(s); };
    if (stations == 0)
        for (std::size_t k = 0; k < ElementLayout::stations; ++k) row[L.station(k)] = moment(LE * static_cast<double>(k) / 4);
    if constexpr (Results<K>::has_soil) {
        const SoilLine soil = Results<K>::soil(md, N);
        const double KF = md.PT[md.PA[N].KE].KF;
        for (std::size_t k = 0; k < ElementLayout::stations; ++k) {
            const double s = LE * static_cast<double>(k) / 4;
            row[L.pressure(k)] = extra ? soil.compression(s) - KF * point_and_patch_state<K>(md, st, N, s).w : soil.compression(s);
        }
    }
    for (std::size_t j = 0; j < samples.s.size(); ++j) row[L.sample(j)] = moment(samples.s[j]);
}

template <CaseKind K>
std::vector<double> element_row(Model<K::m>& md, std::int32_t N, const ElementLayout& L, const CaseState<K::m>& st,
                                const Samples& samples)
{
    std::vector<double> row;
    element_row<K>(md, N, L, st, samples, row);
    return row;
}

// An extreme of the bending moment along an element: the peak and the
// arrangement that gives it.
struct SpanExtreme {
    SpanPeak peak;
    Extreme extreme;
};
struct SpanBounds {
    SpanExtreme max, min;
};

// The bending moment's extremes along an element over arrangements each
// at its own peak, with the first on a tie.
inline SpanBounds span_over_rows(const Rows& rows, const ElementLayout& L, const Samples& at,
                                 const std::vector<double>& hi_added = {}, const std::vector<double>& lo_added = {})
{
    const auto samples = [&](const std::vector<double>& row, const std::vector<double>& added) {
        std::vector<double> y(row.begin() + static_cast<std::ptrdiff_t>(L.sample(0)), row.end());
        for (std::size_t j = 0; j < added.size(); ++j) y[j] = y[j] + added[j];
        return y;
    };
    SpanBounds b;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const SpanPeak hi = span_peak(at.s, samples(rows[k], hi_added), 1, at.corner);
        const SpanPeak lo = span_peak(at.s, samples(rows[k], lo_added), -1, at.corner);
        if (k == 0 || hi.value > b.max.peak.value) b.max = {hi, {hi.value, rows[k], k, {}, {}}};
        if (k == 0 || lo.value < b.min.peak.value) b.min = {lo, {lo.value, rows[k], k, {}, {}}};
    }
    return b;
}

inline std::string factor_text(double f) { return fixed(f, 0, 3); }

// One envelope of the case file, resolved to the rows of the cases.
template <int m>
struct EnvelopeTables {
    using Storage = Rows;
    Envelope envelope;
    std::vector<std::string> case_names;         // of the rows, "dati" first
    std::vector<std::string> combination_names;  // of the envelope's combinations
    std::vector<std::vector<Taken>> combinations;
    Rule rule;

    // The rows the extremes are taken over: the cases for a rule, the
    // envelope's combinations (formed in storage) otherwise.
    const Rows& prepare(const Rows& cases, Rows& storage) const
    {
        if (envelope.by_rule()) return cases;
        storage.clear();
        const std::size_t width = cases.empty() ? 0 : cases.front().size();
        for (const std::vector<Taken>& c : combinations) storage.push_back(combine(cases, c, width));
        return storage;
    }
    // The extremes of quantity q, with the concomitant values of the
    // quantities from .. to - 1.
    Bounds bounds(const Rows& prepared, std::size_t q, std::size_t from, std::size_t to) const
    {
        return envelope.by_rule() ? by_rule(rule, prepared, q, from, to) : over_combinations(prepared, q);
    }

    // The bending moment's extremes along an element: over combinations
    // each combination's own peak; by rule the arrangement that governs the
    // worst sample, at its own peak.
    SpanBounds span_bounds(const Rows& prepared, const ElementLayout& L, const Samples& at) const
    {
        const auto samples = [&](const std::vector<double>& row) {
            return std::vector<double>(row.begin() + static_cast<std::ptrdiff_t>(L.sample(0)), row.end());
        };
        if (!envelope.by_rule()) return span_over_rows(prepared, L, at);
        SpanBounds b;
        // The worst samples by their values, then their arrangements.
        std::size_t hi = 0, lo = 0;
        double vhi = 0, vlo = 0;
        for (std::size_t j = 0; j < at.s.size(); ++j) {
            const RuleValues v = rule_values(rule, prepared, L.sample(j));
            const double x = v.max;
            const double y = v.min;
            if (j == 0 || x > vhi) {
                hi = j;
                vhi = x;
            }
            if (j == 0 || y < vlo) {
                lo = j;
                vlo = y;
            }
        }
        if (!at.s.empty()) {
            b.max.extreme = bounds(prepared, L.sample(hi), L.sample(hi), L.sample(hi) + 1).max;
            b.min.extreme = bounds(prepared, L.sample(lo), L.sample(lo), L.sample(lo) + 1).min;
        }
        const std::size_t width = prepared.empty() ? 0 : prepared.front().size();
        b.max.extreme.with = combine(prepared, b.max.extreme.taken, width, L.sample(0));
        b.min.extreme.with = combine(prepared, b.min.extreme.taken, width, L.sample(0));
        b.max.peak = span_peak(at.s, samples(b.max.extreme.with), 1, at.corner);
        b.min.peak = span_peak(at.s, samples(b.min.extreme.with), -1, at.corner);
        return b;
    }

    // The cases the arrangement of extreme e takes, marked in taken (by the
    // rows of the cases); the values of that arrangement from those rows,
    // summed as its own rows are.
    void rows_taken(const Extreme& e, std::vector<bool>& taken) const
    {
        for (const Taken& x : arrangement(e)) taken[x.k] = true;
    }
    std::vector<double> arrangement_values(const Extreme& e, const Rows& cases, std::size_t width) const
    {
        return combine(cases, arrangement(e), width);
    }
    const std::vector<Taken>& arrangement(const Extreme& e) const { return envelope.by_rule() ? e.taken : combinations[e.combination]; }

    // What governs an extreme: the combination, or the cases taken with
    // their factors ("1.350*dati + 1.500*G2"; "nessun caso" when none is).
    std::string governs(const Extreme& e) const
    {
        std::string s;
        governs_text(e, [&](std::string_view t) { s += t; });
        return s;
    }
    // The same written to out, piece by piece.
    void governs(Report& out, const Extreme& e) const
    {
        governs_text(e, [&](std::string_view t) { out << t; });
    }

    // The text of each case with each factor the rule gives it, " + " in
    // front, formed once for the many lines that name them.
    std::vector<std::vector<std::pair<double, std::string>>> terms;
    void form_terms()
    {
        terms.assign(case_names.size(), {});
        const auto add = [&](std::size_t k, double f) { terms[k].emplace_back(f, " + " + factor_text(f) + "*" + case_names[k]); };
        for (const Rule::Permanent& p : rule.permanent) {
            add(p.k, p.favourable);
            add(p.k, p.unfavourable);
        }
        for (const Rule::Variable& x : rule.variable) add(x.k, x.factor);
    }
    const std::string* known_term(const Taken& x) const
    {
        if (x.k < terms.size())
            for (const auto& [f, text] : terms[x.k])
                if (std::bit_cast<std::uint64_t>(f) == std::bit_cast<std::uint64_t>(x.factor)) return &text;
        return nullptr;
    }

private:
    template <class Put>
    void governs_text(const Extreme& e, Put&& put) const
    {
        if (!envelope.by_rule()) {
            put(combination_names[e.combination]);
            return;
        }
        if (e.taken.empty()) put("nessun caso");
        for (std::size_t i = 0; i < e.taken.size(); ++i) {
            const Taken& x = e.taken[i];
            if (const std::string* t = known_term(x)) {
                put(std::string_view(*t).substr(i == 0 ? 3 : 0));
            } else {
                if (i > 0) put(" + ");
                put(factor_text(x.factor) + "*" + case_names[x.k]);
            }
        }
    }
};

// Where a vehicle stands: which vehicle (of the case file's) on which lane,
// which way, the distance of its reference point along the lane's path from
// the path's first point (whichever way it runs) and the point itself, and
// whether a wheel is off the deck there.
struct VehicleAt {
    std::size_t vehicle = 0, lane = 0;
    bool back = false;
    double along = 0;
    double x = 0, y = 0;
    bool off = false;
};

// One moving load of the case file, resolved to the rows: the rows of its
// positions (after those of the cases), each taken with the factor (times
// its lane's) and with the cases and combinations it adds, and the
// envelopes it adds, each with its extreme of the same sense. One vehicle
// at a time, an extreme's combination is the index of the position; with
// every lane loaded at once, its taken are the positions chosen, lane by
// lane. Its added are the extremes of the envelopes added.
template <int m>
struct MovingTables {
    Moving moving;
    std::vector<std::size_t> rows;
    std::vector<VehicleAt> at;
    std::vector<double> factors;                  // of the positions
    std::vector<std::vector<std::size_t>> lanes;  // the positions on each lane of the moving load
    std::size_t off = 0;  // positions with a wheel off the deck
    std::vector<std::string> vehicle_names, lane_names;
    std::vector<Taken> added_cases;  // the cases added, with their factors
    std::vector<EnvelopeTables<m>> added;

    struct Storage {
        Rows rows;
        std::vector<double> base;  // the cases added, when every lane is loaded at once
        std::vector<Rows> storage;
        std::vector<const Rows*> added;
    };
    const Storage& prepare(const Rows& all, Storage& s) const
    {
        s.rows.clear();
        const std::size_t width = all.empty() ? 0 : all.front().size();
        std::vector<Taken> taken{{0, moving.factor}};
        if (moving.simultaneous)
            s.base = combine(all, added_cases, width);
        else
            taken.insert(taken.end(), added_cases.begin(), added_cases.end());
        for (std::size_t k = 0; k < rows.size(); ++k) {
            taken.front() = {rows[k], factors[k]};
            s.rows.push_back(combine(all, taken, width));
        }
        s.storage.resize(added.size());
        s.added.clear();
        for (std::size_t a = 0; a < added.size(); ++a) s.added.push_back(&added[a].prepare(all, s.storage[a]));
        return s;
    }

    Bounds bounds(const Storage& s, std::size_t q, std::size_t from, std::size_t to) const
    {
        Bounds b = moving.simultaneous ? every_lane(s, q) : over_combinations(s.rows, q);
        for (std::size_t a = 0; a < added.size(); ++a) {
            const Bounds x = added[a].bounds(*s.added[a], q, from, to);
            add(b.max, x.max);
            add(b.min, x.min);
        }
        return b;
    }

    // One vehicle at a time, each position at its own peak; with every lane
    // loaded, the arrangement of the worst sample at its own peak. The
    // envelopes' extremes at every sample are added to the lines.
    SpanBounds span_bounds(const Storage& s, const ElementLayout& L, const Samples& at_s) const
    {
        std::vector<double> hi, lo;
        std::vector<std::vector<Bounds>> x(added.size());
        for (std::size_t a = 0; a < added.size(); ++a)
            for (std::size_t j = 0; j < at_s.s.size(); ++j) {
                x[a].push_back(added[a].bounds(*s.added[a], L.sample(j), L.sample(j), L.sample(j) + 1));
                if (a == 0) {
                    hi.push_back(x[a][j].max.value);
                    lo.push_back(x[a][j].min.value);
                } else {
                    hi[j] = hi[j] + x[a][j].max.value;
                    lo[j] = lo[j] + x[a][j].min.value;
                }
            }
        SpanBounds b;
        if (moving.simultaneous) {
            for (std::size_t j = 0; j < at_s.s.size(); ++j) {
                const Bounds y = every_lane(s, L.sample(j));
                const double h = hi.empty() ? y.max.value : y.max.value + hi[j];
                const double l = lo.empty() ? y.min.value : y.min.value + lo[j];
                if (j == 0 || h > b.max.extreme.value) b.max.extreme = {h, {}, 0, y.max.taken, {}};
                if (j == 0 || l < b.min.extreme.value) b.min.extreme = {l, {}, 0, y.min.taken, {}};
            }
            const auto peak = [&](SpanExtreme& e, const std::vector<double>& added_line, double sign) {
                e.extreme.with = lanes_sum(s, e.extreme.taken);
                std::vector<double> y(e.extreme.with.begin() + static_cast<std::ptrdiff_t>(L.sample(0)), e.extreme.with.end());
                for (std::size_t j = 0; j < added_line.size(); ++j) y[j] = y[j] + added_line[j];
                e.peak = span_peak(at_s.s, y, sign, at_s.corner);
                e.extreme.value = e.peak.value;
            };
            peak(b.max, hi, 1);
            peak(b.min, lo, -1);
        } else {
            b = span_over_rows(s.rows, L, at_s, hi, lo);
        }
        for (std::size_t a = 0; a < added.size(); ++a) {
            b.max.extreme.added.push_back(x[a][b.max.peak.sample].max);
            b.min.extreme.added.push_back(x[a][b.min.peak.sample].min);
        }
        return b;
    }

    // The rows position k takes, as prepare() sums them: its own with its
    // factor, then (one vehicle at a time) the cases added.
    std::vector<Taken> arrangement(std::size_t k) const
    {
        std::vector<Taken> taken{{rows[k], factors[k]}};
        if (!moving.simultaneous) taken.insert(taken.end(), added_cases.begin(), added_cases.end());
        return taken;
    }
    // As EnvelopeTables: the position (with every lane loaded, the cases
    // added, then each lane's position), then the arrangement of each
    // envelope added, its values added in turn.
    void rows_taken(const Extreme& e, std::vector<bool>& taken) const
    {
        if (moving.simultaneous)
            for (const Taken& x : added_cases) taken[x.k] = true;
        for (std::size_t k : positions(e))
            for (const Taken& x : arrangement(k)) taken[x.k] = true;
        for (std::size_t a = 0; a < e.added.size(); ++a) added[a].rows_taken(e.added[a], taken);
    }
    std::vector<double> arrangement_values(const Extreme& e, const Rows& all, std::size_t width) const
    {
        std::vector<double> v = combine(all, moving.simultaneous ? added_cases : arrangement(e.combination), width);
        if (moving.simultaneous)
            for (const Taken& x : e.taken) {
                const std::vector<double> y = combine(all, arrangement(x.k), width);
                for (std::size_t i = 0; i < width; ++i) v[i] = v[i] + y[i];
            }
        for (std::size_t a = 0; a < e.added.size(); ++a) {
            const std::vector<double> x = added[a].arrangement_values(e.added[a], all, width);
            for (std::size_t i = 0; i < width; ++i) v[i] = v[i] + x[i];
        }
        return v;
    }

    // "tandem, L1, 12.250" ("tandem, L1 ritorno, 12.250" when the lane is
    // run backwards), every lane's joined by " + " when they are loaded at
    // once ("nessuna corsia" when none makes it worse), then what each
    // envelope added takes.
    std::string governs(const Extreme& e) const
    {
        std::string s;
        if (moving.simultaneous) {
            for (const Taken& x : e.taken) s += (s.empty() ? "" : " + ") + position_text(x.k);
            if (s.empty()) s = "nessuna corsia";
        } else
            s = position_text(e.combination);
        for (std::size_t a = 0; a < e.added.size(); ++a) s += " + " + added[a].envelope.name + ": " + added[a].governs(e.added[a]);
        return s;
    }
    std::string position_text(std::size_t k) const
    {
        const VehicleAt& p = at[k];
        return vehicle_names[p.vehicle] + ", " + lane_names[p.lane] + (p.back ? " ritorno, " : ", ") + fixed(p.along, 0, 3);
    }
    // The positions that govern an extreme: one, or one per lane.
    std::vector<std::size_t> positions(const Extreme& e) const
    {
        if (!moving.simultaneous) return {e.combination};
        std::vector<std::size_t> out;
        for (const Taken& x : e.taken) out.push_back(x.k);
        return out;
    }

private:
    static void add(Extreme& e, const Extreme& x)
    {
        e.value = e.value + x.value;
        for (std::size_t i = 0; i < e.with.size(); ++i) e.with[i] = e.with[i] + x.with[i];
        e.added.push_back(x);
    }

    // Every lane loaded at once, each with the position of its vehicles that
    // makes quantity q largest (smallest), the first on a tie, or (adverse
    // only) none where that position's value is not positive (negative); the
    // cases added, then each lane's row in the order of the lanes.
    Bounds every_lane(const Storage& s, std::size_t q) const
    {
        Bounds b;
        for (const std::vector<std::size_t>& lane : lanes) {
            std::size_t hi = lane.front(), lo = lane.front();
            for (std::size_t k : lane) {
                if (s.rows[k][q] > s.rows[hi][q]) hi = k;
                if (s.rows[k][q] < s.rows[lo][q]) lo = k;
            }
            if (!moving.adverse_only || s.rows[hi][q] > 0) b.max.taken.push_back({hi, factors[hi]});
            if (!moving.adverse_only || s.rows[lo][q] < 0) b.min.taken.push_back({lo, factors[lo]});
        }
        b.max.with = lanes_sum(s, b.max.taken);
        b.min.with = lanes_sum(s, b.min.taken);
        b.max.value = b.max.with[q];
        b.min.value = b.min.with[q];
        return b;
    }
    std::vector<double> lanes_sum(const Storage& s, const std::vector<Taken>& taken) const
    {
        std::vector<double> with = s.base;
        for (const Taken& x : taken)
            for (std::size_t i = 0; i < with.size(); ++i) with[i] = with[i] + s.rows[x.k][i];
        return with;
    }
};

// Combination text: "SLU1 = 1.350*dati + 1.500*G2".
inline std::string combination_text(const Combination& c)
{
    std::string s = c.name + " =";
    for (std::size_t k = 0; k < c.factors.size(); ++k)
        s += (k == 0 ? " " : " + ") + fixed(c.factors[k].value, 0, 3) + "*" + c.factors[k].name;
    return s;
}

// The cases of a run, solved, with their rows.
template <CaseKind K>
class CaseTables {
public:
    static constexpr int m = K::m;

    // Solves the cases of cf on the run's factorisation, on at most `threads`
    // threads; md holds the data file's results, and holds them again after
    // every call.
    CaseTables(Model<m>& md, const CaseFile& cf, int threads = 1) : file(cf), md_(md), threads_(threads), solver_(md, threads)
    {
        cases.resize(cf.cases.size() + 1);
        cases.front() = capture_state(md, std::string(data_case_name));
        parallel_for(cf.cases.size(), threads, [&](std::size_t k) { cases[k + 1] = case_loads(md, cf.cases[k]); });
        solver_.solve(cases, 1);
        place_vehicles();
        layout = element_layout<K>(md);
        for (const Reaction& r : reactions<K>(md))
            if (supports.empty() || supports.back().node != r.node) supports.push_back(r);
        for (std::int32_t N = 1; N <= md.ne(); ++N) {
            const Arr1<std::int32_t, 6>& WE = solver_.elements()[static_cast<std::size_t>(N - 1)].WE;
            if (std::any_of(WE.begin(), WE.end(), [&](std::int32_t w) { return w > md.NA; })) at_supports_.push_back(N);
        }
        reactions_.resize(cases.size() + positions.size());
        parallel_for(reactions_.size(), threads, [&](std::size_t k) {
            const CaseState<m>& st = k < cases.size() ? cases[k] : positions[k - cases.size()];
            reactions_[k] = state_reactions(st);
        });
    }

    std::size_t index(const std::string& name) const
    {
        for (std::size_t k = 0; k < cases.size(); ++k)
            if (cases[k].name == name) return k;
        return 0;
    }

    std::vector<Taken> factors(const Combination& c) const
    {
        std::vector<Taken> t;
        for (const Factor& f : c.factors) t.push_back({index(f.name), f.value});
        return t;
    }

    // The loads and results of combination j as the factored sum of its cases'.
    CaseState<m> combination_state(std::size_t j) const
    {
        const Combination& c = file.combinations[j];
        std::vector<const CaseState<m>*> states;
        std::vector<double> f;
        for (const Factor& x : c.factors) {
            states.push_back(&cases[index(x.name)]);
            f.push_back(x.value);
        }
        return combine_states(c.name, states, f);
    }

    EnvelopeTables<m> envelope_tables(const Envelope& v) const
    {
        EnvelopeTables<m> t;
        t.envelope = v;
        for (const CaseState<m>& s : cases) t.case_names.push_back(s.name);
        for (const NameRef& n : v.combinations)
            for (const Combination& c : file.combinations)
                if (c.name == n.name) {
                    t.combination_names.push_back(c.name);
                    t.combinations.push_back(factors(c));
                }
        for (const PermanentFactor& p : v.permanent) t.rule.permanent.push_back({index(p.name), p.favourable, p.unfavourable});
        for (const Factor& f : v.variable) {
            int group = -1;
            for (std::size_t g = 0; g < v.exclusive.size(); ++g)
                for (const NameRef& n : v.exclusive[g])
                    if (n.name == f.name) group = static_cast<int>(g);
            t.rule.variable.push_back({index(f.name), f.value, group});
        }
        t.rule.groups = static_cast<int>(v.exclusive.size());
        t.form_terms();
        return t;
    }

    // z, rotx, roty of node n, per case.
    Rows node_rows(std::int32_t n) const
    {
        Rows rows;
        const NODE& nd = md_.PN[n];
        for (const std::vector<CaseState<m>>* list : {&cases, &positions})
            for (const CaseState<m>& st : *list) rows.push_back({st.U[nd.W[1]], st.U[nd.W[2]], st.U[nd.W[3]]});
        return rows;
    }

    // The rows of element N, per case, and its samples along the span.
    struct ElementRows {
        Rows rows;
        Samples samples;
    };
    ElementRows element_rows(std::int32_t N) { return element_rows(N, md_); }

    // The forces beside the bending moment (ElementLayout::SpanForce) of
    // element N at s in the arrangement of extreme e of table t (envelope or
    // moving load): each case it takes at s, summed as its rows are.
    template <class T>
    std::vector<double> span_forces_of(std::int32_t N, const T& t, const Extreme& e, double s)
    {
        return span_forces_of(N, t, e, s, md_);
    }

    // The same on a copy of the model (worker_model()), which holds element
    // N's state of the data file's loads after neither: for several elements
    // at once, each on a copy of its own.
    ElementRows element_rows(std::int32_t N, Model<m>& w) const
    {
        ElementRows out;
        element_rows(N, w, out);
        return out;
    }
    // The same written to out, whose rows keep their room from one element
    // to the next.
    void element_rows(std::int32_t N, Model<m>& w, ElementRows& out) const
    {
        out.samples = element_samples<m>({&cases, &positions}, N, md_.PA[N].LE);
        out.rows.resize(cases.size() + positions.size());
        std::size_t k = 0;
        for (const std::vector<CaseState<m>>* list : {&cases, &positions})
            for (const CaseState<m>& st : *list) {
                apply_element_state(w, st, N);
                element_row<K>(w, N, layout, st, out.samples, out.rows[k++]);
            }
        apply_element_state(w, cases.front(), N);
    }
    template <class T>
    std::vector<double> span_forces_of(std::int32_t N, const T& t, const Extreme& e, double s, Model<m>& w) const
    {
        std::vector<bool> taken(cases.size() + positions.size(), false);
        t.rows_taken(e, taken);
        Rows at(taken.size());
        for (std::size_t k = 0; k < taken.size(); ++k) {
            if (!taken[k]) continue;
            const CaseState<m>& st = k < cases.size() ? cases[k] : positions[k - cases.size()];
            apply_element_state(w, st, N);
            at[k] = span_forces<K>(w, N, layout, st, s);
        }
        apply_element_state(w, cases.front(), N);
        return t.arrangement_values(e, at, layout.span_width());
    }

    // A copy of the model without its band and its work vectors: what the
    // rows of an element read.
    Model<m> worker_model() const { return without_band(md_); }

    // The threads the cases were solved on, for the tables formed from them.
    int threads() const { return threads_; }

    // The reactions at z, rotx, roty of support r (0 where free), per case.
    Rows support_rows(std::size_t r) const
    {
        Rows rows;
        for (const auto& c : reactions_) rows.push_back(c[r]);
        return rows;
    }
    // The reactions of case k (or position k - cases.size()) per support,
    // each at z, rotx, roty.
    const Rows& reactions_of(std::size_t k) const { return reactions_[k]; }

    // The tables of a moving load: its positions, factor and additions.
    MovingTables<m> moving_tables(const Moving& mv) const
    {
        MovingTables<m> t;
        t.moving = mv;
        t.lanes.resize(mv.lanes.size());
        for (std::size_t k = 0; k < positions.size(); ++k) {
            const VehicleAt& at = position_at[k];
            const std::string& lane = file.lanes[at.lane].name;
            const auto g = std::find_if(mv.lanes.begin(), mv.lanes.end(), [&](const NameRef& x) { return x.name == lane; });
            if (g == mv.lanes.end() || !has_name(mv.vehicles_on(lane), file.vehicles[at.vehicle].name)) continue;
            t.lanes[static_cast<std::size_t>(g - mv.lanes.begin())].push_back(t.rows.size());
            t.rows.push_back(cases.size() + k);
            t.at.push_back(at);
            t.factors.push_back(mv.factor * mv.lane_factor(lane));
            t.off = t.off + (at.off ? 1 : 0);
        }
        for (const Vehicle& v : file.vehicles) t.vehicle_names.push_back(v.name);
        for (const Lane& l : file.lanes) t.lane_names.push_back(l.name);
        for (const NameRef& n : mv.add) {
            const auto c = std::find_if(file.combinations.begin(), file.combinations.end(), [&](const Combination& x) { return x.name == n.name; });
            const auto e = std::find_if(file.envelopes.begin(), file.envelopes.end(), [&](const Envelope& x) { return x.name == n.name; });
            if (c != file.combinations.end()) {
                for (const Taken& x : factors(*c)) t.added_cases.push_back(x);
            } else if (e != file.envelopes.end()) {
                t.added.push_back(envelope_tables(*e));
            } else {
                t.added_cases.push_back({index(n.name), 1.0});
            }
        }
        return t;
    }

    CaseFile file;
    std::vector<CaseState<m>> cases;  // "dati" first, then the case file's in order
    // The vehicles of the moving loads at every position on their lanes, and
    // where each stands; their rows follow those of the cases.
    std::vector<CaseState<m>> positions;
    std::vector<VehicleAt> position_at;
    ElementLayout layout;
    std::vector<Reaction> supports;   // one per supported node, in node order

private:
    // Every vehicle named by a moving load on every lane it is run on: each
    // position a state, the lane load (if any) in each, all solved together
    // a batch at a time on the run's factorisation.
    void place_vehicles()
    {
        if (file.movings.empty()) return;
        const DeckPlan plan = deck_plan(md_);
        const auto find = [](const auto& list, const std::string& name) {
            std::size_t k = 0;
            while (list[k].name != name) ++k;
            return k;
        };
        std::vector<std::pair<std::size_t, std::size_t>> pairs;
        for (const Moving& mv : file.movings)
            for (const NameRef& v : mv.all_vehicles())
                for (const NameRef& l : mv.lanes) {
                    if (!has_name(mv.vehicles_on(l.name), v.name)) continue;
                    const std::pair<std::size_t, std::size_t> p{find(file.vehicles, v.name), find(file.lanes, l.name)};
                    if (std::find(pairs.begin(), pairs.end(), p) == pairs.end()) pairs.push_back(p);
                }
        for (const auto& [v, l] : pairs) {
            const Vehicle& vehicle = file.vehicles[v];
            const Lane& lane = file.lanes[l];
            CaseState<m> base = empty_case(md_, vehicle.name + " " + lane.name);
            if (vehicle.has_lane_load) add_lane_load(md_, plan, vehicle, lane, base);
            for (const bool back : {false, true}) {
                if (back && !lane.both_directions) continue;
                const std::vector<LanePosition> run = lane_run(lane, md_, back);
                const double length = run.back().along;
                for (const LanePosition& p : run) {
                    CaseState<m> st = base;
                    bool off = false;
                    for (const Wheel& w : vehicle.wheels) off = !add_wheel(md_, plan, wheel_point(w, p, back), w.Fz, st) || off;
                    positions.push_back(std::move(st));
                    position_at.push_back({v, l, back, back ? length - p.along : p.along, p.x, p.y, off});
                }
            }
        }
        constexpr std::size_t batch = 256;
        for (std::size_t first = 0; first < positions.size(); first += batch) {
            const std::size_t last = std::min(positions.size(), first + batch);
            std::vector<CaseState<m>> some(std::make_move_iterator(positions.begin() + static_cast<std::ptrdiff_t>(first)),
                                           std::make_move_iterator(positions.begin() + static_cast<std::ptrdiff_t>(last)));
            solver_.solve(some, 0);
            std::move(some.begin(), some.end(), positions.begin() + static_cast<std::ptrdiff_t>(first));
        }
    }

    // The reactions of st, per support (0 where free), as reactions() gives
    // them for the model holding st.
    std::vector<std::vector<double>> state_reactions(const CaseState<m>& st) const
    {
        const std::vector<CHARELEM<m>>& spaces = solver_.elements();
        const std::vector<double> R = reaction_sums(md_, at_supports_, [&](std::int32_t N) {
            return ReactionTerms<m>{spaces[static_cast<std::size_t>(N - 1)], solver_.span_loads(N, st.PNE[N], st.MTE[N]),
                                    st.SE[N]};
        });
        std::vector<std::vector<double>> rows(supports.size(), std::vector<double>(3, 0.0));
        for (std::size_t k = 0; k < supports.size(); ++k)
            for (int I = 1; I <= 3; ++I) {
                const std::int32_t w = md_.PN[supports[k].node].W[I];
                if (w > md_.NA) rows[k][static_cast<std::size_t>(I - 1)] = R[static_cast<std::size_t>(w)];
            }
        subtract_point_and_patch(st, rows);
        return rows;
    }

    // A point or patch load's shares at constrained variables go to the
    // supports directly, like a span load's.
    void subtract_point_and_patch(const CaseState<m>& st, std::vector<std::vector<double>>& rows) const
    {
        for (std::int32_t N = 1; N <= md_.ne(); ++N) {
            if (!st.has_point_or_patch(N)) continue;
            const ELEM<m>& el = md_.PA[N];
            const Arr1<std::int32_t, 6> WE = equation_map(md_, el);
            const auto sub = [&](const std::array<double, 6>& l) {
                for (int k = 1; k <= 6; ++k) {
                    if (WE[k] <= md_.NA) continue;
                    const std::int32_t node = k <= 3 ? el.IE : el.JE;
                    std::size_t r = 0;
                    while (supports[r].node != node) ++r;
                    double& v = rows[r][static_cast<std::size_t>((k - 1) % 3)];
                    v = v - l[static_cast<std::size_t>(k - 1)];
                }
            };
            for (const PointLoad& p : st.point[N]) sub(K::point_load(md_, N, p));
            for (const PatchLoad& q : st.patch[N]) sub(K::patch_load(md_, N, q));
        }
    }

    Model<m>& md_;
    int threads_;
    CaseSolver<K> solver_;
    std::vector<std::int32_t> at_supports_;                    // the elements with an end at a constrained variable
    std::vector<std::vector<std::vector<double>>> reactions_;  // [case][support][variable]
};

}  // namespace tvx
