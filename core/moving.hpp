// Vehicles on the lanes of a deck: where the wheels of a vehicle stand at
// each position of its reference point, and the loads they put on the
// grillage, as a load case the case solver takes like any other.
//
// A wheel's offsets are dx along the direction of travel and dy across it,
// to the left of the lane's path as written; travelling the lane backwards
// turns dx round and keeps dy, so that a vehicle keeps its place across the
// lane both ways. A lane load is a uniform load per unit area over a strip
// of the lane's length and of the given width, centred on the path; it is
// the same at every position of the vehicle.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "case_solve.hpp"
#include "cases.hpp"
#include "deck_plan.hpp"

namespace tvx {

// The positions of the reference point along lane l, from the start of its
// path to its end, or from its end to its start when back.
template <int m>
std::vector<LanePosition> lane_run(const Lane& l, const Model<m>& md, bool back)
{
    std::vector<std::array<double, 2>> path = l.path;
    if (back) std::reverse(path.begin(), path.end());
    return lane_positions(path, lane_step(l, md));
}

// The plan point of a wheel whose reference point stands at p. The
// transverse offset is measured to the left of the path as written: when
// the lane is run backwards (back) the direction of travel is the reverse
// of the path's, and dy goes to its right.
inline PlanPoint wheel_point(const Wheel& w, const LanePosition& p, bool back)
{
    const double s = back ? -1.0 : 1.0;
    const double nx = -(s * p.cy);
    const double ny = s * p.cx;
    return {p.x + (w.dx * p.cx) + (w.dy * nx), p.y + (w.dx * p.cy) + (w.dy * ny)};
}

// An empty load case on md, named name: no loads, to which wheels are added.
template <int m>
CaseState<m> empty_case(const Model<m>& md, std::string name)
{
    CaseState<m> st;
    st.name = std::move(name);
    st.F.assign(static_cast<std::size_t>(md.nn()), {});
    st.PNE.assign(static_cast<std::size_t>(md.ne()), 0.0);
    st.MTE.assign(static_cast<std::size_t>(md.ne()), 0.0);
    return st;
}

// Put a force Fz along z at the plan point p into st: on an element a point
// load at its distance from IE; in a cell the shares at its corners, a
// share at a free z a nodal load, one at a supported z a load at the end of
// an element of the cell (the support takes it directly, and its reaction
// shows it). False, and nothing added, when p is off the deck.
template <int m>
bool add_wheel(const Model<m>& md, const DeckPlan& plan, PlanPoint p, double Fz, CaseState<m>& st)
{
    const WheelPlace w = plan.place(p);
    switch (w.kind) {
    case WheelPlace::Kind::off:
        return false;
    case WheelPlace::Kind::element:
        st.point.add(w.element, {w.s, Fz, 0.0});
        return true;
    case WheelPlace::Kind::cell:
        for (const auto& [n, share] : w.shares) {
            const double f = share * Fz;
            if (md.PN[n].W[1] <= md.NA) {
                st.F[n][1] = st.F[n][1] + f;
                continue;
            }
            const std::int32_t N = plan.element_at(n);
            st.point.add(N, {md.PA[N].IE == n ? 0.0 : md.PA[N].LE, f, 0.0});
        }
        return true;
    }
    return false;
}

// The points and forces of a lane load: the strip of width across the
// path, centred on it, cut leg by leg into pieces at most h long and h wide,
// each a force q times its area at its centre. The pieces' resultant and
// moments are the strip's; on a bent path the strips of two legs overlap
// inside the bend and leave a wedge outside it.
struct StripPiece {
    PlanPoint at;
    double force = 0;
};
std::vector<StripPiece> lane_strip(const std::vector<std::array<double, 2>>& path, double q, double width, double h);

// The pieces of vehicle v's lane load on lane l: at most the larger of the
// lane's step and a tenth of the shortest element long and wide, so that a
// finer step gives more positions but not more pieces.
template <int m>
std::vector<StripPiece> vehicle_lane_load(const Vehicle& v, const Lane& l, const Model<m>& md)
{
    return lane_strip(l.path, v.q, v.width, std::max(lane_step(l, md), default_lane_step(md)));
}

// Put vehicle v's lane load on lane l into st, each piece as add_wheel puts
// a wheel; then the point loads of st at one abscissa of one element (the
// shares of many pieces at a support go to the end of an element) summed
// into one, in the order they came, so that st holds a few point loads per
// element however many pieces there are.
template <int m>
void add_lane_load(const Model<m>& md, const DeckPlan& plan, const Vehicle& v, const Lane& l, CaseState<m>& st)
{
    for (const StripPiece& p : vehicle_lane_load(v, l, md)) add_wheel(md, plan, p.at, p.force, st);
    ElementLoads<PointLoad> all;
    st.point.each([&](std::int32_t N, std::span<const PointLoad> loads) {
        std::vector<PointLoad> summed;
        for (const PointLoad& p : loads) {
            const auto at = std::find_if(summed.begin(), summed.end(), [&](const PointLoad& x) { return x.s == p.s; });
            if (at == summed.end()) {
                summed.push_back(p);
                continue;
            }
            at->Fz = at->Fz + p.Fz;
            at->Mt = at->Mt + p.Mt;
        }
        for (const PointLoad& p : summed) all.add(N, p);
    });
    st.point = std::move(all);
}

}  // namespace tvx
