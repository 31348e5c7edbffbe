// The plan of a grillage seen as a deck: where a wheel at a plan point
// (x, y) goes. On an element (within a small tolerance of its axis) it is a
// point load on that element; inside a cell of the grid (a face of the plan
// graph, bounded by elements) it is shared among the cell's corner nodes
// with weights that reproduce every linear function of x and y, so that the
// shares' resultant and their moments about x and y are the wheel's:
// barycentric on a triangle, bilinear on a quadrilateral, mean value
// coordinates on any other polygon (and on a quadrilateral that is not
// convex); elsewhere it is off the deck and not applied.
//
// The faces are traced from the plan as drawn: elements that cross without
// a common node are not split, and an element inside a cell that does not
// meet its boundary leaves the cell as it is (a wheel on it is still a point
// load on it).
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "model.hpp"

namespace tvx {

struct PlanPoint {
    double x = 0, y = 0;
};

struct WheelPlace {
    enum class Kind { element, cell, off };
    Kind kind = Kind::off;
    std::int32_t element = 0;  // on an element: its number and s from IE
    double s = 0;
    std::vector<std::pair<std::int32_t, double>> shares;  // in a cell: node and weight, the weights summing to 1
};

class DeckPlan {
public:
    // nodes[n - 1] is node n, ends[N - 1] the nodes of element N (the
    // first of them the one s is measured from).
    DeckPlan(std::vector<PlanPoint> nodes, std::vector<std::pair<std::int32_t, std::int32_t>> ends);

    WheelPlace place(PlanPoint p) const;
    bool on_deck(PlanPoint p) const { return place(p).kind != WheelPlace::Kind::off; }

    // The cells, each its corner nodes in counter-clockwise order.
    const std::vector<std::vector<std::int32_t>>& cells() const { return cells_; }
    double tolerance() const { return tol_; }
    // An element that ends at node n (0 when none does).
    std::int32_t element_at(std::int32_t n) const { return n >= 1 && static_cast<std::size_t>(n) <= first_.size() ? first_[static_cast<std::size_t>(n - 1)] : 0; }

private:
    std::vector<PlanPoint> nodes_;
    std::vector<std::pair<std::int32_t, std::int32_t>> ends_;
    std::vector<std::vector<std::int32_t>> cells_;
    // Per cell its corners and area; per cell and per element the box that
    // holds it (x0, y0, x1, y1), an element's widened by the tolerance.
    std::vector<std::vector<PlanPoint>> polys_;
    std::vector<double> areas_;
    std::vector<std::array<double, 4>> cell_box_, element_box_;
    std::vector<std::int32_t> first_;  // per node, the first element that ends there
    double tol_ = 0;
};

template <int m>
DeckPlan deck_plan(const Model<m>& md)
{
    std::vector<PlanPoint> nodes;
    for (std::int32_t n = 1; n <= md.nn(); ++n) nodes.push_back({md.PN[n].X, md.PN[n].Y});
    std::vector<std::pair<std::int32_t, std::int32_t>> ends;
    for (std::int32_t N = 1; N <= md.ne(); ++N) ends.emplace_back(md.PA[N].IE, md.PA[N].JE);
    return DeckPlan(std::move(nodes), std::move(ends));
}

}  // namespace tvx
