// The load cases of a run solved on the run's one factorisation: each case
// by the refinement loop of a single run, all of them together, so that the
// band is read once per pass for all. A case's loads reach P, U and the
// elements exactly as a data file's loads do, so a case that a data file
// could hold gives the same bits as the run of that data file.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "band_multi.hpp"
#include "cases.hpp"
#include "console.hpp"
#include "element.hpp"
#include "model.hpp"
#include "parallel.hpp"
#include "span_load.hpp"
#include "textnum.hpp"

namespace tvx {

// One arrangement of loads and its results: a load case, the data file's
// own loads ("dati") or a combination of them.
template <int m>
struct CaseState {
    std::string name;
    Vec1<Arr1<double, 3>> F;   // per node, as NODE::F: loads of free variables, prescribed values of constrained ones
    Vec1<double> PNE, MTE;     // per element, the uniform span load and torque
    Vec1<double> U;            // displacements, as the model's U
    Vec1<Arr1<double, m>> SE;  // generalised forces of every element
    // The point and patch loads of the elements, s from IE.
    ElementLoads<PointLoad> point;
    ElementLoads<PatchLoad> patch;
    bool converged = true;

    bool has_point_or_patch(std::int32_t N) const { return !point[N].empty() || !patch[N].empty(); }
    bool has_point_or_patch() const { return !point.empty() || !patch.empty(); }
};

// Whether every displacement and every element force of st is finite.
template <int m>
bool finite_results(const CaseState<m>& st)
{
    const auto finite = [](double v) { return std::isfinite(v); };
    const auto all_finite = [&](const Arr1<double, m>& se) { return std::all_of(se.begin(), se.end(), finite); };
    return std::all_of(st.U.begin(), st.U.end(), finite) && std::all_of(st.SE.begin(), st.SE.end(), all_finite);
}

// The data file's loads and results, as the model holds them after the run.
template <int m>
CaseState<m> capture_state(const Model<m>& md, std::string name)
{
    CaseState<m> st;
    st.name = std::move(name);
    st.F.assign(static_cast<std::size_t>(md.nn()), {});
    for (std::int32_t n = 1; n <= md.nn(); ++n) st.F[n] = md.PN[n].F;
    st.PNE.assign(static_cast<std::size_t>(md.ne()), 0.0);
    st.MTE.assign(static_cast<std::size_t>(md.ne()), 0.0);
    st.SE.assign(static_cast<std::size_t>(md.ne()), {});
    for (std::int32_t N = 1; N <= md.ne(); ++N) {
        st.PNE[N] = md.PA[N].PNE;
        st.MTE[N] = md.PA[N].MTE;
        st.SE[N] = md.PA[N].SE;
    }
    st.U = md.U;
    return st;
}

// Put the loads and results of st into the model, where the report's
// functions read them.
template <int m>
void apply_state(Model<m>& md, const CaseState<m>& st)
{
    for (std::int32_t n = 1; n <= md.nn(); ++n) md.PN[n].F = st.F[n];
    for (std::int32_t N = 1; N <= md.ne(); ++N) {
        md.PA[N].PNE = st.PNE[N];
        md.PA[N].MTE = st.MTE[N];
        md.PA[N].SE = st.SE[N];
    }
    md.U = st.U;
}

// The same for element N alone: its loads, its forces and the displacements
// of its ends.
template <int m>
void apply_element_state(Model<m>& md, const CaseState<m>& st, std::int32_t N)
{
    ELEM<m>& el = md.PA[N];
    el.PNE = st.PNE[N];
    el.MTE = st.MTE[N];
    el.SE = st.SE[N];
    const Arr1<std::int32_t, 6> WE = equation_map(md, el);
    for (int k = 1; k <= 6; ++k) md.U[WE[k]] = st.U[WE[k]];
}

// The loads of case c: a value given twice for one variable is summed, a
// missing one is 0; a nodal load on a constrained variable has no place in
// the model and is left out, like a span load's share there. The abscissae
// of point and patch loads, given from the node written first on the
// element's line, become s from IE.
template <int m>
CaseState<m> case_loads(const Model<m>& md, const LoadCase& c)
{
    CaseState<m> st;
    st.name = c.name;
    st.F.assign(static_cast<std::size_t>(md.nn()), {});
    st.PNE.assign(static_cast<std::size_t>(md.ne()), 0.0);
    st.MTE.assign(static_cast<std::size_t>(md.ne()), 0.0);
    // Each list taken in the order of the elements, as written on each.
    const auto by_element = [](const auto& loads) {
        std::vector<std::size_t> order(loads.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return loads[a].element < loads[b].element; });
        return order;
    };
    for (std::size_t i : by_element(c.point)) {
        const CasePoint& l = c.point[i];
        const ELEM<m>& el = md.PA[l.element];
        st.point.add(l.element, {el.reversed ? el.LE - l.a : l.a, l.Fz, l.Mt});
    }
    for (std::size_t i : by_element(c.patch)) {
        const CasePatch& l = c.patch[i];
        const ELEM<m>& el = md.PA[l.element];
        st.patch.add(l.element, el.reversed ? PatchLoad{el.LE - l.b, el.LE - l.a, l.q} : PatchLoad{l.a, l.b, l.q});
    }
    std::vector<Arr1<bool, 3>> given(static_cast<std::size_t>(md.nn()) + 1);
    const auto put = [&](std::int32_t n, int I, double v) {
        bool& g = given[static_cast<std::size_t>(n)][I];
        st.F[n][I] = g ? st.F[n][I] + v : v;
        g = true;
    };
    for (const CaseNodal& l : c.nodal) {
        const double v[] = {l.Fz, l.Cx, l.Cy};
        for (int I = 1; I <= 3; ++I)
            if (md.PN[l.node].W[I] <= md.NA) put(l.node, I, v[I - 1]);
    }
    for (const CaseSettlement& l : c.settlement)
        for (int I = 1; I <= 3; ++I)
            if (l.given[I]) put(l.node, I, l.value[I]);
    std::vector<bool> spanned(static_cast<std::size_t>(md.ne()) + 1);
    for (const CaseSpan& l : c.span) {
        const bool g = spanned[static_cast<std::size_t>(l.element)];
        st.PNE[l.element] = g ? st.PNE[l.element] + l.pne : l.pne;
        st.MTE[l.element] = g ? st.MTE[l.element] + l.mte : l.mte;
        spanned[static_cast<std::size_t>(l.element)] = true;
    }
    return st;
}

