// The load-case file of a run (--cases FILE): load cases beside the data
// file's own loads, their factored combinations and the design envelopes,
// read from TOML into plain structs and checked against the model in one
// place. Every error names the file, the line and the column and ends the
// run before any analysis, as the other data errors do (code 106).
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "deck_plan.hpp"
#include "failure.hpp"
#include "model.hpp"
#include "textfile.hpp"
#include "textnum.hpp"

namespace tvx {

// The name of the case that holds the data file's own loads.
inline constexpr std::string_view data_case_name = "dati";

// Where a value stands in the case file, from 1.
struct FilePos {
    int line = 0;
    int column = 0;
};

struct CaseNodal {
    std::int32_t node = 0;
    double Fz = 0, Cx = 0, Cy = 0;  // along z, about x, about y
    FilePos at;
};
struct CaseSpan {
    std::int32_t element = 0;
    double pne = 0, mte = 0;  // uniform load and torque, as PNE and MTE
    FilePos at;
};
struct CaseSettlement {
    std::int32_t node = 0;
    Arr1<double, 3> value;  // z, rotx, roty
    Arr1<bool, 3> given;    // which of them the file gives
    FilePos at;
};
// a is measured from the node written first on the element's line.
struct CasePoint {
    std::int32_t element = 0;
    double a = 0, Fz = 0, Mt = 0;
    FilePos at;
};
struct CasePatch {
    std::int32_t element = 0;
    double a = 0, b = 0, q = 0;
    FilePos at;
};

struct LoadCase {
    std::string name;
    FilePos at;
    std::vector<CaseNodal> nodal;
    std::vector<CaseSpan> span;
    std::vector<CaseSettlement> settlement;
    std::vector<CasePoint> point;
    std::vector<CasePatch> patch;
};

struct Factor {
    std::string name;
    double value = 0;
    FilePos at;
};

struct Combination {
    std::string name;
    FilePos at;
    std::vector<Factor> factors;  // in the order written
};

struct PermanentFactor {
    std::string name;
    double favourable = 0, unfavourable = 0;
    FilePos at;
};

struct NameRef {
    std::string name;
    FilePos at;
};

// Either over combinations (max and min over them), or by rule: every
// permanent case with the factor that makes the quantity worse, every
// variable case where it makes it worse, at most one of each exclusive group.
struct Envelope {
    std::string name;
    FilePos at;
    std::vector<NameRef> combinations;
    std::vector<PermanentFactor> permanent;
    std::vector<Factor> variable;
    std::vector<std::vector<NameRef>> exclusive;
    bool by_rule() const { return combinations.empty(); }
};

// A wheel of a vehicle: its offsets from the reference point, along and
// across the direction of travel, and its load along z.
struct Wheel {
    double dx = 0, dy = 0, Fz = 0;
    FilePos at;
};

// A vehicle: its wheels, or a convoy of other vehicles one behind the
// other, the first wheel of each gap behind the last of the one in front
// (the convoy's wheels, and its reference point that of the first vehicle,
// once the file is read).
struct Vehicle {
    std::string name;
    FilePos at;
    std::vector<Wheel> wheels;
    bool has_lane_load = false;  // a load q per unit area over a strip of the width, centred on the lane
    double q = 0, width = 0;
    FilePos lane_load_at;
    std::vector<NameRef> convoy;
    double gap = 0;
};

// A polyline on the plan followed by a vehicle's reference point, in steps
// of step (0: a tenth of the shortest element).
struct Lane {
    std::string name;
    FilePos at;
    std::vector<std::array<double, 2>> path;
    std::vector<FilePos> path_at;
    double step = 0;
    FilePos step_at;
    bool both_directions = false;
};

inline bool has_name(const std::vector<NameRef>& names, const std::string& n)
{
    return std::any_of(names.begin(), names.end(), [&](const NameRef& x) { return x.name == n; });
}

// A lane of a moving load with vehicles or a factor of its own.
struct LaneLoading {
    NameRef lane;
    std::vector<NameRef> vehicles;  // none: the moving load's
    double factor = 1;
};

// A moving load: its vehicles on its lanes, one vehicle on one lane at a
// time, or (simultaneous) every lane carrying one of its vehicles at once,
// or (adverse_only too) every lane where its vehicle makes things worse.
struct Moving {
    std::string name;
    FilePos at;
    std::vector<NameRef> vehicles, lanes, add;
    double factor = 1;
    bool simultaneous = false;
    bool adverse_only = false;  // with simultaneous: a lane only where it makes the quantity worse
    std::vector<LaneLoading> per_lane;

