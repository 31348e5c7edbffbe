/*
 * Divides a plan into cells once, in the constructor, and then answers from the stored tables
 * where a point load goes. The constructor strips dangling elements, traces faces along directed
 * edges and keeps those of positive area; cells_, polys_, areas_ and cell_box_ share one index.
 * place tries the elements first and the cells second, and a point that neither takes stays off.
 * Node and element numbers start at 1 but vector indices at 0, hence the n - 1 and e + 1
 * throughout.
 */
#include "deck_plan.hpp"

#include <algorithm>
#include <cmath>
#include <map>

namespace tvx {

namespace {

// Twice the signed area of triangle o, a, b: positive when they run counter-clockwise, zero when
// they are collinear. (0,0), (1,0), (0,1) gives 1.
double cross(PlanPoint o, PlanPoint a, PlanPoint b) { return ((a.x - o.x) * (b.y - o.y)) - ((a.y - o.y) * (b.x - o.x)); }

// Shoelace sum, with the modulo closing the polygon. The sign carries the direction:
// counter-clockwise is positive, and the constructor tells cells from outer boundaries by it.
double area(const std::vector<PlanPoint>& poly)
{
    double a = 0;
    for (std::size_t i = 0; i < poly.size(); ++i) {
        const PlanPoint p = poly[i];
        const PlanPoint q = poly[(i + 1) % poly.size()];
        a = a + ((p.x * q.y) - (q.x * p.y));
    }
    return a / 2;
}

// Crossing rule: inside when a ray towards +x crosses the boundary an odd
// number of times.
bool inside(const std::vector<PlanPoint>& poly, PlanPoint p)
{
    bool in = false;
    for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const PlanPoint a = poly[i];
        const PlanPoint b = poly[j];
        // The strict > on both ends counts a corner level with p for only one side of it, and
        // skips horizontal edges, so b.y - a.y is never zero in the division.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (((b.x - a.x) * (p.y - a.y)) / (b.y - a.y)) + a.x) in = !in;
    }
    return in;
}

// Expects counter-clockwise corners. A straight corner gives zero and fails too, so a four-node
// cell with three nodes in line goes to mean_value instead of bilinear.
bool convex(const std::vector<PlanPoint>& poly)
{
    for (std::size_t i = 0; i < poly.size(); ++i)
        if (cross(poly[i], poly[(i + 1) % poly.size()], poly[(i + 2) % poly.size()]) <= 0) return false;
    return true;
}

// Bilinear weights of the convex quadrilateral a, b, c, d at p: the
// parameters (xi, eta) of p found by Newton's method from the centre.
std::vector<double> bilinear(const std::vector<PlanPoint>& q, PlanPoint p)
{
    double xi = 0.5;
    double eta = 0.5;
    for (int it = 0; it < 50; ++it) {
        // Corners 0 to 3 sit at (xi, eta) = (0,0), (1,0), (1,1), (0,1); fx and fy become the
        // mapped point minus p, and a11 to a22 the derivatives of that map.
        const double N[4] = {(1 - xi) * (1 - eta), xi * (1 - eta), xi * eta, (1 - xi) * eta};
        const double dxi[4] = {-(1 - eta), 1 - eta, eta, -eta};
        const double deta[4] = {-(1 - xi), -xi, xi, 1 - xi};
        double fx = -p.x;
        double fy = -p.y;
        double a11 = 0, a12 = 0, a21 = 0, a22 = 0;
        for (int i = 0; i < 4; ++i) {
            fx = fx + N[i] * q[static_cast<std::size_t>(i)].x;
            fy = fy + N[i] * q[static_cast<std::size_t>(i)].y;
            a11 = a11 + dxi[i] * q[static_cast<std::size_t>(i)].x;
            a12 = a12 + deta[i] * q[static_cast<std::size_t>(i)].x;
            a21 = a21 + dxi[i] * q[static_cast<std::size_t>(i)].y;
            a22 = a22 + deta[i] * q[static_cast<std::size_t>(i)].y;
        }
        const double det = (a11 * a22) - (a12 * a21);
        const double dx = ((a22 * fx) - (a12 * fy)) / det;
        const double de = ((a11 * fy) - (a21 * fx)) / det;
        xi = xi - dx;
        eta = eta - de;
        // A parallelogram has a linear map, so the first step lands on the answer: in the unit
        // square p = (0.25, 0.5) moves xi from 0.5 to 0.25 and yields weights 0.375, 0.125, 0.125,
        // 0.375.
        if (std::fabs(dx) + std::fabs(de) < 1e-15) break;
    }
    return {(1 - xi) * (1 - eta), xi * (1 - eta), xi * eta, (1 - xi) * eta};
}

// Mean value coordinates of p strictly inside the polygon.
std::vector<double> mean_value(const std::vector<PlanPoint>& poly, PlanPoint p)
{
    const std::size_t n = poly.size();
    std::vector<double> r(n), t(n), w(n);
    for (std::size_t i = 0; i < n; ++i) r[i] = std::hypot(poly[i].x - p.x, poly[i].y - p.y);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = (i + 1) % n;
        const double dot = ((poly[i].x - p.x) * (poly[j].x - p.x)) + ((poly[i].y - p.y) * (poly[j].y - p.y));
        // (1 - cos) / sin of the angle at p between corners i and i + 1, which is the tangent of
        // half that angle; the sign follows the turn.
        t[i] = ((r[i] * r[j]) - dot) / cross(p, poly[i], poly[j]);
    }
    double sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // Adding n - 1 rather than subtracting 1 keeps the unsigned index from wrapping at i = 0.
        // r[i] is not zero, because place has already given points at a corner to an element.
        w[i] = (t[(i + n - 1) % n] + t[i]) / r[i];
        sum = sum + w[i];
    }
    for (double& x : w) x = x / sum;
    return w;
}

}  // namespace

