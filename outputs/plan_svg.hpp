// The plan of a grillage as an SVG drawing: to scale, with node and element
// numbers, the supports drawn by the variables they hold, one view per
// diagram of a value along the elements (bending moment, soil compression)
// drawn across each element, and one view per value at the nodes
// (deflection) drawn as the nodes' colours.
//
// Each family of parallel elements has the scale of its own diagrams, shown
// by a scale bar under the view, so that light cross beams show beside
// heavy girders. Texts never overlap one another nor cross a beam line: a
// value that finds no room is left out, the largest values (relative to
// their family's) are placed first, and a large model gets labels only at
// its largest peaks.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "results.hpp"

namespace tvx {

struct PlanNode {
    double x = 0;
    double y = 0;
    std::array<bool, 3> held{};  // z, rotation about x, rotation about y
};

struct PlanElement {
    std::int32_t i = 0;  // node numbers, from 1
    std::int32_t j = 0;
};

// A value along every element: values[N-1][k] at s = k*LE/n, k = 0..n, the
// same n for every element (none for an element without the value), and
// the points of element N worth a label.
// Positive values are drawn to the left of the axis from i to j, filled;
// negative ones to the right, filled or, if outline_negative, as a dashed
// outline. The legend names both sides.
struct PlanDiagram {
    std::string title;
    std::vector<std::vector<double>> values;
    std::vector<std::vector<Peak>> peaks;
    std::string positive = "positivo";
    std::string negative = "negativo";
    bool outline_negative = false;
};

// A point of the plan marked on a view of node values (a wheel of a
// vehicle, say): a small square, filled or open, and its label, written
// beside the first mark of a run of marks with the same label where there
// is room for it.
struct PlanMark {
    double x = 0;
    double y = 0;
    bool filled = false;
    std::string label;  // UTF-8; none when empty
};

// A value at every node, drawn as the node's colour, with a colour scale.
// Each element is coloured by the values between its ends' or, when given,
// by its own values along it: along[N-1][k] at s = k*LE/n, k = 0..n, n at
// least 1, as many as it has. Marks are drawn over the plan and their two
// kinds named in the legend.
struct PlanNodeValues {
    std::string title;
    std::vector<double> values;  // values[n-1] at node n
    std::vector<std::vector<double>> along = {};
    std::vector<PlanMark> marks = {};
    std::string open_mark = {};
    std::string filled_mark = {};
};

struct PlanDrawing {
    std::string heading;  // UTF-8
    std::vector<PlanNode> nodes;
    std::vector<PlanElement> elements;
    std::vector<PlanDiagram> views;
    std::vector<PlanNodeValues> node_views;  // drawn after the diagram views
};

std::string plan_svg(const PlanDrawing& d);

// Text safe inside an XML element or attribute value.
std::string xml_escape(std::string_view text);

}  // namespace tvx