// The factored sum of states (loads and results alike), in the order of the
// factors: the first term is f*x, each further one is added to it.
template <int m>
CaseState<m> combine_states(std::string name, const std::vector<const CaseState<m>*>& states, const std::vector<double>& f)
{
    CaseState<m> out = *states.front();
    out.name = std::move(name);
    const auto sum = [&](auto&& field) {
        auto& target = field(out);
        for (std::ptrdiff_t i = 1; i <= target.size(); ++i) {
            auto v = field(*states.front())[i];
            if constexpr (std::is_same_v<std::remove_cvref_t<decltype(v)>, double>) {
                v = f[0] * v;
                for (std::size_t k = 1; k < states.size(); ++k) v = v + f[k] * field(*states[k])[i];
            } else {
                for (int j = 1; j <= v.size(); ++j) {
                    v[j] = f[0] * v[j];
                    for (std::size_t k = 1; k < states.size(); ++k) v[j] = v[j] + f[k] * field(*states[k])[i][j];
                }
            }
            target[i] = v;
        }
    };
    sum([](auto& s) -> auto& { return s.F; });
    sum([](auto& s) -> auto& { return s.PNE; });
    sum([](auto& s) -> auto& { return s.MTE; });
    sum([](auto& s) -> auto& { return s.U; });
    sum([](auto& s) -> auto& { return s.SE; });
    // Each element's loads, state by state.
    std::vector<std::int32_t> loaded;
    for (const CaseState<m>* s : states) {
        s->point.each([&](std::int32_t N, auto) { loaded.push_back(N); });
        s->patch.each([&](std::int32_t N, auto) { loaded.push_back(N); });
    }
    std::sort(loaded.begin(), loaded.end());
    loaded.erase(std::unique(loaded.begin(), loaded.end()), loaded.end());
    out.point = {};
    out.patch = {};
    for (std::int32_t N : loaded)
        for (std::size_t k = 0; k < states.size(); ++k) {
            for (const PointLoad& p : states[k]->point[N]) out.point.add(N, {p.s, f[k] * p.Fz, f[k] * p.Mt});
            for (const PatchLoad& q : states[k]->patch[N]) out.patch.add(N, {q.s1, q.s2, f[k] * q.q});
        }
    out.converged = true;
    for (const CaseState<m>* s : states) out.converged = out.converged && s->converged;
    return out;
}

