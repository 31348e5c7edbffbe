#include "grid.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>
#include <set>
#include <utility>

namespace tvx::gen {

namespace {

double tan_skew(const Deck& d) { return d.skew == 0 ? 0.0 : std::tan(d.skew * std::numbers::pi / 180.0); }

// Sections of a deck by role, numbered in the order given, those in use only.
struct DeckSections {
    int girder = 0, edge = 0, cross = 0, support = 0;
};

DeckSections deck_sections(const Deck& d, Grid& g)
{
    DeckSections s;
    g.sections.push_back(d.girder);
    s.girder = s.edge = static_cast<int>(g.sections.size());
    if (d.edge_girder && d.girders > 1) {
        g.sections.push_back(*d.edge_girder);
        s.edge = static_cast<int>(g.sections.size());
    }
    if (d.girders > 1) {
        g.sections.push_back(d.cross_beam);
        s.cross = s.support = static_cast<int>(g.sections.size());
        if (d.end_diaphragm) {
            g.sections.push_back(*d.end_diaphragm);
            s.support = static_cast<int>(g.sections.size());
        }
    }
    return s;
}

std::array<int, 3> support_flags(const Supports& s) { return {s.z ? 1 : 0, s.rotx ? 1 : 0, s.roty ? 1 : 0}; }

// Adds elements once per pair of nodes; the first role given to a pair holds.
class Members {
public:
    explicit Members(Grid& g) : g_(g) {}
    void add(int a, int b, int section, double pne = 0)
    {
        if (!seen_.insert({std::min(a, b), std::max(a, b)}).second) return;
        g_.elems.push_back({a, b, section, pne});
    }

private:
    Grid& g_;
    std::set<std::pair<int, int>> seen_;
};

// Oblique mesh: cross beams parallel to the support lines, at the same
// fraction of the span on every girder.
void oblique(const Deck& d, const DeckSections& sec, Grid& g)
{
    const double t = tan_skew(d);
    const std::array<int, 3> held = support_flags(d.supports);
    auto node = [&](int i, int k) { return k * d.girders + i; };
    for (int k = 0; k <= d.bays; ++k)
        for (int i = 0; i < d.girders; ++i) {
            const double y = d.spacing * i;
            GridNode n;
            n.x = y * t + (k == d.bays ? d.span : d.span * k / d.bays);
            n.y = y;
            if (k == 0 || k == d.bays) n.W = held;
            n.u = k;
            n.v = i;
            g.nodes.push_back(n);
        }
    Members m(g);
    for (int i = 0; i < d.girders; ++i) {
        const bool edge = i == 0 || i == d.girders - 1;
        for (int k = 0; k < d.bays; ++k) m.add(node(i, k), node(i, k + 1), edge ? sec.edge : sec.girder, d.girder_pne);
    }
    for (int k = 0; k <= d.bays; ++k)
        for (int i = 0; i + 1 < d.girders; ++i)
            m.add(node(i, k), node(i + 1, k), k == 0 || k == d.bays ? sec.support : sec.cross);
}

// Orthogonal mesh: cross beams perpendicular to the girders. Every girder
// end (at x = a and a + span along its line) gets a cross line of its own,
// so that the end regions between the skew support lines and the first full
// cross beam are filled with cross beams from each girder end across the
// girders already begun; the gaps between those lines are divided into
// lengths near a bay. Ends closer together than a tenth of a bay share one
// line, each keeping its exact place on its girder, so no element is short.
void orthogonal(const Deck& d, const DeckSections& sec, Grid& g)
{
    const double t = tan_skew(d);
    const double bay = d.span / d.bays;
    std::vector<double> start(static_cast<std::size_t>(d.girders)), end(start.size());
    std::vector<double> breaks;
    for (int i = 0; i < d.girders; ++i) {
        start[static_cast<std::size_t>(i)] = d.spacing * i * t;
        end[static_cast<std::size_t>(i)] = start[static_cast<std::size_t>(i)] + d.span;
        breaks.push_back(start[static_cast<std::size_t>(i)]);
        breaks.push_back(end[static_cast<std::size_t>(i)]);
    }
    std::sort(breaks.begin(), breaks.end());

    // Clusters of ends no further apart than tol from one to the next.
    struct Cluster {
        double lo, hi;
    };
    auto clusters = [&](double tol) {
        std::vector<Cluster> c;
        for (double b : breaks) {
            if (!c.empty() && b - c.back().hi <= tol) {
                c.back().hi = b;
            } else {
                c.push_back({b, b});
            }
        }
        return c;
    };
    auto cluster_of = [](const std::vector<Cluster>& c, double x) {
        std::size_t k = 0;
        while (c[k].hi < x) ++k;
        return k;
    };
    auto sound = [&](const std::vector<Cluster>& c) {
        for (std::size_t i = 0; i < start.size(); ++i)
            if (cluster_of(c, start[i]) == cluster_of(c, end[i])) return false;
        return true;
    };
    std::vector<Cluster> cl = clusters(bay / 10);
    // Girder ends of one side are spacing*|t| apart: below a third of that no
    // chain of ends can reach from one end of a girder to its other end.
    if (!sound(cl)) cl = clusters(d.spacing * std::fabs(t) / 3);

    // The cross lines, in order along x: one per cluster, at its lowest end,
    // then the divisions of the gap to the next cluster.
    std::vector<double> line;
    std::vector<int> line_of_cluster;
    for (std::size_t k = 0; k < cl.size(); ++k) {
        line_of_cluster.push_back(static_cast<int>(line.size()));
        line.push_back(cl[k].lo);
        if (k + 1 == cl.size()) break;
        const double gap = cl[k + 1].lo - cl[k].hi;
        const long n = std::max(1L, std::lround(gap / bay));
        for (long p = 1; p < n; ++p) line.push_back(cl[k].hi + gap * static_cast<double>(p) / static_cast<double>(n));
    }

    const std::array<int, 3> held = support_flags(d.supports);
    // at[i][l]: node of girder i on line l, or -1.
    std::vector<std::vector<int>> at(start.size(), std::vector<int>(line.size(), -1));
    std::vector<int> first(start.size()), last(start.size());
    Members m(g);
    for (std::size_t i = 0; i < start.size(); ++i) {
        first[i] = line_of_cluster[cluster_of(cl, start[i])];
        last[i] = line_of_cluster[cluster_of(cl, end[i])];
        const bool edge = i == 0 || i + 1 == start.size();
        for (int l = first[i]; l <= last[i]; ++l) {
            GridNode n;
            n.x = l == first[i] ? start[i] : l == last[i] ? end[i] : line[static_cast<std::size_t>(l)];
            n.y = d.spacing * static_cast<double>(i);
            if (l == first[i] || l == last[i]) n.W = held;
            n.u = l;
            n.v = static_cast<int>(i);
            at[i][static_cast<std::size_t>(l)] = static_cast<int>(g.nodes.size());
            g.nodes.push_back(n);
            if (l > first[i])
                m.add(at[i][static_cast<std::size_t>(l - 1)], at[i][static_cast<std::size_t>(l)], edge ? sec.edge : sec.girder,
                      d.girder_pne);
        }
    }
    for (std::size_t i = 0; i + 1 < start.size(); ++i) {
        // The support lines first, so that where a cross line runs along one
        // its members are the support line's.
        m.add(at[i][static_cast<std::size_t>(first[i])], at[i + 1][static_cast<std::size_t>(first[i + 1])], sec.support);
        m.add(at[i][static_cast<std::size_t>(last[i])], at[i + 1][static_cast<std::size_t>(last[i + 1])], sec.support);
        for (std::size_t l = 0; l < line.size(); ++l)
            if (at[i][l] >= 0 && at[i + 1][l] >= 0) m.add(at[i][l], at[i + 1][l], sec.cross);
    }
}

}  // namespace

Grid deck_grid(const Deck& deck)
{
    Grid g;
    const DeckSections sec = deck_sections(deck, g);
    if (deck.mesh == Mesh::oblique) {
        oblique(deck, sec, g);
    } else {
        orthogonal(deck, sec, g);
    }
    return g;
}

Grid raft_grid(const Raft& r)
{
    Grid g;
    g.soil = true;
    g.sections.push_back(r.beam);
    auto node = [&](int ix, int iy) { return iy * (r.nx + 1) + ix; };
    for (int iy = 0; iy <= r.ny; ++iy)
        for (int ix = 0; ix <= r.nx; ++ix) {
            GridNode n;
            n.x = r.dx * ix;
            n.y = r.dy * iy;
            n.u = ix;
            n.v = iy;
            g.nodes.push_back(n);
        }
    for (const Column& c : r.columns) {
        GridNode& n = g.nodes[static_cast<std::size_t>(node(c.ix, c.iy))];
        n.F[0] += c.Fz;
        n.F[1] += c.Cx;
        n.F[2] += c.Cy;
    }
    for (int iy = 0; iy <= r.ny; ++iy)
        for (int ix = 0; ix < r.nx; ++ix) g.elems.push_back({node(ix, iy), node(ix + 1, iy), 1, 0.0});
    for (int ix = 0; ix <= r.nx; ++ix)
        for (int iy = 0; iy < r.ny; ++iy) g.elems.push_back({node(ix, iy), node(ix, iy + 1), 1, 0.0});
    return g;
}

namespace {

// Band of the numbering pos (node index -> position from 0).
int band_of(const Grid& g, const std::vector<int>& pos)
{
    const std::size_t n = g.nodes.size();
    std::vector<int> order(n);
    for (std::size_t k = 0; k < n; ++k) order[static_cast<std::size_t>(pos[k])] = static_cast<int>(k);
    // First and last free equation number of every node, 0 when it has none.
    std::vector<int> lo(n, 0), hi(n, 0);
    int na = 0;
    for (int k : order)
        for (int flag : g.nodes[static_cast<std::size_t>(k)].W)
            if (flag == 0) {
                ++na;
                if (lo[static_cast<std::size_t>(k)] == 0) lo[static_cast<std::size_t>(k)] = na;
                hi[static_cast<std::size_t>(k)] = na;
            }
    int band = 2;
    for (const GridElem& e : g.elems) {
        const bool i_first = pos[static_cast<std::size_t>(e.i)] < pos[static_cast<std::size_t>(e.j)];
        const auto a = static_cast<std::size_t>(i_first ? e.i : e.j);
        const auto b = static_cast<std::size_t>(i_first ? e.j : e.i);
        if (lo[a] > 0 && lo[b] > 0) band = std::max(band, hi[b] - lo[a]);
    }
    return std::min(band + 1, na);
}

// Breadth-first numbering from root, neighbours of fewer neighbours first.
std::vector<int> front_from(const Grid& g, const std::vector<std::vector<int>>& adj, int root)
{
    const std::size_t n = g.nodes.size();
    std::vector<int> pos(n, -1);
    std::vector<int> queue;
    queue.reserve(n);
    auto visit = [&](int k) {
        pos[static_cast<std::size_t>(k)] = static_cast<int>(queue.size());
        queue.push_back(k);
    };
    visit(root);
    for (std::size_t q = 0; q < queue.size(); ++q) {
        std::vector<int> next;
        for (int k : adj[static_cast<std::size_t>(queue[q])])
            if (pos[static_cast<std::size_t>(k)] < 0) next.push_back(k);
        std::stable_sort(next.begin(), next.end(), [&](int a, int b) {
            return adj[static_cast<std::size_t>(a)].size() < adj[static_cast<std::size_t>(b)].size();
        });
        for (int k : next)
            if (pos[static_cast<std::size_t>(k)] < 0) visit(k);
    }
    // Nodes no element reaches from root (none in a generated grid) go last.
    for (std::size_t k = 0; k < n; ++k)
        if (pos[k] < 0) visit(static_cast<int>(k));
    return pos;
}

}  // namespace

int band_width(const Grid& grid)
{
    std::vector<int> pos(grid.nodes.size());
    std::iota(pos.begin(), pos.end(), 0);
    return band_of(grid, pos);
}

int number_nodes(Grid& grid)
{
    const std::size_t n = grid.nodes.size();
    std::vector<std::vector<int>> candidates;
    // Sweeps: across first (all of one station, then the next), along first.
    for (const bool across : {true, false}) {
        std::vector<int> order(n);
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            const GridNode& p = grid.nodes[static_cast<std::size_t>(a)];
            const GridNode& q = grid.nodes[static_cast<std::size_t>(b)];
            return across ? std::pair(p.u, p.v) < std::pair(q.u, q.v) : std::pair(p.v, p.u) < std::pair(q.v, q.u);
        });
        std::vector<int> pos(n);
        for (std::size_t k = 0; k < n; ++k) pos[static_cast<std::size_t>(order[k])] = static_cast<int>(k);
        candidates.push_back(std::move(pos));
    }
    std::vector<std::vector<int>> adj(n);
    for (const GridElem& e : grid.elems) {
        adj[static_cast<std::size_t>(e.i)].push_back(e.j);
        adj[static_cast<std::size_t>(e.j)].push_back(e.i);
    }
    // The corners: extremes of u + v and of u - v.
    std::array<int, 4> corner{0, 0, 0, 0};
    for (std::size_t k = 0; k < n; ++k) {
        const GridNode& p = grid.nodes[k];
        auto key = [&](int c, const GridNode& q) { return c < 2 ? q.u + q.v : q.u - q.v; };
        for (int c = 0; c < 4; ++c) {
            const GridNode& best = grid.nodes[static_cast<std::size_t>(corner[static_cast<std::size_t>(c)])];
            const bool lower = key(c, p) < key(c, best);
            const bool higher = key(c, p) > key(c, best);
            if (c % 2 == 0 ? lower : higher) corner[static_cast<std::size_t>(c)] = static_cast<int>(k);
        }
    }
    for (int root : corner) candidates.push_back(front_from(grid, adj, root));

    std::size_t best = 0;
    int best_band = band_of(grid, candidates[0]);
    for (std::size_t c = 1; c < candidates.size(); ++c) {
        const int b = band_of(grid, candidates[c]);
        if (b < best_band) {
            best_band = b;
            best = c;
        }
    }
    const std::vector<int>& pos = candidates[best];
    std::vector<GridNode> nodes(n);
    for (std::size_t k = 0; k < n; ++k) nodes[static_cast<std::size_t>(pos[k])] = grid.nodes[k];
    grid.nodes = std::move(nodes);
    for (GridElem& e : grid.elems) {
        const int a = pos[static_cast<std::size_t>(e.i)], b = pos[static_cast<std::size_t>(e.j)];
        e.i = std::min(a, b);
        e.j = std::max(a, b);
    }
    std::stable_sort(grid.elems.begin(), grid.elems.end(),
                     [](const GridElem& a, const GridElem& b) { return std::pair(a.i, a.j) < std::pair(b.i, b.j); });
    return best_band;
}

std::array<std::array<double, 2>, 2> lane_path(const Deck& deck, const Lane& lane)
{
    const double y = lane.offset + lane.width / 2;
    const double x = y * tan_skew(deck);
    return {{{x, y}, {x + deck.span, y}}};
}

}  // namespace tvx::gen
