// NAME.cas.out: the report of the load cases, their combinations and the
// envelopes, in the style of NAME.out. For each case and combination the
// displacement and element-force sections exactly as NAME.out prints them
// (unless the case file turns the listing off); then, per envelope, the
// maximum and minimum of every quantity per node, per element and per
// support, each with its concomitant values and what governs it.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "case_tables.hpp"
#include "parallel.hpp"
#include "report.hpp"
#include "place_bounds.hpp"
#include "report_frame.hpp"
#include "table_parts.hpp"

namespace tvx {

// A banner line of 74 characters like the report's INPUT line.
inline std::string cases_banner(std::string_view word)
{
    return ">>>" + std::string(74 - 3 - 9 - 1 - word.size(), '.') + ">>>>>>>>> " + std::string(word);
}

inline const char* const variable_words[] = {"z   ", "rotx", "roty"};

// One envelope's text, section by section, in the order of the file.
struct EnvelopeText {
    enum Section { head, nodes, ends, stations, span, pressure, supports, count };
    std::array<TextBuffer, count> buffer;
    std::vector<Report> out;
    EnvelopeText()
    {
        for (TextBuffer& b : buffer) out.emplace_back(b);
    }
    EnvelopeText(const EnvelopeText&) = delete;
    EnvelopeText& operator=(const EnvelopeText&) = delete;
};

// The head of an envelope's tables: its definition.
inline void write_envelope_head(const Envelope& v, Report& out)
{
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
}

// The head of a moving load's tables: its vehicles and lanes, the factor,
// the lanes with vehicles or a factor of their own, whether every lane is
// loaded at once, what it adds, how many positions were solved and in how many of them a
// wheel stood off the deck.
template <int m>
void write_moving_head(const MovingTables<m>& t, const CaseFile& cf, Report& out)
{
    const Moving& mv = t.moving;
    out.line("* CARICO MOBILE / " + mv.name);
    std::string s;
    for (const NameRef& v : mv.vehicles) s += (s.empty() ? "" : ", ") + v.name;
    out.line("  veicoli: " + s);
    s.clear();
    for (const NameRef& n : mv.lanes)
        for (const Lane& l : cf.lanes)
            if (l.name == n.name) s += (s.empty() ? "" : ", ") + l.name + (l.both_directions ? " (due sensi)" : "");
    out.line("  corsie: " + s);
    out.line("  fattore: " + factor_text(mv.factor));
    for (const LaneLoading& l : mv.per_lane) {
        s.clear();
        for (const NameRef& v : mv.vehicles_on(l.lane.name)) s += (s.empty() ? "" : ", ") + v.name;
        out.line("  corsia " + l.lane.name + ": veicoli " + s + ", fattore " + factor_text(l.factor));
    }
    if (mv.simultaneous)
        out.line(std::string("  corsie caricate insieme: ciascuna con un veicolo nella sua posizione piu' sfavorevole") +
                 (mv.adverse_only ? ", solo dove sfavorevole" : ""));
    if (!mv.add.empty()) {
        s.clear();
        for (const NameRef& n : mv.add) s += (s.empty() ? "" : ", ") + n.name;
        out.line("  aggiunti: " + s);
    }
    out.line("  posizioni: " + std::to_string(t.rows.size()) + ", con ruote fuori dall'impalcato: " + std::to_string(t.off));
    out.line("");
}

// What governs extreme x of table t, written to out: an envelope's straight
// from the texts of its terms.
template <class T>
void write_governs(Report& out, const T& t, const Extreme& x)
{
    if constexpr (requires { t.governs(out, x); })
        t.governs(out, x);
    else
        out << t.governs(x);
}

// The tables of every envelope and every moving load: each place's rows are
// formed once and serve all of them, and the parts of NAME.json and NAME.svg
// that parts asks for (if any). Returns those whose tables hold numbers that
// are not finite: "inviluppo SLU", "carico mobile M".
template <CaseKind K>
std::vector<std::string> write_envelopes(Model<K::m>& md, CaseTables<K>& ct, Report& file, TableParts<K>* parts = nullptr)
{
    std::vector<EnvelopeTables<K::m>> ets;
    for (const Envelope& v : ct.file.envelopes) ets.push_back(ct.envelope_tables(v));
    std::vector<MovingTables<K::m>> mts;
    for (const Moving& v : ct.file.movings) mts.push_back(ct.moving_tables(v));
    std::vector<std::unique_ptr<EnvelopeText>> texts;
    for (std::size_t e = 0; e < ets.size() + mts.size(); ++e) texts.push_back(std::make_unique<EnvelopeText>());
    const ElementLayout& L = ct.layout;
    if (parts) parts->start(texts.size(), ets.size());

    for (std::size_t e = 0; e < texts.size(); ++e) {
        const bool moving = e >= ets.size();
        if (moving)
            write_moving_head(mts[e - ets.size()], ct.file, texts[e]->out[EnvelopeText::head]);
        else
            write_envelope_head(ets[e].envelope, texts[e]->out[EnvelopeText::head]);
        const std::string by = moving ? "veicolo, corsia e posizione" : "combinazione o casi";
        std::string names;
        for (const std::string& n : L.end_with_names) names += (names.empty() ? "" : ", ") + n;
        texts[e]->out[EnvelopeText::nodes].line(
            "* INVILUPPO SPOSTAMENTI NODALI / nodo, variabile, max e min con (z,rotx,roty) concomitanti, " + by);
        texts[e]->out[EnvelopeText::ends].line("* INVILUPPO SOLLECITAZIONI ASTE (soluzione generale) / elemento, valore, max e min con (" +
                                               names + ") concomitanti, " + by);
        texts[e]->out[EnvelopeText::stations].line(
            "* INVILUPPO MOMENTI FLETTENTI / elemento, stazione (s=0,Le/4,Le/2,3*Le/4,Le), max e min con i momenti "
            "concomitanti alle cinque stazioni, " + by);
        texts[e]->out[EnvelopeText::span].line(
            "* INVILUPPO MOMENTO FLETTENTE LUNGO L'ASTA / elemento, max e min, momento, ascissa s da i, taglio e momento "
            "torcente concomitanti dal lato di i e dal lato di j (T(s-), T(s+), Mt(s-), Mt(s+))" +
            std::string(Results<K>::has_soil ? ", pressione sul suolo" : "") + ", " + by);
        if constexpr (Results<K>::has_soil)
            texts[e]->out[EnvelopeText::pressure].line(
                "* INVILUPPO PRESSIONE SUL SUOLO / elemento, stazione (s=0,Le/4,Le/2,3*Le/4,Le), max e min con le pressioni "
                "concomitanti alle cinque stazioni, " + by);
        texts[e]->out[EnvelopeText::supports].line(
            "* INVILUPPO REAZIONI VINCOLARI / nodo, variabile, max e min con le reazioni concomitanti del nodo (z,rotx,roty), " + by);
    }

    // Two lines, the maximum and the minimum: head, values, what governs.
    const auto minmax = [&](Report& out, const auto& et, auto&& head, const Bounds& b, auto&& values) {
        for (const Extreme* x : {&b.max, &b.min}) {
            head();
            out << (x == &b.max ? " max" : " min");
            values(*x);
            out << "   ";
            write_governs(out, et, *x);
            out.end_line();
        }
    };
    // Every table of both kinds, over the rows of one place: the extremes
    // bounds(table, rows), their text by place(table, extremes, text) in
    // target, then more(e, table, rows, extremes) for table e, the parts of
    // the other files.
    using Texts = std::vector<std::unique_ptr<EnvelopeText>>;
    const auto each = [&](const Rows& cases, Texts& target, auto&& bounds, auto&& place, auto&& more) {
        for (std::size_t e = 0; e < ets.size(); ++e) {
            Rows storage;
            const Rows& rows = ets[e].prepare(cases, storage);
            const auto b = bounds(ets[e], rows);
            place(ets[e], b, *target[e]);
            more(e, ets[e], rows, b);
        }
        for (std::size_t e = 0; e < mts.size(); ++e) {
            typename MovingTables<K::m>::Storage storage;
            const auto& rows = mts[e].prepare(cases, storage);
            const auto b = bounds(mts[e], rows);
            place(mts[e], b, *target[ets.size() + e]);
            more(ets.size() + e, mts[e], rows, b);
        }
    };
    // The lines of places 1 .. count, formed in chunks of consecutive places
    // on the threads of the cases: chunk c's lines of every table go to texts
    // of its own, [c][table], joined in order when the file is written, and
    // so do its parts of the other files, joined in order here.
    // place(p, texts, worker, chunk's parts) may use the model copy and the
    // rows of its thread's slot; the parts are null when none are asked for.
    struct Worker {
        Model<K::m> model;
        typename CaseTables<K>::ElementRows rows;
    };
    std::vector<std::optional<Worker>> workers(static_cast<std::size_t>(std::max(1, ct.threads())));
    const auto in_chunks = [&](std::int32_t count, std::int32_t per_chunk, auto&& place) {
        std::vector<Texts> chunks(static_cast<std::size_t>((count + per_chunk - 1) / per_chunk));
        std::vector<TableParts<K>> more(parts ? chunks.size() : 0);
        parallel_for(chunks.size(), ct.threads(), [&](std::size_t c, int slot) {
            std::optional<Worker>& w = workers[static_cast<std::size_t>(slot)];
            if (!w) w.emplace(Worker{ct.worker_model(), {}});
            Texts& t = chunks[c];
            for (std::size_t e = 0; e < texts.size(); ++e) t.push_back(std::make_unique<EnvelopeText>());
            TableParts<K>* part = parts ? &(more[c] = parts->chunk()) : nullptr;
            const std::int32_t first = static_cast<std::int32_t>(c) * per_chunk + 1;
            for (std::int32_t p = first; p <= std::min(count, first + per_chunk - 1); ++p) place(p, t, *w, part);
            for (const std::unique_ptr<EnvelopeText>& x : t)
                for (Report& r : x->out) r.flush();
        });
        if (parts) parts->append(more);
        return chunks;
    };

    const std::vector<Texts> nodes = in_chunks(md.nn(), 256, [&](std::int32_t n, Texts& target, Worker&, TableParts<K>* part) {
        const auto bounds = [&](const auto& et, const auto& rows) { return node_bounds(et, rows); };
        const auto more = [&](std::size_t e, const auto& et, const auto&, const NodeBounds& b) {
            if (part) part->node(e, et, b, n);
        };
        each(ct.node_rows(n), target, bounds, [&](const auto& et, const NodeBounds& b, EnvelopeText& text) {
            Report& out = text.out[EnvelopeText::nodes];
            for (int I = 1; I <= 3; ++I)
                minmax(out, et, [&] { out << Int{n, 5} << " " << variable_words[I - 1]; }, b[static_cast<std::size_t>(I - 1)],
                       [&](const Extreme& x) {
                           for (double v : x.with) out << Fixed{v, 15, 5};
                       });
        }, more);
    });

    const std::vector<Texts> elements = in_chunks(md.ne(), 32, [&](std::int32_t N, Texts& target, Worker& worker, TableParts<K>* part) {
        Model<K::m>& w = worker.model;
        const auto& er = worker.rows;
        ct.element_rows(N, w, worker.rows);
        const auto bounds = [&](const auto& et, const auto& rows) { return element_bounds(ct, et, rows, N, er.samples, w); };
        const auto more = [&](std::size_t e, const auto& et, const auto& rows, const ElementBounds& b) {
            if (part) part->element(e, ct, et, rows, N, md.PA[N].LE, er.samples, b);
        };
        each(er.rows, target, bounds, [&](const auto& et, const ElementBounds& b, EnvelopeText& text) {
            Report& ends = text.out[EnvelopeText::ends];
            for (std::size_t q = 0; q < L.end_names.size(); ++q)
                minmax(ends, et,
                       [&] {
                           ends << Int{N, 5} << " " << L.end_names[q]
                                << std::string(4 - std::min<std::size_t>(4, L.end_names[q].size()), ' ');
                       },
                       b.ends[q], [&](const Extreme& x) {
                           for (std::size_t k : L.end_with) ends << Fixed{x.with[k], 12, 3};
                       });
            Report& st = text.out[EnvelopeText::stations];
            for (std::size_t q = 0; q < ElementLayout::stations; ++q)
                minmax(st, et, [&] { st << Int{N, 5} << " M" << Int{static_cast<std::int64_t>(q + 1), 1} << "  "; },
                       b.stations[q], [&](const Extreme& x) {
                           for (std::size_t k = 0; k < ElementLayout::stations; ++k) st << Fixed{x.with[L.station(k)], 10, 3};
                       });
            Report& sp = text.out[EnvelopeText::span];
            for (const SpanExtreme* x : {&b.span.max, &b.span.min}) {
                const bool max = x == &b.span.max;
                sp << Int{N, 5} << (max ? " max" : " min") << Fixed{x->peak.value, 12, 3} << Fixed{x->peak.s, 10, 3};
                for (double v : b.span_forces[max ? 0 : 1]) sp << Fixed{v, 12, 3};
                sp << "   ";
                write_governs(sp, et, x->extreme);
                sp.end_line();
            }
            if constexpr (Results<K>::has_soil) {
                Report& pr = text.out[EnvelopeText::pressure];
                for (std::size_t q = 0; q < ElementLayout::stations; ++q)
                    minmax(pr, et, [&] { pr << Int{N, 5} << " p" << Int{static_cast<std::int64_t>(q + 1), 1} << "  "; },
                           b.pressures[q], [&](const Extreme& x) {
                               for (std::size_t k = 0; k < ElementLayout::stations; ++k) pr << Fixed{x.with[L.pressure(k)], 12, 3};
                           });
            }
        }, more);
    });

    static const char* const filler = "  .............";
    const std::vector<Texts> supports =
        in_chunks(static_cast<std::int32_t>(ct.supports.size()), 256, [&](std::int32_t p, Texts& target, Worker&, TableParts<K>* part) {
            const std::size_t r = static_cast<std::size_t>(p - 1);
            const std::int32_t n = ct.supports[r].node;
            const NODE& nd = md.PN[n];
            const auto bounds = [&](const auto& et, const auto& rows) { return support_bounds(md, n, et, rows); };
            const auto more = [&](std::size_t e, const auto& et, const auto&, const NodeBounds& b) {
                if (part) part->support(e, md, et, b, n);
            };
            each(ct.support_rows(r), target, bounds, [&](const auto& et, const NodeBounds& b, EnvelopeText& text) {
                Report& out = text.out[EnvelopeText::supports];
                for (int I = 1; I <= 3; ++I) {
                    if (nd.W[I] <= md.NA) continue;
                    minmax(out, et, [&] { out << Int{n, 5} << " " << variable_words[I - 1]; }, b[static_cast<std::size_t>(I - 1)],
                           [&](const Extreme& x) {
                               for (int J = 1; J <= 3; ++J) {
                                   if (nd.W[J] > md.NA)
                                       out << Fixed{x.with[static_cast<std::size_t>(J - 1)], 15, 3};
                                   else
                                       out << filler;
                               }
                           });
                }
            }, more);
        });

    // Each section: its heading, the chunks' lines in order, an empty line.
    std::vector<std::string> non_finite;
    for (std::size_t e = 0; e < texts.size(); ++e) {
        std::size_t count = 0;
        if (e == 0 && !ets.empty()) {
            file.line(cases_banner("INVILUPPI"));
            file.line("");
        }
        if (e == ets.size()) {
            file.line(cases_banner("CARICHI MOBILI"));
            file.line("");
        }
        for (std::size_t k = 0; k < EnvelopeText::count; ++k) {
            if (k == EnvelopeText::pressure && !Results<K>::has_soil) continue;
            const auto put = [&](EnvelopeText& t) {
                t.out[k].flush();
                count += t.out[k].non_finite();
                file.put(t.buffer[k]);
            };
            put(*texts[e]);
            const std::vector<Texts>* chunks = k == EnvelopeText::nodes      ? &nodes
                                               : k == EnvelopeText::supports ? &supports
                                               : k == EnvelopeText::head     ? nullptr
                                                                             : &elements;
            if (chunks)
                for (const Texts& c : *chunks) put(*c[e]);
            if (k != EnvelopeText::head) file.line("");
        }
        if (count > 0)
            non_finite.push_back(e < ets.size() ? "inviluppo " + ets[e].envelope.name : "carico mobile " + mts[e - ets.size()].moving.name);
    }
    return non_finite;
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

// Write NAME.cas.out, with the lines more adds before the closing form
// feed; the model holds the data file's results again after. Returns what
// holds numbers that are not finite, in the order of the file: "caso G2",
// "combinazione SLU1", then the envelopes and moving loads. A case or a
// combination whose results are not finite is among them even when it is
// not listed.
// The parts of NAME.json and NAME.svg that parts asks for (if any) are
// formed with the tables of the envelopes and moving loads.
template <CaseKind K>
std::vector<std::string> write_cases_report(Model<K::m>& md, CaseTables<K>& ct, FileSystem& fs, const std::function<void(Report&)>& more = {},
                                            TableParts<K>* parts = nullptr)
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
    std::vector<std::string> non_finite;
    const std::size_t cases = ct.cases.size();
    if (!cf.listing) {
        // Whether the results of each case, then of each combination, are
        // finite, on the threads of the cases.
        std::vector<char> finite(cases + cf.combinations.size());
        parallel_for(finite.size(), ct.threads(), [&](std::size_t k) {
            finite[k] = k < cases ? finite_results(ct.cases[k]) : finite_results(ct.combination_state(k - cases));
        });
        for (std::size_t k = 0; k < finite.size(); ++k)
            if (!finite[k])
                non_finite.push_back(k < cases ? "caso " + ct.cases[k].name : "combinazione " + cf.combinations[k - cases].name);
    } else {
        const auto listing = [&](const CaseState<K::m>& st, const std::string& title, const std::string& what) {
            const std::size_t before = out.non_finite();
            apply_state(md, st);
            out.line(title);
            if (!st.converged) out.line("  Attenzione il loop non converge!");
            out.line("");
            write_displacements(md, out);
            if (st.has_point_or_patch())
                write_forces_with_point_loads<K>(md, st, ct.layout, out);
            else
                K::report_forces(md, out);
            if (out.non_finite() > before || !finite_results(st)) non_finite.push_back(what);
        };
        out.line(cases_banner("CASI DI CARICO"));
        out.line("");
        for (const CaseState<K::m>& st : ct.cases) listing(st, "* CASO DI CARICO / " + st.name, "caso " + st.name);
        if (!cf.combinations.empty()) {
            out.line(cases_banner("COMBINAZIONI"));
            out.line("");
        }
        for (std::size_t j = 0; j < cf.combinations.size(); ++j)
            listing(ct.combination_state(j), "* COMBINAZIONE / " + combination_text(cf.combinations[j]),
                    "combinazione " + cf.combinations[j].name);
        apply_state(md, ct.cases.front());
    }
    if (!cf.envelopes.empty() || !cf.movings.empty())
        for (std::string& what : write_envelopes<K>(md, ct, out, parts)) non_finite.push_back(std::move(what));
    if (more) more(out);
    out.line("\f");
    out.flush();
    file->commit();
    return non_finite;
}

}  // namespace tvx
