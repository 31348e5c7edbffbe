// The influence surfaces in NAME.json: per entry of the case file its
// quantity, the surface's values (the quantity for Fz = -1) at every node
// and at stations along every element, and the worst positions of every
// vehicle on every lane.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "cases.hpp"
#include "influence.hpp"
#include "results_json.hpp"

namespace tvx {

// Intervals along each element at which a surface is given: s = k*LE/8,
// and on the quantity's own element its section.
inline constexpr int json_influence_intervals = 8;

inline const char* influence_quantity_name(InfluenceQuantity q)
{
    switch (q) {
    case InfluenceQuantity::z: return "z";
    case InfluenceQuantity::rotx: return "rotx";
    case InfluenceQuantity::roty: return "roty";
    case InfluenceQuantity::reaction: return "reaction";
    case InfluenceQuantity::moment: return "moment";
    case InfluenceQuantity::shear: return "shear";
    case InfluenceQuantity::torque: return "torque";
    }
    return "";
}

// One worst position: its value, the direction, where the reference point
// stands and the wheels' plan points.
inline nlohmann::ordered_json worst_position_json(const Vehicle& v, const WorstPosition& p, const LanePosition& at)
{
    using json = nlohmann::ordered_json;
    json wheels = json::array();
    for (const Wheel& w : v.wheels) {
        const PlanPoint q = wheel_point(w, at, p.back);
        wheels.push_back({{"x", q.x}, {"y", q.y}, {"Fz", w.Fz}});
    }
    return {{"value", p.value}, {"back", p.back}, {"along", p.along}, {"x", p.x}, {"y", p.y}, {"wheels", wheels}};
}

template <InfluenceKind K>
nlohmann::ordered_json influence_json(const Model<K::m>& md, const CaseFile& cf, const InfluenceResults<K>& r)
{
    using json = nlohmann::ordered_json;
    json out = json::array();
    for (std::size_t q = 0; q < cf.influences.size(); ++q) {
        const Influence& f = cf.influences[q];
        const InfluenceSurface<K>& s = r.surfaces[q];
        json entry = {{"name", f.name}, {"quantity", influence_quantity_name(f.quantity)}};
        if (at_node(f.quantity)) {
            entry["node"] = f.node;
            if (f.quantity == InfluenceQuantity::reaction) entry["variable"] = variable_name(f.variable);
        } else {
            entry["element"] = f.element;
            entry["s"] = f.s;
        }
        json nodes = json::array();
        for (std::int32_t n = 1; n <= md.nn(); ++n) nodes.push_back({{"node", n}, {"value", s.at_node(md, n)}});
        json elements = json::array();
        for (std::int32_t N = 1; N <= md.ne(); ++N) {
            json stations = json::array();
            for (double at : influence_stations(md, s, N, json_influence_intervals))
                stations.push_back({{"s", at}, {"value", s.on_element(md, N, at)}});
            elements.push_back({{"element", N}, {"stations", stations}});
        }
        json worst = json::array();
        for (const WorstPositions& w : r.worst[q]) {
            const Vehicle& v = cf.vehicles[w.vehicle];
            const Lane& l = cf.lanes[w.lane];
            const auto at = [&](const WorstPosition& p) { return lane_run(l, md, p.back)[p.index]; };
            worst.push_back({{"vehicle", v.name},
                             {"lane", l.name},
                             {"positions", w.positions},
                             {"max", worst_position_json(v, w.max, at(w.max))},
                             {"min", worst_position_json(v, w.min, at(w.min))}});
        }
        entry["converged"] = s.converged;
        entry["nodes"] = nodes;
        entry["elements"] = elements;
        entry["worst"] = worst;
        out.push_back(entry);
    }
    return out;
}

}  // namespace tvx
