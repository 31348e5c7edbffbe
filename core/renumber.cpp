#include "renumber.hpp"

#include <algorithm>
#include <cstddef>

namespace tvx {
namespace {

// Adjacency lists in one block: the neighbours of node n (0-based) are
// adj[start[n] .. start[n+1]-1], in ascending degree, then node number.
struct Graph {
    std::vector<std::size_t> start;
    std::vector<std::int32_t> adj;
    std::size_t degree(std::int32_t n) const
    {
        return start[static_cast<std::size_t>(n) + 1] - start[static_cast<std::size_t>(n)];
    }
};

Graph graph_of(std::int32_t NN, const std::vector<std::pair<std::int32_t, std::int32_t>>& edges)
{
    const std::size_t n = static_cast<std::size_t>(NN);
    std::vector<std::vector<std::int32_t>> lists(n);
    for (const auto& [a, b] : edges) {
        if (a == b || a < 1 || b < 1 || a > NN || b > NN) continue;
        lists[static_cast<std::size_t>(a - 1)].push_back(b - 1);
        lists[static_cast<std::size_t>(b - 1)].push_back(a - 1);
    }
    for (auto& l : lists) {
        std::sort(l.begin(), l.end());
        l.erase(std::unique(l.begin(), l.end()), l.end());
    }
    Graph g;
    g.start.assign(n + 1, 0);
    for (std::size_t k = 0; k < n; ++k) g.start[k + 1] = g.start[k] + lists[k].size();
    g.adj.reserve(g.start[n]);
    for (auto& l : lists) {
        std::stable_sort(l.begin(), l.end(), [&](std::int32_t x, std::int32_t y) {
            return lists[static_cast<std::size_t>(x)].size() < lists[static_cast<std::size_t>(y)].size();
        });
        g.adj.insert(g.adj.end(), l.begin(), l.end());
    }
    return g;
}

// Breadth-first walk of the part of `root`: appends the nodes not yet
// marked to `order`, marking them, each level's in the order its parents
// were met and their neighbour lists run.
struct Walk {
    std::size_t last_level;  // where the last level starts in `order`
    std::size_t depth;       // levels beyond the root's
};

Walk walk(const Graph& g, std::int32_t root, std::vector<char>& marked, std::vector<std::int32_t>& order)
{
    std::size_t level_begin = order.size();
    order.push_back(root);
    marked[static_cast<std::size_t>(root)] = 1;
    std::size_t level_end = order.size();
    std::size_t depth = 0;
    for (;;) {
        for (std::size_t h = level_begin; h < level_end; ++h) {
            const std::size_t v = static_cast<std::size_t>(order[h]);
            for (std::size_t k = g.start[v]; k < g.start[v + 1]; ++k) {
                const std::int32_t w = g.adj[k];
                if (marked[static_cast<std::size_t>(w)]) continue;
                marked[static_cast<std::size_t>(w)] = 1;
                order.push_back(w);
            }
        }
        if (order.size() == level_end) return {level_begin, depth};
        level_begin = level_end;
        level_end = order.size();
        ++depth;
    }
}

}  // namespace

std::vector<std::int32_t> reverse_cuthill_mckee(std::int32_t NN,
                                                const std::vector<std::pair<std::int32_t, std::int32_t>>& edges)
{
    const Graph g = graph_of(NN, edges);
    const std::size_t n = static_cast<std::size_t>(std::max<std::int32_t>(NN, 0));
    // Candidate roots of the parts: nodes by ascending degree, then number.
    std::vector<std::int32_t> by_degree(n);
    for (std::size_t k = 0; k < n; ++k) by_degree[k] = static_cast<std::int32_t>(k);
    std::stable_sort(by_degree.begin(), by_degree.end(),
                     [&](std::int32_t x, std::int32_t y) { return g.degree(x) < g.degree(y); });

    std::vector<char> marked(n, 0);
    std::vector<char> probed(n, 0);
    std::vector<std::int32_t> order;
    order.reserve(n);
    std::vector<std::int32_t> probe;
    auto probe_from = [&](std::int32_t root) {
        for (std::int32_t v : probe) probed[static_cast<std::size_t>(v)] = 0;
        probe.clear();
        return walk(g, root, probed, probe);
    };
    for (std::int32_t candidate : by_degree) {
        if (marked[static_cast<std::size_t>(candidate)]) continue;
        // A pseudo-peripheral root: from the candidate, move to the node of
        // least degree in the farthest level as long as that makes the walk
        // deeper.
        std::int32_t root = candidate;
        Walk far = probe_from(root);
        for (;;) {
            std::int32_t best = probe[far.last_level];
            for (std::size_t k = far.last_level; k < probe.size(); ++k)
                if (g.degree(probe[k]) < g.degree(best)) best = probe[k];
            const Walk from_best = probe_from(best);
            if (from_best.depth <= far.depth) break;
            root = best;
            far = from_best;
        }
        walk(g, root, marked, order);
    }
    std::reverse(order.begin(), order.end());
    for (std::int32_t& v : order) v += 1;
    return order;
}

}  // namespace tvx
