// The load cases, combinations and envelopes in NAME.json: each case and
// combination with the displacements, element forces and reactions of the
// top level (which stays the data file's loads), each envelope and each
// moving load with the extremes of every quantity and what governs them.
// Built in place and checked for memory item by item, like the whole
// document (results_json.hpp).
#pragma once

#include <utility>

#include <nlohmann/json.hpp>

#include "case_tables.hpp"
#include "results_json.hpp"

namespace tvx {

// The results of one state as the top level gives them, into state (an
// empty object); its reactions from the rows of the supports.
template <CaseKind K>
void state_json(nlohmann::ordered_json& state, Model<K::m>& md, CaseTables<K>& ct, const CaseState<K::m>& st,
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

// The extremes of every quantity of an envelope or a moving load, added to
// j: per node, per element, per support.
template <CaseKind K, class T>
void tables_json(nlohmann::ordered_json& j, Model<K::m>& md, CaseTables<K>& ct, const T& et)
{
    using json = nlohmann::ordered_json;
    j.get_ref<json::object_t&>().reserve(j.size() + 3);
    const ElementLayout& L = ct.layout;
    const std::vector<std::string> vars{"z", "rotx", "roty"};
    std::vector<std::string> stations, pressures;
    for (std::size_t k = 1; k <= ElementLayout::stations; ++k) {
        stations.push_back("M" + std::to_string(k));
        pressures.push_back("compression" + std::to_string(k));
    }
    typename T::Storage storage;
    json& nodes = j["nodes"] = json::array();
    for (std::int32_t n = 1; n <= md.nn(); ++n) {
        check_memory();
        const Rows cases = ct.node_rows(n);
        const auto& rows = et.prepare(cases, storage);
        json node = {{"node", n}};
        for (std::size_t q = 0; q < 3; ++q) node[vars[q]] = bounds_json(et, et.bounds(rows, q, 0, 3), vars, 0);
        nodes.push_back(std::move(node));
    }
    json& elements = j["elements"] = json::array();
    for (std::int32_t N = 1; N <= md.ne(); ++N) {
        check_memory();
        const auto er = ct.element_rows(N);
        const auto& rows = et.prepare(er.rows, storage);
        json ends = json::object();
        for (std::size_t q = 0; q < L.end_names.size(); ++q)
            ends[L.end_names[q]] = bounds_json(et, et.bounds(rows, L.end(q), L.end(0), L.end_with_to()), L.end_with_names, L.end_with);
        json st = json::array();
        for (std::size_t q = 0; q < ElementLayout::stations; ++q)
            st.push_back(bounds_json(et, et.bounds(rows, L.station(q), L.station(0), L.station(ElementLayout::stations)), stations,
                                     L.station(0)));
        const SpanBounds sb = et.span_bounds(rows, L, er.samples);
        const auto span = [&](const SpanExtreme& x) {
            const std::vector<double> f = ct.span_forces_of(N, et, x.extreme, x.peak.s);
            json j = {{"M", x.peak.value},
                      {"s", x.peak.s},
                      {"shear", json::array({f[ElementLayout::shear_i], f[ElementLayout::shear_j]})},
                      {"torque", json::array({f[ElementLayout::torque_i], f[ElementLayout::torque_j]})}};
            if constexpr (Results<K>::has_soil) j["compression"] = f[ElementLayout::compression];
            j["governs"] = governs_json(et, x.extreme);
            return j;
        };
        json element = {{"element", N},
                        {"general", std::move(ends)},
                        {"stations", std::move(st)},
                        {"moment", {{"max", span(sb.max)}, {"min", span(sb.min)}}}};
        if constexpr (Results<K>::has_soil) {
            json pr = json::array();
            for (std::size_t q = 0; q < ElementLayout::stations; ++q)
                pr.push_back(bounds_json(et, et.bounds(rows, L.pressure(q), L.pressure(0), L.pressure(ElementLayout::stations)),
                                         pressures, L.pressure(0)));
            element["compression"] = std::move(pr);
        }
        elements.push_back(std::move(element));
    }
    json& supports = j["reactions"] = json::array();
    for (std::size_t r = 0; r < ct.supports.size(); ++r) {
        check_memory();
        const std::int32_t n = ct.supports[r].node;
        const Rows cases = ct.support_rows(r);
        const auto& rows = et.prepare(cases, storage);
        for (int I = 1; I <= 3; ++I)
            if (md.PN[n].W[I] > md.NA) {
                json s = bounds_json(et, et.bounds(rows, static_cast<std::size_t>(I - 1), 0, 3), vars, 0);
                supports.push_back({{"node", n}, {"variable", variable_name(I)}, {"max", s["max"]}, {"min", s["min"]}});
            }
    }
}

// An envelope into j (an empty object).
template <CaseKind K>
void envelope_json(nlohmann::ordered_json& j, Model<K::m>& md, CaseTables<K>& ct, const EnvelopeTables<K::m>& et)
{
    j["name"] = et.envelope.name;
    j["by"] = et.envelope.by_rule() ? "rule" : "combinations";
    tables_json<K>(j, md, ct, et);
}

// A moving load into j (an empty object): its factor, how many positions
// were solved and in how many a wheel stood off the deck, the extremes of
// every quantity.
template <CaseKind K>
void moving_json(nlohmann::ordered_json& j, Model<K::m>& md, CaseTables<K>& ct, const MovingTables<K::m>& mt)
{
    j["name"] = mt.moving.name;
    j["factor"] = mt.moving.factor;
    j["simultaneous"] = mt.moving.simultaneous;
    j["adverse_only"] = mt.moving.adverse_only;
    j["positions"] = mt.rows.size();
    j["off_deck"] = mt.off;
    tables_json<K>(j, md, ct, mt);
}

// Add "cases" ("dati" first), "combinations" and "envelopes" to the
// document, and "moving" when the case file has moving loads, in the room
// results_json() keeps for them.
template <CaseKind K>
void add_cases_json(nlohmann::ordered_json& doc, Model<K::m>& md, CaseTables<K>& ct)
{
    using json = nlohmann::ordered_json;
    json& cases = doc["cases"] = json::array();
    for (std::size_t k = 0; k < ct.cases.size(); ++k) {
        Rows rows;
        for (std::size_t r = 0; r < ct.supports.size(); ++r) rows.push_back(ct.support_rows(r)[k]);
        state_json<K>(cases.emplace_back(json::object()), md, ct, ct.cases[k], rows);
    }
    json& combinations = doc["combinations"] = json::array();
    for (std::size_t j = 0; j < ct.file.combinations.size(); ++j) {
        const std::vector<Taken> f = ct.factors(ct.file.combinations[j]);
        Rows rows;
        for (std::size_t r = 0; r < ct.supports.size(); ++r) rows.push_back(combine(ct.support_rows(r), f, 3));
        json& c = combinations.emplace_back(json::object());
        state_json<K>(c, md, ct, ct.combination_state(j), rows);
        json& factors = c["factors"] = json::object();
        for (const Factor& x : ct.file.combinations[j].factors) factors[x.name] = x.value;
    }
    json& envelopes = doc["envelopes"] = json::array();
    for (const Envelope& v : ct.file.envelopes) envelope_json<K>(envelopes.emplace_back(json::object()), md, ct, ct.envelope_tables(v));
    if (ct.file.movings.empty()) return;
    json& moving = doc["moving"] = json::array();
    for (const Moving& v : ct.file.movings) moving_json<K>(moving.emplace_back(json::object()), md, ct, ct.moving_tables(v));
}

}  // namespace tvx