DeckPlan::DeckPlan(std::vector<PlanPoint> nodes, std::vector<std::pair<std::int32_t, std::int32_t>> ends)
    : nodes_(std::move(nodes)), ends_(std::move(ends))
{
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    for (std::size_t i = 0; i < nodes_.size(); ++i) {
        const PlanPoint p = nodes_[i];
        x0 = i == 0 ? p.x : std::min(x0, p.x);
        x1 = i == 0 ? p.x : std::max(x1, p.x);
        y0 = i == 0 ? p.y : std::min(y0, p.y);
        y1 = i == 0 ? p.y : std::max(y1, p.y);
    }
    // The tolerance scales with the plan: a 30 by 40 deck has a diagonal of 50 and a tolerance of
    // 5e-5.
    tol_ = 1e-6 * std::hypot(x1 - x0, y1 - y0);
    first_.assign(nodes_.size(), 0);
    // Running backwards lets the lowest-numbered element at a node write last and stay; a node
    // without elements keeps 0.
    for (std::size_t e = ends_.size(); e-- > 0;)
        for (std::int32_t n : {ends_[e].first, ends_[e].second}) first_[static_cast<std::size_t>(n - 1)] = static_cast<std::int32_t>(e + 1);

    // The elements that can bound a cell: those left once nodes with a
    // single element are taken away, again and again. Around each node its
    // elements sorted counter-clockwise; a face is traced keeping it on the
    // left, turning at each node to the element next clockwise from the one
    // it arrived by. Faces of positive area are the cells; the others are
    // the outer boundaries.
    const std::size_t nn = nodes_.size();
    std::vector<bool> live(ends_.size(), true);
    std::vector<int> degree(nn + 1, 0);
    for (std::size_t e = 0; e < ends_.size(); ++e)
        if (ends_[e].first != ends_[e].second) {
            ++degree[static_cast<std::size_t>(ends_[e].first)];
            ++degree[static_cast<std::size_t>(ends_[e].second)];
        } else
            live[e] = false;
    // Removing one element can leave its neighbour dangling, so passes repeat until one removes
    // nothing. For a tail 1-2-3 hanging from a loop at node 1, with 1-2 stored first, the first
    // pass drops 2-3 and the second 1-2.
    for (bool pruned = true; pruned;) {
        pruned = false;
        for (std::size_t e = 0; e < ends_.size(); ++e) {
            const auto [a, b] = ends_[e];
            if (live[e] && (degree[static_cast<std::size_t>(a)] == 1 || degree[static_cast<std::size_t>(b)] == 1)) {
                live[e] = false;
                --degree[static_cast<std::size_t>(a)];
                --degree[static_cast<std::size_t>(b)];
                pruned = true;
            }
        }
    }
    // Half-edge 2e runs first -> second of element e, 2e + 1 back.
    const auto from = [&](std::size_t h) { return h % 2 == 0 ? ends_[h / 2].first : ends_[h / 2].second; };
    const auto to = [&](std::size_t h) { return h % 2 == 0 ? ends_[h / 2].second : ends_[h / 2].first; };
    std::vector<std::vector<std::size_t>> around(nn + 1);
    for (std::size_t e = 0; e < ends_.size(); ++e)
        if (live[e]) {
            around[static_cast<std::size_t>(ends_[e].first)].push_back(2 * e);
            around[static_cast<std::size_t>(ends_[e].second)].push_back(2 * e + 1);
        }
    const auto at = [&](std::int32_t n) { return nodes_[static_cast<std::size_t>(n - 1)]; };
    // Position of each half-edge in the sorted list of the node it leaves, so the tracing can find
    // its turn without searching.
    std::vector<std::size_t> place_in(2 * ends_.size(), 0);
    for (std::size_t n = 1; n <= nn; ++n) {
        std::vector<std::size_t>& hs = around[n];
        const auto angle = [&](std::size_t h) {
            const PlanPoint a = at(from(h));
            const PlanPoint b = at(to(h));
            return std::atan2(b.y - a.y, b.x - a.x);
        };
        std::stable_sort(hs.begin(), hs.end(), [&](std::size_t a, std::size_t b) { return angle(a) < angle(b); });
        for (std::size_t k = 0; k < hs.size(); ++k) place_in[hs[k]] = k;
    }
    // Each live half-edge belongs to exactly one face, so marking it used stops a face from being
    // traced again from another of its edges.
    std::vector<bool> used(2 * ends_.size(), false);
    for (std::size_t h0 = 0; h0 < 2 * ends_.size(); ++h0) {
        if (!live[h0 / 2] || used[h0]) continue;
        std::vector<std::int32_t> face;
        std::vector<PlanPoint> poly;
        for (std::size_t h = h0; !used[h];) {
            used[h] = true;
            face.push_back(from(h));
            poly.push_back(at(from(h)));
            const std::vector<std::size_t>& hs = around[static_cast<std::size_t>(to(h))];
            const std::size_t back = h ^ 1U;
            // One place back in counter-clockwise order is the next clockwise; adding hs.size()
            // wraps index 0 to the last. Arriving eastward at a four-way crossing, back points
            // west at index 3 of south, east, north, west, so the walk takes index 2, north, a
            // left turn.
            h = hs[(place_in[back] + hs.size() - 1) % hs.size()];
        }
        if (area(poly) > 0) {
            cells_.push_back(std::move(face));
            polys_.push_back(std::move(poly));
        }
    }
    for (const std::vector<PlanPoint>& q : polys_) {
        areas_.push_back(area(q));
        std::array<double, 4> b{q[0].x, q[0].y, q[0].x, q[0].y};
        for (const PlanPoint& c : q) b = {std::min(b[0], c.x), std::min(b[1], c.y), std::max(b[2], c.x), std::max(b[3], c.y)};
        cell_box_.push_back(b);
    }
    // Pruned elements get a box as well, since they still carry loads and the index must match
    // ends_. Without the widening, the box of an element parallel to an axis would have no
    // thickness and reject points just beside it.
    for (const auto& [i, j] : ends_) {
        const PlanPoint a = at(i);
        const PlanPoint b = at(j);
        element_box_.push_back({std::min(a.x, b.x) - tol_, std::min(a.y, b.y) - tol_, std::max(a.x, b.x) + tol_, std::max(a.y, b.y) + tol_});
    }
}

