// The grillage a generator file describes, as the records of a data file:
// sections, nodes and elements, nodes in the order that keeps the band of
// the stiffness matrix narrowest.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "input.hpp"

namespace tvx::gen {

struct GridNode {
    double x = 0, y = 0;
    std::array<double, 3> F{};  // Fz, Cx, Cy
    std::array<int, 3> W{};     // constraint flags of z, rotx, roty
    // Place in the mesh: u counts along the span (or x), v across it (or y).
    int u = 0, v = 0;
};

struct GridElem {
    int i = 0, j = 0;  // node indices from 0
    int section = 0;   // from 1
    double pne = 0;
};

struct Grid {
    bool soil = false;  // a travexsoil grid: sections carry KF
    std::vector<Section> sections;
    std::vector<GridNode> nodes;
    std::vector<GridElem> elems;
};

// The deck's grillage, nodes not yet numbered.
Grid deck_grid(const Deck& deck);
// The raft's foundation grid, nodes not yet numbered.
Grid raft_grid(const Raft& raft);

// Stored diagonals of the band matrix of the free equations with the nodes
// numbered in the order of the grid's node table: one more than the largest
// difference between the free equation numbers of the two ends of any
// element, at least three, at most the number of free equations.
int band_width(const Grid& grid);

// Reorder the grid's nodes (and renumber the elements' ends) so that the
// band is the narrowest of the numberings tried: across the mesh's shorter
// direction first, along it, and breadth-first fronts from each corner.
// Elements end up sorted by their lower, then higher node. Returns the band.
int number_nodes(Grid& grid);

// The edge of the deck at y = 0 is the first girder's line; the centre line
// of a lane, from the start support line to the end one.
std::array<std::array<double, 2>, 2> lane_path(const Deck& deck, const Lane& lane);

}  // namespace tvx::gen