    const LaneLoading* loading(const std::string& lane) const
    {
        for (const LaneLoading& l : per_lane)
            if (l.lane.name == lane) return &l;
        return nullptr;
    }
    // The vehicles run on a lane, and its factor.
    const std::vector<NameRef>& vehicles_on(const std::string& lane) const
    {
        const LaneLoading* l = loading(lane);
        return l && !l->vehicles.empty() ? l->vehicles : vehicles;
    }
    // Every vehicle it runs: its own, then those named only by lanes.
    std::vector<NameRef> all_vehicles() const
    {
        std::vector<NameRef> out = vehicles;
        for (const LaneLoading& l : per_lane)
            for (const NameRef& v : l.vehicles)
                if (!has_name(out, v.name)) out.push_back(v);
        return out;
    }
    double lane_factor(const std::string& lane) const
    {
        const LaneLoading* l = loading(lane);
        return l ? l->factor : 1.0;
    }
};

// One quantity whose influence surface is asked for: at a node (z, rotx,
// roty), a support's reaction (node and variable), or at the abscissa s of
// an element, from the node written first on its line (moment, shear,
// torque).
enum class InfluenceQuantity { z, rotx, roty, reaction, moment, shear, torque };

struct Influence {
    std::string name;
    FilePos at;
    InfluenceQuantity quantity = InfluenceQuantity::z;
    std::int32_t node = 0;
    int variable = 0;  // 1 z, 2 rotx, 3 roty, for a reaction
    std::int32_t element = 0;
    double s = 0;
    FilePos where;  // the node or the element
};

inline bool at_node(InfluenceQuantity q) { return q <= InfluenceQuantity::reaction; }

struct CaseFile {
    std::string file;     // the name as given, for messages
    bool listing = true;  // per case and combination, the report's sections
    std::vector<LoadCase> cases;
    std::vector<Combination> combinations;
    std::vector<Envelope> envelopes;
    std::vector<Vehicle> vehicles;
    std::vector<Lane> lanes;
    std::vector<Moving> movings;
    std::vector<Influence> influences;
};

// A tenth of the shortest element of md: the step of a lane that gives none.
template <int m>
double default_lane_step(const Model<m>& md)
{
    double shortest = 0;
    for (std::int32_t N = 1; N <= md.ne(); ++N) shortest = N == 1 ? md.PA[N].LE : std::min(shortest, md.PA[N].LE);
    return shortest / 10;
}

// The step of a lane: as given, or a tenth of the shortest element.
template <int m>
double lane_step(const Lane& l, const Model<m>& md)
{
    return l.step > 0 ? l.step : default_lane_step(md);
}

// The most positions of a lane run one way. Each position is a load case
// solved and kept for the tables (its displacements, forces and a row of
// every quantity: some kilobytes on a small deck, tens on a large one), so
// a step giving more, a hundred thousandth of the lane's length, is a slip
// that would exhaust memory rather than a finer search.
constexpr int max_lane_positions = 100000;

// The positions of the reference point along a lane's path, every step from
// its start, and its end; the direction of travel at each.
struct LanePosition {
    double x = 0, y = 0;  // the reference point
    double cx = 1, cy = 0;  // the unit vector of travel
    double along = 0;       // the distance travelled from the start of the path
};
std::vector<LanePosition> lane_positions(const std::vector<std::array<double, 2>>& path, double step);

// The failure of a case file: code 106 with the file, line and column.
[[noreturn]] void case_error(const std::string& file, FilePos at, const std::string& what);

// Parse text, the contents of the case file named file. Checks everything
// that does not need the model: syntax, keys, types, finite numbers, names.
CaseFile read_case_file(const std::string& file, std::string_view text);

// Read the case file name through the file system, then as above.
CaseFile load_case_file(FileSystem& fs, const std::string& name);

// The checks against the model, after the numbering and the geometry: nodes
// and elements in the tables, settlements on constrained variables only,
// point and patch loads on the element.
template <int m>
void check_case_file(const CaseFile& cf, const Model<m>& md)
{
    static const char* const var_names[] = {"z", "rotx", "roty"};
    const auto node = [&](std::int32_t n, FilePos at) {
        if (n < 1 || n > md.nn())
            case_error(cf.file, at, "nodo " + std::to_string(n) + " inesistente (nodi 1.." + std::to_string(md.nn()) + ")");
    };
    const auto element = [&](std::int32_t N, FilePos at) {
        if (N < 1 || N > md.ne())
            case_error(cf.file, at, "elemento " + std::to_string(N) + " inesistente (elementi 1.." + std::to_string(md.ne()) + ")");
    };
    const auto on_element = [&](std::int32_t N, double s, const char* what, FilePos at) {
        const double LE = md.PA[N].LE;
        if (!(s >= 0 && s <= LE))
            case_error(cf.file, at,
                       std::string(what) + " = " + fixed(s, 0, 4) + " fuori dall'elemento " + std::to_string(N) + " (0.." +
                           fixed(LE, 0, 4) + ")");
    };
    for (const LoadCase& c : cf.cases) {
        for (const CaseNodal& l : c.nodal) node(l.node, l.at);
        for (const CaseSpan& l : c.span) element(l.element, l.at);
        for (const CaseSettlement& l : c.settlement) {
            node(l.node, l.at);
            for (int I = 1; I <= 3; ++I)
                if (l.given[I] && md.PN[l.node].W[I] <= md.NA)
                    case_error(cf.file, l.at,
                               "cedimento su una variabile libera: nodo " + std::to_string(l.node) + ", variabile " + var_names[I - 1]);
        }
        for (const CasePoint& l : c.point) {
            element(l.element, l.at);
            on_element(l.element, l.a, "carico concentrato ad a", l.at);
        }
        for (const CasePatch& l : c.patch) {
            element(l.element, l.at);
            on_element(l.element, l.a, "carico ripartito da a", l.at);
            on_element(l.element, l.b, "carico ripartito fino a b", l.at);
        }
    }
    for (const Influence& f : cf.influences) {
        if (at_node(f.quantity)) {
            node(f.node, f.where);
            if (f.quantity == InfluenceQuantity::reaction && md.PN[f.node].W[f.variable] <= md.NA)
                case_error(cf.file, f.where,
                           "reazione di una variabile libera: nodo " + std::to_string(f.node) + ", variabile " + var_names[f.variable - 1]);
        } else {
            element(f.element, f.where);
            on_element(f.element, f.s, "s", f.where);
        }
    }
    if (cf.lanes.empty()) return;
    const DeckPlan plan = deck_plan(md);
    for (const Lane& l : cf.lanes) {
        double length = 0;
        for (std::size_t i = 1; i < l.path.size(); ++i)
            length = length + std::hypot(l.path[i][0] - l.path[i - 1][0], l.path[i][1] - l.path[i - 1][1]);
        if (!(length / lane_step(l, md) <= max_lane_positions))
            case_error(cf.file, l.step > 0 ? l.step_at : l.at,
                       "passo della corsia troppo piccolo: piu' di " + std::to_string(max_lane_positions) + " passi lungo il percorso");
        for (std::size_t i = 0; i < l.path.size(); ++i)
            if (!plan.on_deck({l.path[i][0], l.path[i][1]}))
                case_error(cf.file, l.path_at[i],
                           "corsia \"" + printable(l.name) + "\" fuori dall'impalcato nel punto (" + fixed(l.path[i][0], 0, 4) + ", " +
                               fixed(l.path[i][1], 0, 4) + ")");
        for (const LanePosition& p : lane_positions(l.path, lane_step(l, md)))
            if (!plan.on_deck({p.x, p.y}))
                case_error(cf.file, l.at,
                           "corsia \"" + printable(l.name) + "\" fuori dall'impalcato nel punto (" + fixed(p.x, 0, 4) + ", " +
                               fixed(p.y, 0, 4) + ")");
    }
}

}  // namespace tvx