namespace {

bool in_box(const std::array<double, 4>& b, PlanPoint p) { return p.x >= b[0] && p.y >= b[1] && p.x <= b[2] && p.y <= b[3]; }

}  // namespace

WheelPlace DeckPlan::place(PlanPoint p) const
{
    const auto at = [&](std::int32_t n) { return nodes_[static_cast<std::size_t>(n - 1)]; };
    WheelPlace best;
    double nearest = tol_;
    for (std::size_t e = 0; e < ends_.size(); ++e) {
        if (!in_box(element_box_[e], p)) continue;
        const PlanPoint a = at(ends_[e].first);
        const PlanPoint b = at(ends_[e].second);
        const double dx = b.x - a.x;
        const double dy = b.y - a.y;
        const double L2 = (dx * dx) + (dy * dy);
        if (L2 == 0) continue;
        // Clamping makes the nearest point an end node when p projects beyond the element, so the
        // tolerance also reaches round the ends.
        const double t = std::clamp((((p.x - a.x) * dx) + ((p.y - a.y) * dy)) / L2, 0.0, 1.0);
        const double d = std::hypot(p.x - (a.x + (t * dx)), p.y - (a.y + (t * dy)));
        // The first hit may lie exactly at the tolerance; later ones must be strictly nearer, so
        // of two equally near elements the lower number is kept.
        if (d <= nearest && (best.kind == WheelPlace::Kind::off || d < nearest)) {
            nearest = d;
            best.kind = WheelPlace::Kind::element;
            best.element = static_cast<std::int32_t>(e + 1);
            best.s = t * std::sqrt(L2);
        }
    }
    if (best.kind == WheelPlace::Kind::element) return best;
    const std::vector<std::int32_t>* cell = nullptr;
    const std::vector<PlanPoint>* found = nullptr;
    double smallest = 0;
    for (std::size_t c = 0; c < cells_.size(); ++c) {
        if (!in_box(cell_box_[c], p) || !inside(polys_[c], p)) continue;
        // Cells can overlap, for instance when a closed loop lies inside a larger cell without
        // touching it. The smallest one holding p wins, which picks the inner loop.
        if (!cell || areas_[c] < smallest) {
            cell = &cells_[c];
            found = &polys_[c];
            smallest = areas_[c];
        }
    }
    if (!cell) return best;
    const std::vector<PlanPoint>& poly = *found;
    std::vector<double> w;
    if (poly.size() == 3) {
        const double A = cross(poly[0], poly[1], poly[2]);
        // Each weight is the triangle with that corner replaced by p, over the whole; at the
        // centroid all three are 1/3. A is positive because only faces of positive area are
        // stored.
        w = {cross(p, poly[1], poly[2]) / A, cross(poly[0], p, poly[2]) / A, cross(poly[0], poly[1], p) / A};
    } else if (poly.size() == 4 && convex(poly))
        w = bilinear(poly, p);
    else
        w = mean_value(poly, p);
    best.kind = WheelPlace::Kind::cell;
    std::map<std::int32_t, double> merged;
    // A face can pass a node twice, as along an element joining an inner loop to the boundary,
    // which is walked both ways. Summing gives one share per node, in ascending node number.
    for (std::size_t i = 0; i < w.size(); ++i) merged[(*cell)[i]] += w[i];
    best.shares.assign(merged.begin(), merged.end());
    return best;
}

}  // namespace tvx
