// Influence surfaces: the value of one quantity (a displacement of a node, a
// support reaction, a force at a section of an element) for a unit downward
// load anywhere on the grillage, from one extra solve per quantity on the
// run's factorisation.
//
// By the reciprocal theorem every such quantity of a load f (free of
// settlements) is Q = Psi . f + q(f): Psi a displacement state of the whole
// structure, one per quantity, and q the part that the loads on the
// quantity's own element give with that element held at both ends.
//  - z, rotx, roty of a node: Psi is the response to a unit force or couple
//    at that variable; no q.
//  - The reaction of a constrained variable (the force or couple the support
//    gives the structure, with the sign of a load): Psi is the response to
//    the prescribed value -1 of that variable, every other support held.
//    Betti's theorem between the two states gives R = Psi . f, the load at
//    the support itself included (it goes into the support directly).
//  - The shear T, bending moment M or torque Mt of the general solution at
//    s on element E: the nodal part of the force is a linear function
//    c . u of E's six end displacements, and Psi is the response to the
//    nodal loads c, the load work-conjugate to the force; q is the force at
//    s of E's fixed-end state. Psi on E with the fixed-end state is the
//    structure's deflection under a unit discontinuity at s of the
//    displacement conjugate to the force.
// A load on an element acts through its fixed-end equivalents; for the
// element's exact shape functions these are the load times the shape, so
// Psi . f of a force along an element is the force times the element's own
// deflection of Psi there: the values along an element are exact, and a load
// anywhere gives the value that solving it directly gives, up to rounding.
#pragma once

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <vector>

#include "case_solve.hpp"
#include "cases.hpp"
#include "deck_plan.hpp"
#include "moving.hpp"
#include "model.hpp"
#include "span_load.hpp"

namespace tvx {

// clang-format off
// An element kind whose forces at a section have influence surfaces:
// point and patch loads, and the forces at s of an element without span
// loads from its generalised forces SE alone (linear in SE).
template <class K>
concept InfluenceKind = SpanLoadKind<K> && requires(const ELEM<K::m>& el, double s) {
    { K::section_forces(el, s) } -> std::same_as<SectionForces>;
};
// clang-format on

// One quantity: z, rotx or roty of a node; the reaction of a node's
// constrained variable var (1 z, 2 rotx, 3 roty); or the moment, shear or
// torque at the abscissa s from IE (the lower node number) of an element.
// At the abscissa of a point load the shear and the torque are those on the
// side of end j.
struct InfluenceSpec {
    InfluenceQuantity what = InfluenceQuantity::z;
    std::int32_t node = 0;
    int var = 1;
    std::int32_t element = 0;
    double s = 0;
};

// The quantity of an entry of the case file, whose s is measured from the
// node written first on the element's line.
template <int m>
InfluenceSpec influence_spec(const Model<m>& md, const Influence& f)
{
    InfluenceSpec q{f.quantity, f.node, f.variable, f.element, f.s};
    if (!at_node(f.quantity) && md.PA[f.element].reversed) q.s = md.PA[f.element].LE - f.s;
    return q;
}

template <InfluenceKind K>
struct InfluenceSurface {
    static constexpr int m = K::m;

    InfluenceSpec quantity;
    Vec1<double> U;  // Psi at every variable, as the model's U
    bool converged = true;

    // The quantity for loads Fz, Cx, Cy at node n; at a constrained variable
    // only a reaction of it sees the load.
    double nodal(const Model<m>& md, std::int32_t n, double Fz, double Cx, double Cy) const
    {
        const NODE& nd = md.PN[n];
        return ((Fz * U[nd.W[1]]) + (Cx * U[nd.W[2]])) + (Cy * U[nd.W[3]]);
    }

    // The quantity for a point load on element N, s from IE.
    double point(const Model<m>& md, std::int32_t N, const PointLoad& p) const
    {
        const double v = work(md, N, K::point_load(md, N, p));
        return on_own_element(N) ? v + local(K::point_state(md, N, p, quantity.s)) : v;
    }

    // The quantity for a patch load on element N.
    double patch(const Model<m>& md, std::int32_t N, const PatchLoad& q) const
    {
        const double v = work(md, N, K::patch_load(md, N, q));
        return on_own_element(N) ? v + local(K::patch_state(md, N, q, quantity.s)) : v;
    }

    // The surface: the quantity for Fz = -1 at node n, or at s from IE on element N.
    double at_node(const Model<m>& md, std::int32_t n) const { return nodal(md, n, -1, 0, 0); }
    double on_element(const Model<m>& md, std::int32_t N, double s) const { return point(md, N, {s, -1, 0}); }

private:
    bool on_own_element(std::int32_t N) const { return !tvx::at_node(quantity.what) && N == quantity.element; }

    double local(const SectionForces& f) const
    {
        return quantity.what == InfluenceQuantity::moment ? f.M : quantity.what == InfluenceQuantity::shear ? f.T : f.Mt;
    }
    double local(const SpanState& st) const { return local(SectionForces{st.T, st.M, st.Mt}); }

