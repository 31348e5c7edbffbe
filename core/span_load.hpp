// Concentrated and partial loads along an element's span, beside its uniform
// PNE and MTE: their fixed-end nodal equivalents and the state they leave
// along the element held at both ends, exact for each element kind.
#pragma once

#include <algorithm>
#include <array>
#include <concepts>
#include <cstdint>
#include <span>
#include <vector>

#include "element.hpp"
#include "model.hpp"
#include "vec1.hpp"

namespace tvx {

// A concentrated load on an element at the abscissa s from end i (node IE,
// the lower node number), 0 <= s <= LE: a force Fz along z and a couple Mt
// about the element axis, whose vector points from IE to JE (the sense of
// MTE). A load at s = 0 or s = LE acts on the node itself: its equivalents
// are the load at that end, and it leaves the span unloaded.
struct PointLoad {
    double s = 0;
    double Fz = 0;
    double Mt = 0;
};

// A uniform load q per unit length (along z, the sense of PNE) over
// s1 <= s <= s2, measured from end i, 0 <= s1 <= s2 <= LE.
struct PatchLoad {
    double s1 = 0;
    double s2 = 0;
    double q = 0;
};

// The point or patch loads of one arrangement on the elements: one list,
// by element and on each element in the order they were added. Few of the
// elements carry any, so no list is held per element.
template <class T>
class ElementLoads {
public:
    // The loads on element N, in the order they were added.
    std::span<const T> operator[](std::int32_t N) const
    {
        const auto [a, b] = std::equal_range(element_.begin(), element_.end(), N);
        return {loads_.data() + (a - element_.begin()), static_cast<std::size_t>(b - a)};
    }

    // Add a load on element N after those it has; added in the order of the
    // elements, each is put at the end.
    void add(std::int32_t N, const T& load)
    {
        const auto at = std::upper_bound(element_.begin(), element_.end(), N);
        loads_.insert(loads_.begin() + (at - element_.begin()), load);
        element_.insert(at, N);
    }

    bool empty() const { return element_.empty(); }

    // Every element with loads, in increasing order, with its loads:
    // each(N, loads).
    template <class F>
    void each(F&& f) const
    {
        for (std::size_t a = 0, b = 0; a < element_.size(); a = b) {
            for (b = a; b < element_.size() && element_[b] == element_[a]; ++b) {
            }
            f(element_[a], std::span<const T>(loads_.data() + a, b - a));
        }
    }

private:
    std::vector<std::int32_t> element_;  // of each load, not decreasing
    std::vector<T> loads_;
};

// The state of an element held fixed at both ends (all six end variables
// zero) under a span load, at one abscissa s: shear T, bending moment M and
// torque Mt with the signs of the report's general solution (an element's
// general-solution shear, bending moment and torque at s are those of its
// nodal solution plus these), and the deflection w along z. At the abscissa
// of a point load inside the span T and Mt take the value on the side of end
// j. For a load inside the span or a patch, the state at s = 0 is the nodal
// equivalents at end i (T the force along z, M the moment conjugate to the
// bending rotation, Mt the torque about the axis) and at s = LE minus those
// at end j.
struct SpanState {
    double T = 0;
    double M = 0;
    double Mt = 0;
    double w = 0;
};

// The shear T, bending moment M and torque Mt at one abscissa of an
// element, with the signs of the report's general solution.
struct SectionForces {
    double T = 0;
    double M = 0;
    double Mt = 0;
};

// clang-format off
// An element kind that takes point and patch loads. The nodal equivalents
// are in the layout of span_loads(): z, rotx, roty of IE, then of JE, in
// global components; deflection(md, N, U, s) is the element's own shape
// between the end displacements in U, without any span load.
template <class K>
concept SpanLoadKind = ElementKind<K> &&
    requires(const Model<K::m>& md, int N, const PointLoad& p, const PatchLoad& q, const Vec1<double>& U, double s) {
    { K::point_load(md, N, p) } -> std::same_as<std::array<double, 6>>;
    { K::patch_load(md, N, q) } -> std::same_as<std::array<double, 6>>;
    { K::point_state(md, N, p, s) } -> std::same_as<SpanState>;
    { K::patch_state(md, N, q, s) } -> std::same_as<SpanState>;
    { K::deflection(md, N, U, s) } -> std::same_as<double>;
};
// clang-format on

// Nodal equivalents in global components from their element components at
// each end: z, the moment B conjugate to the bending rotation
// phi = SA*thetax - CA*thetay, and the torque t about the axis from IE to JE.
struct EndLoads {
    double zi = 0, Bi = 0, ti = 0;
    double zj = 0, Bj = 0, tj = 0;
};

template <int m>
std::array<double, 6> global_end_loads(const ELEM<m>& el, const EndLoads& e)
{
    const double CA = el.CA;
    const double SA = el.SA;
    return {e.zi, (e.Bi * SA) + (e.ti * CA), (e.ti * SA) - (e.Bi * CA),
            e.zj, (e.Bj * SA) + (e.tj * CA), (e.tj * SA) - (e.Bj * CA)};
}

// A couple Mt at 0 < s < LE on an element held against twist at both ends:
// each end takes the share of the other end's distance, and inside the span
// the torque is Mt*(LE - s)/LE up to s, -Mt*s/LE from s on.
struct CoupleEnds {
    double ti, tj;
};

inline CoupleEnds couple_ends(double LE, const PointLoad& p) { return {(p.Mt * (LE - p.s)) / LE, (p.Mt * p.s) / LE}; }

inline double couple_torque(double LE, const PointLoad& p, double s)
{
    const CoupleEnds c = couple_ends(LE, p);
    return p.s <= s ? -c.tj : c.ti;
}

}  // namespace tvx
