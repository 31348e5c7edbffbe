// Square grillages of n x n bays for the benchmarks: (n+1)^2 nodes numbered
// row by row, beams between neighbours in both directions, z held at every
// edge node. Also the count of the multiply-adds a factorisation performed.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "band.hpp"

namespace tvx::bench {

struct GridNode {
    double x = 0;
    double y = 0;
    std::array<int, 3> flag{};  // 0 free, 1 held: z, rotation about x, rotation about y
};

struct GridBeam {
    int i = 0;  // nodes, 1-based, i < j
    int j = 0;
};

struct Grid {
    std::vector<GridNode> nodes;
    std::vector<GridBeam> beams;
};

inline Grid square_grid(int n, double bay)
{
    Grid g;
    const int side = n + 1;
    auto node = [side](int row, int col) { return row * side + col + 1; };
    for (int row = 0; row < side; ++row) {
        for (int col = 0; col < side; ++col) {
            GridNode d;
            d.x = bay * col;
            d.y = bay * row;
            const bool edge = row == 0 || col == 0 || row == n || col == n;
            d.flag = {edge ? 1 : 0, 0, 0};
            g.nodes.push_back(d);
            if (col > 0) g.beams.push_back({node(row, col - 1), node(row, col)});
            if (row > 0) g.beams.push_back({node(row - 1, col), node(row, col)});
        }
    }
    return g;
}

// Multiply-adds BANDDEC performed, read off its factors: every row N with a
// non-zero pivot subtracted BAND - M + 1 products from row N + M - 1 <= NA
// for every non-zero multiplier ST[M][N]. (A multiplier is zero exactly when
// the entry it replaced was, which holds for entries far from underflow, as
// here.)
inline std::int64_t banddec_multiply_adds(const BandMatrix& ST, int NA, int BAND)
{
    std::int64_t count = 0;
    for (int N = 1; N <= NA; ++N) {
        const double* r = ST.row(N);
        if (r[0] == 0) continue;
        for (int M = 2; M <= BAND && N + M - 1 <= NA; ++M)
            if (r[M - 1] != 0) count += BAND - M + 1;
    }
    return count;
}

}  // namespace tvx::bench