    // Psi . f for equivalents at the six end variables of element N.
    double work(const Model<m>& md, std::int32_t N, const std::array<double, 6>& f) const
    {
        const Arr1<std::int32_t, 6> WE = equation_map(md, md.PA[N]);
        double v = 0;
        for (int k = 1; k <= 6; ++k) v = v + U[WE[k]] * f[static_cast<std::size_t>(k - 1)];
        return v;
    }
};

// The nodal loads work-conjugate to the force of q at its section: c[k]
// the force for a unit value of end variable k of the element (z, rotx,
// roty of IE, then of JE), every other variable zero. Calls ELEMENT for
// the element (PC is overwritten).
template <InfluenceKind K>
std::array<double, 6> conjugate_loads(Model<K::m>& md, const InfluenceSpec& q)
{
    constexpr int m = K::m;
    K::ELEMENT(md, q.element);
    const CHARELEM<m>& pc = md.PC;
    ELEM<m> el = md.PA[q.element];
    std::array<double, 6> c{};
    for (int k = 1; k <= 6; ++k) {
        for (int I = 1; I <= m; ++I) {
            double C = 0;
            for (int J = 1; J <= m; ++J) C = C + pc.D[I][J] * pc.A[J][k];
            el.SE[I] = C;
        }
        const SectionForces f = K::section_forces(el, q.s);
        c[static_cast<std::size_t>(k - 1)] =
            q.what == InfluenceQuantity::moment ? f.M : q.what == InfluenceQuantity::shear ? f.T : f.Mt;
    }
    return c;
}

// The surfaces of the quantities, solved together on the factorised ST of
// a run (the many-right-hand-side solve, with the refinement of a single
// run); the model's results are left as they were.
template <InfluenceKind K>
std::vector<InfluenceSurface<K>> influence_surfaces(Model<K::m>& md, const std::vector<InfluenceSpec>& quantities)
{
    constexpr int m = K::m;
    const std::size_t neq = static_cast<std::size_t>(md.NEQ);
    std::vector<CaseState<m>> states(quantities.size());
    std::vector<Vec1<double>> P(quantities.size(), Vec1<double>(neq, 0.0));
    for (std::size_t c = 0; c < quantities.size(); ++c) {
        const InfluenceSpec& q = quantities[c];
        CaseState<m>& st = states[c];
        st.U.assign(neq, 0.0);
        st.SE.assign(static_cast<std::size_t>(md.ne()), {});
        if (!at_node(q.what)) {
            const std::array<double, 6> load = conjugate_loads<K>(md, q);
            const Arr1<std::int32_t, 6> WE = equation_map(md, md.PA[q.element]);
            for (int k = 1; k <= 6; ++k)
                if (WE[k] <= md.NA) P[c][WE[k]] = P[c][WE[k]] + load[static_cast<std::size_t>(k - 1)];
            continue;
        }
        const int var = q.what == InfluenceQuantity::reaction ? q.var : q.what == InfluenceQuantity::z ? 1 : q.what == InfluenceQuantity::rotx ? 2 : 3;
        const std::int32_t w = md.PN[q.node].W[var];
        if (q.what == InfluenceQuantity::reaction)
            st.U[w] = -1;
        else if (w <= md.NA)
            P[c][w] = 1;
    }
    CaseSolver<K>(md).solve_placed(states, P, 0);
    std::vector<InfluenceSurface<K>> out;
    for (std::size_t c = 0; c < quantities.size(); ++c) out.push_back({quantities[c], std::move(states[c].U), states[c].converged});
    return out;
}

// The surface read for a force Fz at the plan point placed at w, shared
// the way add_wheel puts it on the grillage: on an element a point load,
// in a cell the shares at the corners (a share at a supported z reads the
// reaction's own value there, as the point load at the element's end that
// add_wheel makes of it does), off the deck nothing.
template <InfluenceKind K>
double placed_value(const Model<K::m>& md, const InfluenceSurface<K>& surface, const WheelPlace& w, double Fz)
{
    double v = 0;
    if (w.kind == WheelPlace::Kind::element) v = surface.point(md, w.element, {w.s, Fz, 0});
    if (w.kind == WheelPlace::Kind::cell)
        for (const auto& [n, share] : w.shares) v = v + surface.nodal(md, n, share * Fz, 0, 0);
    return v;
}

// The value of every surface at every position of a vehicle on a lane run
// one way (lane_run(lane, md, back)): values[q][k] for surface q at
// position k, the vehicle's whole effect, its lane load included, without
// any factor.
template <InfluenceKind K>
std::vector<std::vector<double>> position_values(const Model<K::m>& md, const DeckPlan& plan,
                                                 const std::vector<InfluenceSurface<K>>& surfaces, const Vehicle& vehicle,
                                                 const Lane& lane, bool back)
{
    std::vector<double> lane_load(surfaces.size(), 0.0);
    if (vehicle.has_lane_load)
        for (const StripPiece& piece : vehicle_lane_load(vehicle, lane, md)) {
            const WheelPlace w = plan.place(piece.at);
            for (std::size_t q = 0; q < surfaces.size(); ++q) lane_load[q] = lane_load[q] + placed_value(md, surfaces[q], w, piece.force);
        }
    const std::vector<LanePosition> run = lane_run(lane, md, back);
    std::vector<std::vector<double>> values(surfaces.size(), std::vector<double>(run.size(), 0.0));
    std::vector<WheelPlace> wheels;
    for (std::size_t k = 0; k < run.size(); ++k) {
        wheels.clear();
        for (const Wheel& w : vehicle.wheels) wheels.push_back(plan.place(wheel_point(w, run[k], back)));
        for (std::size_t q = 0; q < surfaces.size(); ++q) {
            double v = 0;
            for (std::size_t i = 0; i < wheels.size(); ++i) v = v + placed_value(md, surfaces[q], wheels[i], vehicle.wheels[i].Fz);
            values[q][k] = v + lane_load[q];
        }
    }
    return values;
}

// One extreme of a quantity over the positions of a vehicle on a lane: its
// value, the direction (back: the path run from its end), the index of the
// position in lane_run, the reference point and its distance along the
// path from the start of the path as written, whichever way it is run.
struct WorstPosition {
    double value = 0;
    bool back = false;
    std::size_t index = 0;
    double x = 0, y = 0;
    double along = 0;
};

// The largest and the smallest value of one quantity for one vehicle
// (index into the case file's vehicles) on one lane, over every position,
// both ways when the lane is run in both directions (forward first); on a
// tie the first position.
struct WorstPositions {
    std::size_t vehicle = 0;
    std::size_t lane = 0;
    std::size_t positions = 0;
    WorstPosition max, min;
};

// For every surface, its worst positions for every vehicle on every lane of
// the case file, vehicle by vehicle and lane by lane within a vehicle.
template <InfluenceKind K>
std::vector<std::vector<WorstPositions>> worst_positions(const Model<K::m>& md, const CaseFile& cf, const DeckPlan& plan,
                                                         const std::vector<InfluenceSurface<K>>& surfaces)
{
    std::vector<std::vector<WorstPositions>> out(surfaces.size());
    for (std::size_t v = 0; v < cf.vehicles.size(); ++v)
        for (std::size_t l = 0; l < cf.lanes.size(); ++l) {
            for (std::vector<WorstPositions>& o : out) o.push_back({v, l, 0, {}, {}});
            for (const bool back : {false, true}) {
                if (back && !cf.lanes[l].both_directions) continue;
                const std::vector<LanePosition> run = lane_run(cf.lanes[l], md, back);
                const std::vector<std::vector<double>> values = position_values(md, plan, surfaces, cf.vehicles[v], cf.lanes[l], back);
                for (std::size_t q = 0; q < surfaces.size(); ++q) {
                    WorstPositions& o = out[q].back();
                    for (std::size_t k = 0; k < run.size(); ++k) {
                        const double value = values[q][k];
                        const WorstPosition here{value, back, k, run[k].x, run[k].y, back ? run.back().along - run[k].along : run[k].along};
                        if (o.positions + k == 0 || value > o.max.value) o.max = here;
                        if (o.positions + k == 0 || value < o.min.value) o.min = here;
                    }
                    o.positions = o.positions + run.size();
                }
            }
        }
    return out;
}

// The influence surfaces a case file asks for, one per entry in order, and
// their worst positions (worst[q] for surface q, as worst_positions gives them).
template <InfluenceKind K>
struct InfluenceResults {
    std::vector<InfluenceSurface<K>> surfaces;
    std::vector<std::vector<WorstPositions>> worst;
};

// Solves the surfaces on the run's factorisation; md holds the data file's
// results, and holds them again after.
template <InfluenceKind K>
InfluenceResults<K> influence_results(Model<K::m>& md, const CaseFile& cf)
{
    std::vector<InfluenceSpec> qs;
    for (const Influence& f : cf.influences) qs.push_back(influence_spec(md, f));
    InfluenceResults<K> r{influence_surfaces<K>(md, qs), {}};
    r.worst = worst_positions<K>(md, cf, deck_plan(md), r.surfaces);
    return r;
}

// The abscissae from IE at which a surface is given along element N: n
// equal intervals and, on the quantity's own element, its section, where
// the line has a corner or a jump.
template <InfluenceKind K>
std::vector<double> influence_stations(const Model<K::m>& md, const InfluenceSurface<K>& surface, std::int32_t N, int n)
{
    const double LE = md.PA[N].LE;
    std::vector<double> s;
    for (int k = 0; k <= n; ++k) s.push_back(LE * k / n);
    const InfluenceSpec& q = surface.quantity;
    if (!at_node(q.what) && q.element == N && std::find(s.begin(), s.end(), q.s) == s.end())
        s.insert(std::upper_bound(s.begin(), s.end(), q.s), q.s);
    return s;
}

}  // namespace tvx
