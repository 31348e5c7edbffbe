// An order of the nodes that keeps the band of the stiffness matrix narrow,
// whatever numbers the user gave them.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace tvx {

// Reverse Cuthill-McKee order of the nodes 1..NN of a graph whose edges
// join the two nodes of each element: every node once, the position in the
// result being the node's new rank. Each connected part starts from a node
// far from the rest (a pseudo-peripheral node of least degree) and is
// walked breadth first, neighbours in ascending degree; ties go to the lower
// node number, so the order depends on the model only. Self-loops and
// repeated edges are ignored; isolated nodes come first in the reversed
// order.
std::vector<std::int32_t> reverse_cuthill_mckee(std::int32_t NN,
                                                const std::vector<std::pair<std::int32_t, std::int32_t>>& edges);

}  // namespace tvx
