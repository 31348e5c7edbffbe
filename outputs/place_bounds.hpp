// The extremes of every quantity of one place (a node, an element, a
// support) in one table (an envelope or a moving load), from the place's
// rows prepared for the table: formed once for NAME.cas.out's lines and for
// NAME.json's items.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "case_tables.hpp"

namespace tvx {

// z, rotx, roty with the concomitant values of all three.
using NodeBounds = std::array<Bounds, 3>;

template <class T, class R>
NodeBounds node_bounds(const T& t, const R& rows)
{
    NodeBounds b;
    for (std::size_t q = 0; q < 3; ++q) b[q] = t.bounds(rows, q, 0, 3);
    return b;
}

// The reactions of the supported node n: at its constrained variables only.
template <int m, class T, class R>
NodeBounds support_bounds(const Model<m>& md, std::int32_t n, const T& t, const R& rows)
{
    NodeBounds b;
    for (int I = 1; I <= 3; ++I)
        if (md.PN[n].W[I] > md.NA) b[static_cast<std::size_t>(I - 1)] = t.bounds(rows, static_cast<std::size_t>(I - 1), 0, 3);
    return b;
}

// An element's: the end forces with the concomitant end forces, the
// stations' moments and (on a soil) compressions each with those of the
// five stations, the bending moment's extremes along the span with the
// forces beside them (ElementLayout::SpanForce).
struct ElementBounds {
    std::vector<Bounds> ends, stations, pressures;
    SpanBounds span;
    std::array<std::vector<double>, 2> span_forces;  // beside span.max, span.min
};

// Element N's, its concomitant forces along the span formed on the model w
// (CaseTables::worker_model()).
template <CaseKind K, class T, class R>
ElementBounds element_bounds(const CaseTables<K>& ct, const T& t, const R& rows, std::int32_t N, const Samples& samples, Model<K::m>& w)
{
    const ElementLayout& L = ct.layout;
    constexpr std::size_t n = ElementLayout::stations;
    ElementBounds b;
    for (std::size_t q = 0; q < L.end_names.size(); ++q) b.ends.push_back(t.bounds(rows, L.end(q), L.end(0), L.end_with_to()));
    for (std::size_t q = 0; q < n; ++q) b.stations.push_back(t.bounds(rows, L.station(q), L.station(0), L.station(n)));
    b.span = t.span_bounds(rows, L, samples);
    b.span_forces[0] = ct.span_forces_of(N, t, b.span.max.extreme, b.span.max.peak.s, w);
    b.span_forces[1] = ct.span_forces_of(N, t, b.span.min.extreme, b.span.min.peak.s, w);
    if constexpr (Results<K>::has_soil)
        for (std::size_t q = 0; q < n; ++q) b.pressures.push_back(t.bounds(rows, L.pressure(q), L.pressure(0), L.pressure(n)));
    return b;
}

}  // namespace tvx