// Solve the cases on the factorised ST of a run whose model holds the data
// file's loads; the model is left as it was.
template <SpanLoadKind K>
class CaseSolver {
public:
    static constexpr int m = K::m;

    // The solves share the cases among at most `threads` threads.
    // ELEMENT's work space of every element is formed once, here, and so
    // are the span-load equivalents of no span load, which most elements
    // of most states have.
    explicit CaseSolver(Model<m>& md, int threads = 1) : md_(md), threads_(threads)
    {
        for (std::int32_t N = 1; N <= md_.ne(); ++N) {
            K::ELEMENT(md_, N);
            elements_.push_back(md_.PC);
            unloaded_.push_back(K::span_loads(md_, N, 0.0, 0.0));
        }
    }

    // ELEMENT's work space of element N at [N - 1].
    const std::vector<CHARELEM<m>>& elements() const { return elements_; }

    // K::span_loads(md, N, PNE, MTE): the same function of the same values
    // where both are +0.
    std::array<double, 6> span_loads(std::int32_t N, double PNE, double MTE) const
    {
        if (std::bit_cast<std::uint64_t>(PNE) == 0 && std::bit_cast<std::uint64_t>(MTE) == 0)
            return unloaded_[static_cast<std::size_t>(N - 1)];
        return K::span_loads(md_, N, PNE, MTE);
    }

    // The loads of states[first..] to P and U, as PREPROCESSING places those
    // of a data file (the states shared among the threads); then the
    // refinement loop for all, and the final forces.
    void solve(std::vector<CaseState<m>>& states, std::size_t first)
    {
        std::vector<Vec1<double>> P(states.size());
        parallel_for(states.size() - std::min(first, states.size()), threads_, [&](std::size_t k) {
            P[first + k].assign(static_cast<std::size_t>(md_.NEQ), 0.0);
            place_loads(states[first + k], P[first + k]);
        });
        solve_placed(states, P, first);
    }

    // The same for loads already placed: P[c] holds the loads of the free
    // variables of states[c], states[c].U the prescribed values at the
    // constrained ones and 0 at the free ones, states[c].SE one entry per
    // element.
    void solve_placed(std::vector<CaseState<m>>& states, const std::vector<Vec1<double>>& P, std::size_t first)
    {
        const std::size_t n = states.size();
        // Filled by the threads that use them, which map their pages.
        std::vector<Vec1<double>> S(n);
        std::vector<std::size_t> active;
        for (std::size_t c = first; c < n; ++c) active.push_back(c);
        const std::vector<std::size_t> all = active;
        std::vector<double> DOT2(n, 0.0);
        std::int32_t LOOP = 0;
        while (!active.empty()) {
            LOOP = LOOP + 1;
            response(states, active, &S, &P);
            std::vector<double*> rhs;
            for (std::size_t c : active) rhs.push_back(S[c].data());
            std::vector<double> DOT(active.size(), 0.0);
            BANDSOL_MULTI(md_.ST, rhs, DOT, md_.NA, md_.BAND, threads_);
            parallel_for(active.size(), threads_, [&](std::size_t a) {
                const std::size_t c = active[a];
                Vec1<double>& U = states[c].U;
                for (std::int32_t I = 1; I <= md_.NA; ++I) U[I] = U[I] + S[c][I];
            });
            std::vector<std::size_t> still;
            for (std::size_t a = 0; a < active.size(); ++a) {
                const std::size_t c = active[a];
                if (LOOP == 1) DOT2[c] = DOT[a] * (TOLL * TOLL);
                if (LOOP > MAXLOOP)
                    states[c].converged = false;
                else if (DOT[a] > DOT2[c])
                    still.push_back(c);
            }
            active = std::move(still);
        }
        response(states, all);
    }

private:
    void place_loads(CaseState<m>& st, Vec1<double>& P) const
    {
        st.U.assign(static_cast<std::size_t>(md_.NEQ), 0.0);
        st.SE.assign(static_cast<std::size_t>(md_.ne()), {});
        for (std::int32_t n = 1; n <= md_.nn(); ++n)
            for (int I = 1; I <= 3; ++I) {
                const std::int32_t w = md_.PN[n].W[I];
                if (w <= md_.NA)
                    P[w] = st.F[n][I];
                else
                    st.U[w] = st.F[n][I];
            }
        for (std::int32_t N = 1; N <= md_.ne(); ++N) {
            const std::array<double, 6> load = span_loads(N, st.PNE[N], st.MTE[N]);
            const Arr1<std::int32_t, 6> WE = equation_map(md_, md_.PA[N]);
            const auto add = [&](const std::array<double, 6>& l) {
                for (int k = 1; k <= 6; ++k)
                    if (WE[k] <= md_.NA) P[WE[k]] = P[WE[k]] + l[static_cast<std::size_t>(k - 1)];
            };
            add(load);
            for (const PointLoad& p : st.point[N]) add(K::point_load(md_, N, p));
            for (const PatchLoad& q : st.patch[N]) add(K::patch_load(md_, N, q));
        }
    }

