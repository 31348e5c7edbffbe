// The load cases, combinations and envelopes in NAME.json: each case and
// combination with the displacements, element forces and reactions of the
// top level (which stays the data file's loads), each envelope and each
// moving load with the extremes of every quantity and what governs them.
// Built in place and checked for memory item by item, like the whole
// document (results_json.hpp).
#pragma once

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "case_tables.hpp"
#include "json_text.hpp"
#include "parallel.hpp"
#include "place_bounds.hpp"
#include "results_json.hpp"

namespace tvx {

// An object of values by name.
inline void named_values_json(JsonText& j, const std::vector<NamedValue>& values)
{
    j.begin_object();
    for (const NamedValue& v : values) j.key(v.name).number(v.value);
    j.end();
}

// The results of one state as the top level gives them, as the text of an
// object: its reactions from the rows of the supports, and a combination's
// factors (c, when one is given). Formed on md, which holds the data file's
// state again after.
template <CaseKind K>
void state_json(JsonText& j, Model<K::m>& md, const CaseTables<K>& ct, const CaseState<K::m>& st, const Rows& support_rows,
                const Combination* c)
{
    apply_state(md, st);
    j.begin_object();
    j.key("name").string(st.name);
    j.key("displacements").begin_array();
    for (std::int32_t n = 1; n <= md.nn(); ++n) {
        check_memory();
        const NODE& nd = md.PN[n];
        j.begin_object();
        j.key("node").number(n);
        j.key("z").number(md.U[nd.W[1]]);
        j.key("rotx").number(md.U[nd.W[2]]);
        j.key("roty").number(md.U[nd.W[3]]);
        j.end();
    }
    j.end();
    j.key("element_forces").begin_array();
    for (std::int32_t N = 1; N <= md.ne(); ++N) {
        check_memory();
        j.begin_object();
        j.key("element").number(N);
        j.key("SE").begin_array();
        for (int I = 1; I <= K::m; ++I) j.number(md.PA[N].SE[I]);
        j.end();
        j.key("nodal");
        named_values_json(j, Results<K>::forces(md, N).nodal);
        j.key("general");
        named_values_json(j, general_values<K>(md, N, st));
        const std::vector<Peak> ps = peaks(moment_line<K>(md, N, st), md.PA[N].LE);
        const auto [max, min] = line_extremes(ps);
        j.key("moment").begin_object();
        for (const auto& [name, p] : {std::pair{"max", max}, {"min", min}}) {
            j.key(name).begin_object();
            j.key("M").number(p->value);
            j.key("s").number(p->s);
            j.end();
        }
        j.end();
        j.end();
    }
    j.end();
    j.key("reactions").begin_array();
    for (std::size_t r = 0; r < ct.supports.size(); ++r) {
        check_memory();
        const std::int32_t n = ct.supports[r].node;
        for (int I = 1; I <= 3; ++I)
            if (md.PN[n].W[I] > md.NA) {
                j.begin_object();
                j.key("node").number(n);
                j.key("variable").string(variable_name(I));
                j.key("prescribed").number(st.F[n][I]);
                j.key("reaction").number(support_rows[r][static_cast<std::size_t>(I - 1)]);
                j.end();
            }
    }
    j.end();
    if (c) {
        j.key("factors").begin_object();
        for (const Factor& x : c->factors) j.key(x.name).number(x.value);
        j.end();
    }
    j.end();
    apply_state(md, ct.cases.front());
}

template <int m>
void governs_json(JsonText& j, const EnvelopeTables<m>& t, const Extreme& e)
{
    j.begin_object();
    if (!t.envelope.by_rule()) {
        j.key("combination").string(t.combination_names[e.combination]);
    } else {
        j.key("cases").begin_array();
        for (const Taken& x : e.taken) {
            j.begin_object();
            j.key("name").string(t.case_names[x.k]);
            j.key("factor").number(x.factor);
            j.end();
        }
        j.end();
    }
    j.end();
}

// The position of the vehicle that governs an extreme of a moving load (of
// each lane's, with its factor, when every lane is loaded at once), and what
// each envelope it adds takes there.
template <int m>
void governs_json(JsonText& j, const MovingTables<m>& t, const Extreme& e)
{
    const auto where = [&](std::size_t k) {
        const VehicleAt& p = t.at[k];
        j.key("vehicle").string(t.vehicle_names[p.vehicle]);
        j.key("lane").string(t.lane_names[p.lane]);
        j.key("direction").string(p.back ? "backward" : "forward");
        j.key("along").number(p.along);
        j.key("x").number(p.x);
        j.key("y").number(p.y);
    };
    const auto added = [&] {
        j.key("added").begin_array();
        for (std::size_t a = 0; a < e.added.size(); ++a) {
            j.begin_object();
            j.key("envelope").string(t.added[a].envelope.name);
            j.key("governs");
            governs_json(j, t.added[a], e.added[a]);
            j.end();
        }
        j.end();
    };
    j.begin_object();
    if (!t.moving.simultaneous) {
        where(e.combination);
    } else {
        j.key("lanes").begin_array();
        for (const Taken& x : e.taken) {
            j.begin_object();
            where(x.k);
            j.key("factor").number(x.factor);
            j.end();
        }
        j.end();
    }
    added();
    j.end();
}

// One extreme of a quantity: value, concomitant values by name (each at
// its place in the row), what governs.
template <class T>
void extreme_json(JsonText& j, const T& t, const Extreme& e, const std::vector<std::string>& names, const std::vector<std::size_t>& at)
{
    j.begin_object();
    j.key("value").number(e.value);
    j.key("with").begin_object();
    for (std::size_t k = 0; k < names.size(); ++k) j.key(names[k]).number(e.with[at[k]]);
    j.end();
    j.key("governs");
    governs_json(j, t, e);
    j.end();
}
// The maximum and minimum of one quantity.
template <class T>
void bounds_json(JsonText& j, const T& t, const Bounds& b, const std::vector<std::string>& names, const std::vector<std::size_t>& at)
{
    j.begin_object();
    j.key("max");
    extreme_json(j, t, b.max, names, at);
    j.key("min");
    extreme_json(j, t, b.min, names, at);
    j.end();
}

// The items of one envelope's or moving load's "nodes", "elements" and
// "reactions", formed place by place with the tables (TableParts): the text
// of each list's items, as dump(2) writes an array's items (indented,
// joined by ",\n"), in pieces (one per chunk of places), in order.
struct TableItems {
    std::vector<std::string> nodes, elements, reactions;
};

// A writer of the next item of list, in its last piece.
inline JsonText next_item(std::vector<std::string>& list)
{
    if (list.empty()) list.emplace_back();
    std::string& piece = list.back();
    if (!piece.empty()) piece += ",\n";
    piece += "  ";
    return JsonText(piece, 1);
}

inline const std::vector<std::string>& json_variables()
{
    static const std::vector<std::string> v{"z", "rotx", "roty"};
    return v;
}
// The places in a row of n quantities from place from on.
inline std::vector<std::size_t> row_places(std::size_t from, std::size_t n)
{
    std::vector<std::size_t> at;
    for (std::size_t k = 0; k < n; ++k) at.push_back(from + k);
    return at;
}
// "M1" .. "M5" of the stations, "compression1" .. of the soil's compression there.
inline const std::vector<std::string>& json_stations(bool compression)
{
    const auto names = [](const std::string& prefix) {
        std::vector<std::string> v;
        for (std::size_t k = 1; k <= ElementLayout::stations; ++k) v.push_back(prefix + std::to_string(k));
        return v;
    };
    static const std::vector<std::string> moments = names("M"), pressures = names("compression");
    return compression ? pressures : moments;
}

// Node n's item of table t, from its extremes.
template <class T>
void add_node_json(TableItems& items, const T& t, const NodeBounds& b, std::int32_t n)
{
    check_memory();
    const std::vector<std::string>& vars = json_variables();
    const std::vector<std::size_t> at = row_places(0, 3);
    JsonText j = next_item(items.nodes);
    j.begin_object();
    j.key("node").number(n);
    for (std::size_t q = 0; q < 3; ++q) {
        j.key(vars[q]);
        bounds_json(j, t, b[q], vars, at);
    }
    j.end();
}

// Element N's item of table t, from its extremes.
template <CaseKind K, class T>
void add_element_json(TableItems& items, const CaseTables<K>& ct, const T& t, const ElementBounds& b, std::int32_t N)
{
    check_memory();
    const ElementLayout& L = ct.layout;
    constexpr std::size_t n = ElementLayout::stations;
    JsonText j = next_item(items.elements);
    j.begin_object();
    j.key("element").number(N);
    j.key("general").begin_object();
    for (std::size_t q = 0; q < L.end_names.size(); ++q) {
        j.key(L.end_names[q]);
        bounds_json(j, t, b.ends[q], L.end_with_names, L.end_with);
    }
    j.end();
    j.key("stations").begin_array();
    const std::vector<std::size_t> stations = row_places(L.station(0), n);
    for (std::size_t q = 0; q < n; ++q) bounds_json(j, t, b.stations[q], json_stations(false), stations);
    j.end();
    j.key("moment").begin_object();
    for (std::size_t k = 0; k < 2; ++k) {
        const SpanExtreme& x = k == 0 ? b.span.max : b.span.min;
        const std::vector<double>& f = b.span_forces[k];
        j.key(k == 0 ? "max" : "min").begin_object();
        j.key("M").number(x.peak.value);
        j.key("s").number(x.peak.s);
        j.key("shear").begin_array();
        j.number(f[ElementLayout::shear_i]);
        j.number(f[ElementLayout::shear_j]);
        j.end();
        j.key("torque").begin_array();
        j.number(f[ElementLayout::torque_i]);
        j.number(f[ElementLayout::torque_j]);
        j.end();
        if constexpr (Results<K>::has_soil) j.key("compression").number(f[ElementLayout::compression]);
        j.key("governs");
        governs_json(j, t, x.extreme);
        j.end();
    }
    j.end();
    if constexpr (Results<K>::has_soil) {
        j.key("compression").begin_array();
        const std::vector<std::size_t> pressures = row_places(L.pressure(0), n);
        for (std::size_t q = 0; q < n; ++q) bounds_json(j, t, b.pressures[q], json_stations(true), pressures);
        j.end();
    }
    j.end();
}

// The items of table t for the supported node n, one per constrained
// variable, from its extremes.
template <int m, class T>
void add_support_json(TableItems& items, const Model<m>& md, const T& t, const NodeBounds& b, std::int32_t n)
{
    check_memory();
    const std::vector<std::string>& vars = json_variables();
    const std::vector<std::size_t> at = row_places(0, 3);
    for (int I = 1; I <= 3; ++I)
        if (md.PN[n].W[I] > md.NA) {
            const Bounds& x = b[static_cast<std::size_t>(I - 1)];
            JsonText j = next_item(items.reactions);
            j.begin_object();
            j.key("node").number(n);
            j.key("variable").string(variable_name(I));
            j.key("max");
            extreme_json(j, t, x.max, vars, at);
            j.key("min");
            extreme_json(j, t, x.min, vars, at);
            j.end();
        }
}

// The extremes of every quantity of an envelope or a moving load, added to
// j (an item of the list list of doc): per node, per element, per support,
// their texts spliced in.
inline void tables_json(nlohmann::ordered_json& j, JsonSplices& splices, TableItems& items, const nlohmann::ordered_json& doc,
                        const nlohmann::ordered_json& list)
{
    using json = nlohmann::ordered_json;
    j.get_ref<json::object_t&>().reserve(j.size() + 3);
    for (const auto& [name, text] : {std::pair{"nodes", &items.nodes}, {"elements", &items.elements}, {"reactions", &items.reactions}})
        splices.add_items(j[name] = json::array(), std::move(*text), {&doc, &list, &j});
}

// An envelope's head into j (an empty object).
template <int m>
void envelope_json(nlohmann::ordered_json& j, const EnvelopeTables<m>& et)
{
    j["name"] = et.envelope.name;
    j["by"] = et.envelope.by_rule() ? "rule" : "combinations";
}

// A moving load's head into j (an empty object): its factor, how many
// positions were solved and in how many a wheel stood off the deck.
template <int m>
void moving_json(nlohmann::ordered_json& j, const MovingTables<m>& mt)
{
    j["name"] = mt.moving.name;
    j["factor"] = mt.moving.factor;
    j["simultaneous"] = mt.moving.simultaneous;
    j["adverse_only"] = mt.moving.adverse_only;
    j["positions"] = mt.rows.size();
    j["off_deck"] = mt.off;
}

// Add "cases" ("dati" first), "combinations" and "envelopes" to the
// document, and "moving" when the case file has moving loads, in the room
// results_json() keeps for them. The states are formed as the document is
// written, a few at a time on the threads of the cases, each on a model of
// its thread's; the envelopes and moving loads take the items formed with
// their tables, envelopes first. Their texts are spliced in; ct must last
// until the document is written.
template <CaseKind K>
void add_cases_json(nlohmann::ordered_json& doc, JsonSplices& splices, const CaseTables<K>& ct, std::vector<TableItems>& items)
{
    using json = nlohmann::ordered_json;
    const std::size_t nc = ct.cases.size();
    // Each thread forms a state at a time, on a model of its own.
    const std::size_t threads = static_cast<std::size_t>(std::max(1, ct.threads()));
    const auto workers = std::make_shared<std::vector<std::optional<Model<K::m>>>>(threads);
    const auto form = [&ct, workers, nc](std::size_t first, std::size_t last) {
        std::vector<std::string> texts(last - first);
        parallel_for(texts.size(), ct.threads(), [&](std::size_t i, int slot) {
            std::optional<Model<K::m>>& w = (*workers)[static_cast<std::size_t>(slot)];
            if (!w) w.emplace(ct.worker_model());
            const std::size_t k = first + i;
            texts[i] = "  ";
            JsonText j(texts[i], 1);
            Rows rows;
            if (k < nc) {
                for (std::size_t r = 0; r < ct.supports.size(); ++r) rows.push_back(ct.reactions_of(k)[r]);
                state_json<K>(j, *w, ct, ct.cases[k], rows, nullptr);
                return;
            }
            const std::size_t c = k - nc;
            const std::vector<Taken> f = ct.factors(ct.file.combinations[c]);
            for (std::size_t r = 0; r < ct.supports.size(); ++r) {
                Rows at(nc);
                for (const Taken& x : f) at[x.k] = ct.reactions_of(x.k)[r];
                rows.push_back(combine(at, f, 3));
            }
            state_json<K>(j, *w, ct, ct.combination_state(c), rows, &ct.file.combinations[c]);
        });
        return texts;
    };
    splices.add_formed(doc["cases"] = json::array(), nc, threads, form, {&doc});
    splices.add_formed(doc["combinations"] = json::array(), ct.file.combinations.size(), threads,
                       [form, nc](std::size_t first, std::size_t last) { return form(nc + first, nc + last); }, {&doc});
    json& envelopes = doc["envelopes"] = json::array();
    for (std::size_t e = 0; e < ct.file.envelopes.size(); ++e) {
        json& j = envelopes.emplace_back(json::object());
        envelope_json(j, ct.envelope_tables(ct.file.envelopes[e]));
        tables_json(j, splices, items[e], doc, envelopes);
    }
    if (ct.file.movings.empty()) return;
    json& moving = doc["moving"] = json::array();
    for (std::size_t e = 0; e < ct.file.movings.size(); ++e) {
        json& j = moving.emplace_back(json::object());
        moving_json(j, ct.moving_tables(ct.file.movings[e]));
        tables_json(j, splices, items[ct.file.envelopes.size() + e], doc, moving);
    }
}

}  // namespace tvx
