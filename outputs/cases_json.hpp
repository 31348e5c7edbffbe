// The load cases, combinations and envelopes in NAME.json: each case and
// combination with the displacements, element forces and reactions of the
// top level (which stays the data file's loads), each envelope and each
// moving load with the extremes of every quantity and what governs them.
// Built in place and checked for memory item by item, like the whole
// document (results_json.hpp).
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "case_tables.hpp"
#include "parallel.hpp"
#include "place_bounds.hpp"
#include "results_json.hpp"

namespace tvx {

// The results of one state as the top level gives them, into state (an
// empty object); its reactions from the rows of the supports.
template <CaseKind K>
void state_json(nlohmann::ordered_json& state, Model<K::m>& md, const CaseTables<K>& ct, const CaseState<K::m>& st,
                const Rows& support_rows)
{
    using json = nlohmann::ordered_json;
    apply_state(md, st);
    // Room for the factors of a combination too.
    state.get_ref<json::object_t&>().reserve(5);
    state["name"] = st.name;
    json& displacements = state["displacements"] = json::array();
    for (std::int32_t n = 1; n <= md.nn(); ++n) {
        check_memory();
        const NODE& nd = md.PN[n];
        displacements.push_back({{"node", n}, {"z", md.U[nd.W[1]]}, {"rotx", md.U[nd.W[2]]}, {"roty", md.U[nd.W[3]]}});
    }
    json& forces = state["element_forces"] = json::array();
    for (std::int32_t N = 1; N <= md.ne(); ++N) {
        check_memory();
        json SE = json::array();
        for (int I = 1; I <= K::m; ++I) SE.push_back(md.PA[N].SE[I]);
        forces.push_back({{"element", N},
                          {"SE", std::move(SE)},
                          {"nodal", to_json(Results<K>::forces(md, N).nodal)},
                          {"general", to_json(general_values<K>(md, N, st))},
                          {"moment", extremes_json(peaks(moment_line<K>(md, N, st), md.PA[N].LE), "M")}});
    }
    json& reactions = state["reactions"] = json::array();
    for (std::size_t r = 0; r < ct.supports.size(); ++r) {
        check_memory();
        const std::int32_t n = ct.supports[r].node;
        for (int I = 1; I <= 3; ++I)
            if (md.PN[n].W[I] > md.NA)
                reactions.push_back({{"node", n},
                                     {"variable", variable_name(I)},
                                     {"prescribed", st.F[n][I]},
                                     {"reaction", support_rows[r][static_cast<std::size_t>(I - 1)]}});
    }
    apply_state(md, ct.cases.front());
}

template <int m>
nlohmann::ordered_json governs_json(const EnvelopeTables<m>& t, const Extreme& e)
{
    using json = nlohmann::ordered_json;
    if (!t.envelope.by_rule()) return {{"combination", t.combination_names[e.combination]}};
    json cases = json::array();
    for (const Taken& x : e.taken) cases.push_back({{"name", t.case_names[x.k]}, {"factor", x.factor}});
    return {{"cases", cases}};
}

// The position of the vehicle that governs an extreme of a moving load (of
// each lane's, with its factor, when every lane is loaded at once), and what
// each envelope it adds takes there.
template <int m>
nlohmann::ordered_json governs_json(const MovingTables<m>& t, const Extreme& e)
{
    using json = nlohmann::ordered_json;
    const auto where = [&](std::size_t k) {
        const VehicleAt& p = t.at[k];
        return json{{"vehicle", t.vehicle_names[p.vehicle]},
                    {"lane", t.lane_names[p.lane]},
                    {"direction", p.back ? "backward" : "forward"},
                    {"along", p.along},
                    {"x", p.x},
                    {"y", p.y}};
    };
    json added = json::array();
    for (std::size_t a = 0; a < e.added.size(); ++a)
        added.push_back({{"envelope", t.added[a].envelope.name}, {"governs", governs_json(t.added[a], e.added[a])}});
    if (!t.moving.simultaneous) {
        json j = where(e.combination);
        j["added"] = added;
        return j;
    }
    json lanes = json::array();
    for (const Taken& x : e.taken) {
        json& l = lanes.emplace_back(where(x.k));
        l["factor"] = x.factor;
    }
    return {{"lanes", lanes}, {"added", added}};
}

// The maximum and minimum of one quantity: value, concomitant values by
// name (each at its place in the row), what governs.
template <class T>
nlohmann::ordered_json bounds_json(const T& t, const Bounds& b, const std::vector<std::string>& names, const std::vector<std::size_t>& at)
{
    using json = nlohmann::ordered_json;
    const auto one = [&](const Extreme& e) {
        json with = json::object();
        for (std::size_t k = 0; k < names.size(); ++k) with[names[k]] = e.with[at[k]];
        return json{{"value", e.value}, {"with", with}, {"governs", governs_json(t, e)}};
    };
    return {{"max", one(b.max)}, {"min", one(b.min)}};
}
// The same with the concomitant values in a row from place from on.
template <class T>
nlohmann::ordered_json bounds_json(const T& t, const Bounds& b, const std::vector<std::string>& names, std::size_t from)
{
    std::vector<std::size_t> at;
    for (std::size_t k = 0; k < names.size(); ++k) at.push_back(from + k);
    return bounds_json(t, b, names, at);
}

// The items of one envelope's or moving load's "nodes", "elements" and
// "reactions", formed place by place with the tables (TableParts): the text
// of each list's items (add_item()).
struct TableItems {
    std::string nodes, elements, reactions;
};

inline const std::vector<std::string>& json_variables()
{
    static const std::vector<std::string> v{"z", "rotx", "roty"};
    return v;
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
    nlohmann::ordered_json node = {{"node", n}};
    for (std::size_t q = 0; q < 3; ++q) node[vars[q]] = bounds_json(t, b[q], vars, 0);
    add_item(items.nodes, node);
}

// Element N's item of table t, from its extremes.
template <CaseKind K, class T>
void add_element_json(TableItems& items, const CaseTables<K>& ct, const T& t, const ElementBounds& b, std::int32_t N)
{
    using json = nlohmann::ordered_json;
    check_memory();
    const ElementLayout& L = ct.layout;
    json ends = json::object();
    for (std::size_t q = 0; q < L.end_names.size(); ++q) ends[L.end_names[q]] = bounds_json(t, b.ends[q], L.end_with_names, L.end_with);
    json st = json::array();
    for (std::size_t q = 0; q < ElementLayout::stations; ++q) st.push_back(bounds_json(t, b.stations[q], json_stations(false), L.station(0)));
    const auto span = [&](const SpanExtreme& x, const std::vector<double>& f) {
        json j = {{"M", x.peak.value},
                  {"s", x.peak.s},
                  {"shear", json::array({f[ElementLayout::shear_i], f[ElementLayout::shear_j]})},
                  {"torque", json::array({f[ElementLayout::torque_i], f[ElementLayout::torque_j]})}};
        if constexpr (Results<K>::has_soil) j["compression"] = f[ElementLayout::compression];
        j["governs"] = governs_json(t, x.extreme);
        return j;
    };
    json element = {{"element", N},
                    {"general", std::move(ends)},
                    {"stations", std::move(st)},
                    {"moment", {{"max", span(b.span.max, b.span_forces[0])}, {"min", span(b.span.min, b.span_forces[1])}}}};
    if constexpr (Results<K>::has_soil) {
        json pr = json::array();
        for (std::size_t q = 0; q < ElementLayout::stations; ++q) pr.push_back(bounds_json(t, b.pressures[q], json_stations(true), L.pressure(0)));
        element["compression"] = std::move(pr);
    }
    add_item(items.elements, element);
}

// The items of table t for the supported node n, one per constrained
// variable, from its extremes.
template <int m, class T>
void add_support_json(TableItems& items, const Model<m>& md, const T& t, const NodeBounds& b, std::int32_t n)
{
    check_memory();
    const std::vector<std::string>& vars = json_variables();
    for (int I = 1; I <= 3; ++I)
        if (md.PN[n].W[I] > md.NA) {
            nlohmann::ordered_json s = bounds_json(t, b[static_cast<std::size_t>(I - 1)], vars, 0);
            nlohmann::ordered_json r = {{"node", n}, {"variable", variable_name(I)}, {"max", s["max"]}, {"min", s["min"]}};
            add_item(items.reactions, r);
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
// results_json() keeps for them. The states are formed on the threads of
// the cases, each on a model of its thread's, and written there; the
// envelopes and moving loads take the items formed with their tables,
// envelopes first. Their texts are spliced in.
template <CaseKind K>
void add_cases_json(nlohmann::ordered_json& doc, JsonSplices& splices, const CaseTables<K>& ct, std::vector<TableItems>& items)
{
    using json = nlohmann::ordered_json;
    const std::size_t nc = ct.cases.size();
    std::vector<std::string> texts(nc + ct.file.combinations.size());
    std::vector<std::optional<Model<K::m>>> workers(static_cast<std::size_t>(std::max(1, ct.threads())));
    parallel_for(texts.size(), ct.threads(), [&](std::size_t k, int slot) {
        std::optional<Model<K::m>>& w = workers[static_cast<std::size_t>(slot)];
        if (!w) w.emplace(ct.worker_model());
        json state = json::object();
        const ReleasedOnFailure building(state);
        Rows rows;
        if (k < nc) {
            for (std::size_t r = 0; r < ct.supports.size(); ++r) rows.push_back(ct.reactions_of(k)[r]);
            state_json<K>(state, *w, ct, ct.cases[k], rows);
        } else {
            const std::size_t j = k - nc;
            const std::vector<Taken> f = ct.factors(ct.file.combinations[j]);
            for (std::size_t r = 0; r < ct.supports.size(); ++r) {
                Rows at(nc);
                for (const Taken& x : f) at[x.k] = ct.reactions_of(x.k)[r];
                rows.push_back(combine(at, f, 3));
            }
            state_json<K>(state, *w, ct, ct.combination_state(j), rows);
            json& factors = state["factors"] = json::object();
            for (const Factor& x : ct.file.combinations[j].factors) factors[x.name] = x.value;
        }
        texts[k] = state.dump(2);
        release(state);
    });
    workers.clear();
    json& cases = doc["cases"] = json::array();
    json& combinations = doc["combinations"] = json::array();
    for (std::size_t k = 0; k < texts.size(); ++k) {
        json& list = k < nc ? cases : combinations;
        splices.add(list.emplace_back(json::object()), std::move(texts[k]), {&doc, &list});
    }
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
