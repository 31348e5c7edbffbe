// NAME.cas.out: the report of the load cases, their combinations and the
// envelopes, in the style of NAME.out. For each case and combination the
// displacement and element-force sections exactly as NAME.out prints them
// (unless the case file turns the listing off); then, per envelope, the
// maximum and minimum of every quantity per node, per element and per
// support, each with its concomitant values and what governs it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "case_tables.hpp"
#include "console.hpp"
#include "report.hpp"
#include "report_frame.hpp"

namespace tvx {

// A banner line of 74 characters like the report's INPUT line.
inline std::string cases_banner(std::string_view word)
{
    return ">>>" + std::string(74 - 3 - 9 - 1 - word.size(), '.') + ">>>>>>>>> " + std::string(word);
}

inline std::string factor_text(double f) { return fixed(f, 0, 3); }

// What governs an extreme: the combination, or the cases taken with their
// factors ("1.350*dati + 1.500*G2"; "nessun caso" when none is taken).
template <int m>
std::string governs(const EnvelopeTables<m>& t, const Extreme& e)
{
    if (!t.envelope.by_rule()) return t.combination_names[e.combination];
    std::string s;
    for (const Taken& x : e.taken) s += (s.empty() ? "" : " + ") + factor_text(x.factor) + "*" + t.case_names[x.k];
    return s.empty() ? "nessun caso" : s;
}

inline const char* const variable_words[] = {"z   ", "rotx", "roty"};

template <CaseKind K>
void write_envelope(Model<K::m>& md, CaseTables<K>& ct, const EnvelopeTables<K::m>& et, Report& out)
{
    const Envelope& v = et.envelope;
    out.line("* INVILUPPO / " + v.name);
    if (!v.by_rule()) {
        std::string s;
        for (const NameRef& c : v.combinations) s += (s.empty() ? "" : ", ") + c.name;
        out.line("  combinazioni: " + s);
    } else {
        std::string s;
        for (const PermanentFactor& p : v.permanent)
            s += (s.empty() ? "" : ", ") + p.name + " [" + factor_text(p.favourable) + ", " + factor_text(p.unfavourable) + "]";
        out.line("  permanenti: " + (s.empty() ? std::string("nessuno") : s));
        s.clear();
        for (const Factor& f : v.variable) s += (s.empty() ? "" : ", ") + f.name + " " + factor_text(f.value);
        out.line("  variabili: " + (s.empty() ? std::string("nessuno") : s));
        s.clear();
        for (const std::vector<NameRef>& g : v.exclusive) {
            std::string gs;
            for (const NameRef& n : g) gs += (gs.empty() ? "" : ", ") + n.name;
            s += (s.empty() ? "(" : " (") + gs + ")";
        }
        if (!s.empty()) out.line("  esclusivi: " + s);
    }
    out.line("");

    const auto minmax = [&](auto&& head, const Bounds& b, auto&& values) {
        for (const Extreme* e : {&b.max, &b.min}) {
            head();
            out << (e == &b.max ? " max" : " min");
            values(*e);
            out << "   " << governs(et, *e);
            out.end_line();
        }
    };

    out.line("* INVILUPPO SPOSTAMENTI NODALI / nodo, variabile, max e min con (z,rotx,roty) concomitanti, combinazione o casi");
    for (std::int32_t n = 1; n <= md.nn(); ++n) {
        const Rows rows = et.prepare(ct.node_rows(n));
        for (int I = 1; I <= 3; ++I)
            minmax([&] { out << Int{n, 5} << " " << variable_words[I - 1]; }, et.bounds(rows, static_cast<std::size_t>(I - 1)),
                   [&](const Extreme& e) {
                       for (double x : e.with) out << Fixed{x, 15, 5};
                   });
    }
    out.line("");

    const ElementLayout& L = ct.layout;
    std::string names;
    for (const std::string& s : L.end_names) names += (names.empty() ? "" : ", ") + s;
    out.line("* INVILUPPO SOLLECITAZIONI ASTE (soluzione generale) / elemento, valore, max e min con (" + names +
             ") concomitanti, combinazione o casi");
    std::vector<Rows> element_rows(static_cast<std::size_t>(md.ne()) + 1);
    std::vector<Samples> samples(static_cast<std::size_t>(md.ne()) + 1);
    for (std::int32_t N = 1; N <= md.ne(); ++N) {
        auto er = ct.element_rows(N);
        samples[static_cast<std::size_t>(N)] = std::move(er.samples);
        const Rows& rows = element_rows[static_cast<std::size_t>(N)] = et.prepare(er.rows);
        for (std::size_t q = 0; q < L.end_names.size(); ++q)
            minmax([&] { out << Int{N, 5} << " " << L.end_names[q] << std::string(4 - std::min<std::size_t>(4, L.end_names[q].size()), ' '); },
                   et.bounds(rows, L.end(q)), [&](const Extreme& e) {
                       for (std::size_t k = 0; k < L.end_names.size(); ++k) out << Fixed{e.with[L.end(k)], 12, 3};
                   });
    }
    out.line("");

    out.line("* INVILUPPO MOMENTI FLETTENTI / elemento, stazione (s=0,Le/4,Le/2,3*Le/4,Le), max e min con i momenti "
             "concomitanti alle cinque stazioni, combinazione o casi");
    for (std::int32_t N = 1; N <= md.ne(); ++N) {
        const Rows& rows = element_rows[static_cast<std::size_t>(N)];
        for (std::size_t q = 0; q < ElementLayout::stations; ++q)
            minmax([&] { out << Int{N, 5} << " M" << Int{static_cast<std::int64_t>(q + 1), 1} << "  "; }, et.bounds(rows, L.station(q)),
                   [&](const Extreme& e) {
                       for (std::size_t k = 0; k < ElementLayout::stations; ++k) out << Fixed{e.with[L.station(k)], 10, 3};
                   });
    }
    out.line("");

    out.line("* INVILUPPO MOMENTO FLETTENTE LUNGO L'ASTA / elemento, max e min, momento, ascissa s da i, combinazione o casi");
    for (std::int32_t N = 1; N <= md.ne(); ++N) {
        const SpanBounds sb = et.span_bounds(element_rows[static_cast<std::size_t>(N)], L, samples[static_cast<std::size_t>(N)]);
        for (int k = 0; k < 2; ++k) {
            const SpanExtreme& x = k == 0 ? sb.max : sb.min;
            out << Int{N, 5} << (k == 0 ? " max" : " min") << Fixed{x.peak.value, 12, 3} << Fixed{x.peak.s, 10, 3} << "   "
                << governs(et, x.extreme);
            out.end_line();
        }
    }
    out.line("");

    if constexpr (Results<K>::has_soil) {
        out.line("* INVILUPPO PRESSIONE SUL SUOLO / elemento, stazione (s=0,Le/4,Le/2,3*Le/4,Le), max e min con le pressioni "
                 "concomitanti alle cinque stazioni, combinazione o casi");
        for (std::int32_t N = 1; N <= md.ne(); ++N) {
            const Rows& rows = element_rows[static_cast<std::size_t>(N)];
            for (std::size_t q = 0; q < ElementLayout::stations; ++q)
                minmax([&] { out << Int{N, 5} << " p" << Int{static_cast<std::int64_t>(q + 1), 1} << "  "; },
                       et.bounds(rows, L.pressure(q)), [&](const Extreme& e) {
                           for (std::size_t k = 0; k < ElementLayout::stations; ++k) out << Fixed{e.with[L.pressure(k)], 12, 3};
                       });
        }
        out.line("");
    }

    out.line("* INVILUPPO REAZIONI VINCOLARI / nodo, variabile, max e min con le reazioni concomitanti del nodo (z,rotx,roty), "
             "combinazione o casi");
    static const char* const filler = "  .............";
    for (std::size_t r = 0; r < ct.supports.size(); ++r) {
        const std::int32_t n = ct.supports[r].node;
        const Rows rows = et.prepare(ct.support_rows(r));
        const NODE& nd = md.PN[n];
        for (int I = 1; I <= 3; ++I) {
            if (nd.W[I] <= md.NA) continue;
            minmax([&] { out << Int{n, 5} << " " << variable_words[I - 1]; }, et.bounds(rows, static_cast<std::size_t>(I - 1)),
                   [&](const Extreme& e) {
                       for (int J = 1; J <= 3; ++J) {
                           if (nd.W[J] > md.NA)
                               out << Fixed{e.with[static_cast<std::size_t>(J - 1)], 15, 3};
                           else
                               out << filler;
                       }
                   });
        }
    }
    out.line("");
}

// The element-force sections of the report for a state with point or patch
// loads, which the report's own sections do not know: the same lines, the
// general solution with their fixed-end state added.
template <CaseKind K>
void write_forces_with_point_loads(Model<K::m>& md, const CaseState<K::m>& st, const ElementLayout& L, Report& out)
{
    constexpr bool soil = Results<K>::has_soil;
    out.line(soil ? "* SOLLECITAZIONI ASTE (soluzione nodale) / Ti, Tj, Mi, Mj, Mt" : "* SOLLECITAZIONI ASTE (soluzione nodale) / T, Mi, Mj, Mt");
    for (std::int32_t N = 1; N <= md.ne(); ++N) {
        out << Int{N, 5};
        for (const NamedValue& v : Results<K>::forces(md, N).nodal) out << Fixed{v.value, 15, 3};
        out.end_line();
    }
    out.line("");
    std::vector<std::vector<double>> rows;
    for (std::int32_t N = 1; N <= md.ne(); ++N) rows.push_back(element_row<K>(md, N, L, st, {}));
    out.line(soil ? "* SOLLECITAZIONI ASTE (soluzione generale) / Ti, Tj, Mi, Mj, Mti, Mtj"
                  : "* SOLLECITAZIONI ASTE (soluzione generale) / Ti, Tj Mti, Mtj");
    for (std::int32_t N = 1; N <= md.ne(); ++N) {
        out << " " << Int{N, 3};
        for (std::size_t k = 0; k < L.end_names.size(); ++k)
            out << (k % 2 == 0 ? "   " : " ") << Fixed{rows[static_cast<std::size_t>(N - 1)][L.end(k)], k < 2 ? 15 : 10, 3};
        out.end_line();
    }
    out.line("");
    if constexpr (!soil) {
        out.line("* SOLLECITAZIONI ASTE (soluzione generale) / mom.flet.(s=0,Le/4,Le/2,3*Le/4,Le)");
        for (std::int32_t N = 1; N <= md.ne(); ++N) {
            out << " " << Int{N, 3};
            for (std::size_t k = 0; k < ElementLayout::stations; ++k) out << " " << Fixed{rows[static_cast<std::size_t>(N - 1)][L.station(k)], 10, 3};
            out.end_line();
        }
        out.line("");
    }
}

// Write NAME.cas.out; the model holds the data file's results again after.
template <CaseKind K>
void write_cases_report(Model<K::m>& md, CaseTables<K>& ct, FileSystem& fs)
{
    std::unique_ptr<OutFile> file = fs.create(md.FILENAME + ".cas.out");
    Report out(*file);
    out.line(">>> PROGRAMMA : TRAVEX");
    out.line(K::task_line);
    out.line("");
    out.line("* DATI GENERALI / Titolo struttura");
    out.line(md.TITOLOSTRUTTURA);
    out.line("");
    const CaseFile& cf = ct.file;
    out.line("* FILE DEI CASI / " + cf.file);
    std::string names;
    for (const CaseState<K::m>& s : ct.cases) names += (names.empty() ? "" : ", ") + s.name;
    out.line("* CASI DI CARICO / " + names);
    for (std::size_t j = 0; j < cf.combinations.size(); ++j) out.line("* COMBINAZIONE / " + combination_text(cf.combinations[j]));
    out.line("");
    if (cf.listing) {
        const auto listing = [&](const CaseState<K::m>& st, const std::string& title) {
            apply_state(md, st);
            out.line(title);
            if (!st.converged) out.line("  Attenzione il loop non converge!");
            out.line("");
            write_displacements(md, out);
            if (st.has_point_or_patch())
                write_forces_with_point_loads<K>(md, st, ct.layout, out);
            else
                K::report_forces(md, out);
        };
        out.line(cases_banner("CASI DI CARICO"));
        out.line("");
        for (const CaseState<K::m>& st : ct.cases) listing(st, "* CASO DI CARICO / " + st.name);
        if (!cf.combinations.empty()) {
            out.line(cases_banner("COMBINAZIONI"));
            out.line("");
            for (std::size_t j = 0; j < cf.combinations.size(); ++j)
                listing(ct.combination_state(j), "* COMBINAZIONE / " + combination_text(cf.combinations[j]));
        }
        apply_state(md, ct.cases.front());
    }
    if (!cf.envelopes.empty()) {
        out.line(cases_banner("INVILUPPI"));
        out.line("");
        for (const Envelope& v : cf.envelopes) write_envelope<K>(md, ct, ct.envelope_tables(v), out);
    }
    out.line("\f");
    out.flush();
    file->commit();
}

// The cases of a run whose report is written: solve them on its
// factorisation, say on the console which did not converge, write
// NAME.cas.out.
template <CaseKind K>
void write_cases(Model<K::m>& md, const CaseFile& cf, Console& con, FileSystem& fs)
{
    CaseTables<K> tables(md, cf);
    for (const CaseState<K::m>& st : tables.cases)
        if (!st.converged) con.line("Attenzione il loop non converge! caso " + st.name);
    write_cases_report<K>(md, tables, fs);
}

}  // namespace tvx