    // RISPOSTAELASTICA for the states listed: the generalised forces and
    // internal forces of every element computed for every state with the
    // operations of a single run; the states shared among the threads. Where
    // every displacement is +0 (a case without settlements before its first
    // solve), so is every product with the finite A and D, and every sum of
    // them from 0: the forces are written as +0 without the products. With
    // S, S[c] receives the element sums, and becomes the residual P[c] - S[c]
    // at the free variables.
    void response(std::vector<CaseState<m>>& states, const std::vector<std::size_t>& which,
                  std::vector<Vec1<double>>* S = nullptr, const std::vector<Vec1<double>>* P = nullptr)
    {
        // Groups of states, each run over blocks of elements, so that the work
        // spaces of a block and the displacements at its nodes are read from
        // the cache for all the states of the group.
        constexpr std::size_t group = 4;
        constexpr std::int32_t block = 256;
        parallel_for((which.size() + group - 1) / group, threads_, [&](std::size_t g) {
            const std::size_t w0 = g * group;
            const std::size_t w1 = std::min(which.size(), w0 + group);
            std::array<bool, group> zero{};
            for (std::size_t w = w0; w < w1; ++w) {
                if (S) (*S)[which[w]].assign(static_cast<std::size_t>(md_.NEQ), 0.0);
                CaseState<m>& st = states[which[w]];
                zero[w - w0] =
                    std::all_of(st.U.begin(), st.U.end(), [](double u) { return std::bit_cast<std::uint64_t>(u) == 0; });
                if (zero[w - w0]) st.SE.assign(static_cast<std::size_t>(md_.ne()), {});
            }
            for (std::int32_t N0 = 1; N0 <= md_.ne(); N0 += block)
                for (std::size_t w = w0; w < w1; ++w) {
                    if (zero[w - w0]) continue;
                    const std::size_t c = which[w];
                    const Vec1<double>& U = states[c].U;
                    for (std::int32_t N = N0; N <= std::min(md_.ne(), N0 + block - 1); ++N) {
                        const CHARELEM<m>& pc = elements_[static_cast<std::size_t>(N - 1)];
                        Arr1<double, m> EPS;
                        for (int I = 1; I <= m; ++I) {
                            double C = 0;
                            for (int J = 1; J <= 6; ++J) C = C + pc.A[I][J] * U[pc.WE[J]];
                            EPS[I] = C;
                        }
                        Arr1<double, m>& SE = states[c].SE[N];
                        for (int I = 1; I <= m; ++I) {
                            double C = 0;
                            for (int J = 1; J <= m; ++J) C = C + pc.D[I][J] * EPS[J];
                            SE[I] = C;
                        }
                        if (!S) continue;
                        Vec1<double>& s = (*S)[c];
                        for (int I = 1; I <= 6; ++I) {
                            if (pc.WE[I] > md_.NA) continue;
                            for (int J = 1; J <= m; ++J) s[pc.WE[I]] = s[pc.WE[I]] + pc.A[J][I] * SE[J];
                        }
                    }
                }
            if (S && P)
                for (std::size_t w = w0; w < w1; ++w) {
                    Vec1<double>& s = (*S)[which[w]];
                    const Vec1<double>& p = (*P)[which[w]];
                    for (std::int32_t I = 1; I <= md_.NA; ++I) s[I] = p[I] - s[I];
                }
        });
    }

    Model<m>& md_;
    int threads_;
    std::vector<CHARELEM<m>> elements_;
    std::vector<std::array<double, 6>> unloaded_;  // span_loads(N, +0, +0) at [N - 1]
};

}  // namespace tvx
