// The results of the load cases as tables for combinations and envelopes:
// for each place (a node, an element, a support) one row of values per case,
// computed through the functions the report and the results use, so a
// case's values are those of a single run with its loads. Combinations and
// envelopes are formed from these rows alone (envelope.hpp).
#pragma once

#include <string>
#include <vector>

#include "case_solve.hpp"
#include "cases.hpp"
#include "envelope.hpp"
#include "results.hpp"

namespace tvx {

// The layout of an element's row: the end forces of the general solution
// (the report's names, its station moments apart), the bending moment at the
// report's five stations s = k*LE/4, on a soil its compression there (the soil pressure, a force per unit length), and
// the bending moment at samples s = j*LE/intervals for its extremes along
// the span.
struct ElementLayout {
    static constexpr std::size_t stations = 5;
    static constexpr int intervals = 16;
    std::vector<std::string> end_names;
    bool soil = false;

    std::size_t end(std::size_t q) const { return q; }
    std::size_t station(std::size_t q) const { return end_names.size() + q; }
    std::size_t pressure(std::size_t q) const { return end_names.size() + stations + q; }
    std::size_t sample(std::size_t j) const { return end_names.size() + stations + (soil ? stations : 0) + j; }
    std::size_t width() const { return sample(intervals + 1); }
};

// The station moments of the report's general solution, where it has them.
inline bool is_station_name(std::string_view name) { return name.size() == 3 && name.substr(0, 2) == "SM"; }

template <ResultsKind K>
ElementLayout element_layout(Model<K::m>& md)
{
    ElementLayout L;
    L.soil = Results<K>::has_soil;
    if (md.ne() > 0)
        for (const NamedValue& v : Results<K>::forces(md, 1).general)
            if (!is_station_name(v.name)) L.end_names.emplace_back(v.name);
    return L;
}

// The row of element N for the loads and results the model holds.
template <ResultsKind K>
std::vector<double> element_row(Model<K::m>& md, std::int32_t N, const ElementLayout& L)
{
    std::vector<double> row(L.width(), 0.0);
    const ElementForces f = Results<K>::forces(md, N);
    std::size_t q = 0;
    std::size_t st = 0;
    for (const NamedValue& v : f.general) {
        if (is_station_name(v.name))
            row[L.station(st++)] = v.value;
        else
            row[L.end(q++)] = v.value;
    }
    const double LE = md.PA[N].LE;
    const Line M = Results<K>::moment(md, N);
    if (st == 0)
        for (std::size_t k = 0; k < ElementLayout::stations; ++k) row[L.station(k)] = M(LE * static_cast<double>(k) / 4);
    if constexpr (Results<K>::has_soil) {
        const SoilLine soil = Results<K>::soil(md, N);
        for (std::size_t k = 0; k < ElementLayout::stations; ++k) row[L.pressure(k)] = soil.compression(LE * static_cast<double>(k) / 4);
    }
    for (int j = 0; j <= ElementLayout::intervals; ++j)
        row[L.sample(static_cast<std::size_t>(j))] = M(LE * j / ElementLayout::intervals);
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

// One envelope of the case file, resolved to the rows of the cases.
template <int m>
struct EnvelopeTables {
    Envelope envelope;
    std::vector<std::string> case_names;         // of the rows, "dati" first
    std::vector<std::string> combination_names;  // of the envelope's combinations
    std::vector<std::vector<Taken>> combinations;
    Rule rule;

    // The rows the extremes are taken over: the cases for a rule, the
    // envelope's combinations otherwise.
    Rows prepare(const Rows& cases) const
    {
        if (envelope.by_rule()) return cases;
        Rows out;
        const std::size_t width = cases.empty() ? 0 : cases.front().size();
        for (const std::vector<Taken>& c : combinations) out.push_back(combine(cases, c, width));
        return out;
    }
    Bounds bounds(const Rows& prepared, std::size_t q) const
    {
        return envelope.by_rule() ? by_rule(rule, prepared, q) : over_combinations(prepared, q);
    }

    // The bending moment's extremes along an element of length LE: over
    // combinations each combination's own peak; by rule the arrangement that
    // governs the worst sample, at its own peak.
    SpanBounds span_bounds(const Rows& prepared, const ElementLayout& L, double LE) const
    {
        std::vector<double> s(ElementLayout::intervals + 1);
        for (int j = 0; j <= ElementLayout::intervals; ++j) s[static_cast<std::size_t>(j)] = LE * j / ElementLayout::intervals;
        const auto samples = [&](const std::vector<double>& row) {
            return std::vector<double>(row.begin() + static_cast<std::ptrdiff_t>(L.sample(0)), row.end());
        };
        SpanBounds b;
        if (!envelope.by_rule()) {
            for (std::size_t k = 0; k < prepared.size(); ++k) {
                const SpanPeak hi = span_peak(s, samples(prepared[k]), 1);
                const SpanPeak lo = span_peak(s, samples(prepared[k]), -1);
                if (k == 0 || hi.value > b.max.peak.value) b.max = {hi, {hi.value, prepared[k], k, {}}};
                if (k == 0 || lo.value < b.min.peak.value) b.min = {lo, {lo.value, prepared[k], k, {}}};
            }
            return b;
        }
        for (int j = 0; j <= ElementLayout::intervals; ++j) {
            const Bounds at = bounds(prepared, L.sample(static_cast<std::size_t>(j)));
            if (j == 0 || at.max.value > b.max.extreme.value) b.max.extreme = at.max;
            if (j == 0 || at.min.value < b.min.extreme.value) b.min.extreme = at.min;
        }
        b.max.peak = span_peak(s, samples(b.max.extreme.with), 1);
        b.min.peak = span_peak(s, samples(b.min.extreme.with), -1);
        return b;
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
template <ResultsKind K>
class CaseTables {
public:
    static constexpr int m = K::m;

    // Solves the cases of cf on the run's factorisation; md holds the data
    // file's results, and holds them again after every call.
    CaseTables(Model<m>& md, const CaseFile& cf) : file(cf), md_(md)
    {
        cases.push_back(capture_state(md, std::string(data_case_name)));
        for (const LoadCase& c : cf.cases) cases.push_back(case_loads(md, c));
        CaseSolver<K>(md).solve(cases, 1);
        layout = element_layout<K>(md);
        for (const Reaction& r : reactions<K>(md))
            if (supports.empty() || supports.back().node != r.node) supports.push_back(r);
        for (const CaseState<m>& st : cases) {
            apply_state(md, st);
            std::vector<std::vector<double>> rows(supports.size(), std::vector<double>(3, 0.0));
            std::size_t k = 0;
            for (const Reaction& r : reactions<K>(md)) {
                while (supports[k].node != r.node) ++k;
                rows[k][static_cast<std::size_t>(r.var - 1)] = r.value;
            }
            reactions_.push_back(std::move(rows));
        }
        apply_state(md, cases.front());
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
        return t;
    }

    // z, rotx, roty of node n, per case.
    Rows node_rows(std::int32_t n) const
    {
        Rows rows;
        const NODE& nd = md_.PN[n];
        for (const CaseState<m>& st : cases) rows.push_back({st.U[nd.W[1]], st.U[nd.W[2]], st.U[nd.W[3]]});
        return rows;
    }

    // The row of element N, per case.
    Rows element_rows(std::int32_t N)
    {
        Rows rows;
        for (const CaseState<m>& st : cases) {
            apply_element_state(md_, st, N);
            rows.push_back(element_row<K>(md_, N, layout));
        }
        apply_element_state(md_, cases.front(), N);
        return rows;
    }

    // The reactions at z, rotx, roty of support r (0 where free), per case.
    Rows support_rows(std::size_t r) const
    {
        Rows rows;
        for (const auto& c : reactions_) rows.push_back(c[r]);
        return rows;
    }

    CaseFile file;
    std::vector<CaseState<m>> cases;  // "dati" first, then the case file's in order
    ElementLayout layout;
    std::vector<Reaction> supports;   // one per supported node, in node order

private:
    Model<m>& md_;
    std::vector<std::vector<std::vector<double>>> reactions_;  // [case][support][variable]
};

}  // namespace tvx
