// The plan of a grillage as an SVG drawing: to scale, with node and element
// numbers, the supports drawn by the variables they hold, and one view per
// diagram of a value along the elements (bending moment, soil pressure),
// drawn across each element with its peaks labelled where there is room.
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
// same n for every element, and the points of element N worth a label.
struct PlanDiagram {
    std::string title;
    std::vector<std::vector<double>> values;
    std::vector<std::vector<Peak>> peaks;
};

struct PlanDrawing {
    std::string heading;  // UTF-8
    std::vector<PlanNode> nodes;
    std::vector<PlanElement> elements;
    std::vector<PlanDiagram> views;
};

std::string plan_svg(const PlanDrawing& d);

// Text safe inside an XML element or attribute value.
std::string xml_escape(std::string_view text);

}  // namespace tvx
