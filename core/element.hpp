// The element kind: the single seam between the core and each program.
// A kind supplies the number m of generalised forces, ELEMENT filling PC,
// the span-load step, its checks of the data, its report sections and texts,
// and the way its program reports a failure.
#pragma once

#include <array>
#include <concepts>
#include <string>
#include <string_view>

#include "failure.hpp"
#include "model.hpp"
#include "report.hpp"

namespace tvx {

// clang-format off
template <class K>
concept ElementKind = requires(Model<K::m>& model, const Model<K::m>& cmodel, int N, Report& out) {
    requires K::m >= 1;
    // Whether a section line carries KF after G.
    { K::has_kf } -> std::convertible_to<bool>;
    { K::failure_style } -> std::convertible_to<FailureStyle>;
    // Name of the program in the list of active calls of a failure.
    { K::program } -> std::convertible_to<std::string_view>;
    // Report texts of the kind.
    { K::task_line } -> std::convertible_to<std::string_view>;
    { K::geometry_header } -> std::convertible_to<std::string_view>;
    { K::moduli_header } -> std::convertible_to<std::string_view>;
    // Why element N (ends ordered, LE > 0, section in range) gives no element
    // of this kind, in Italian; empty when it does.
    { K::check(cmodel, N) } -> std::same_as<std::string>;
    // Fill model.PC (WE, A, D) for element N.
    { K::ELEMENT(model, N) } -> std::same_as<void>;
    // The span-load equivalents of element N at z, rotx, roty of IE, then of
    // JE; the core adds them to the free variables.
    { K::span_loads(cmodel, N) } -> std::same_as<std::array<double, 6>>;
    // The same for a uniform load PNE and torque MTE in place of its own.
    { K::span_loads(cmodel, N, 0.0, 0.0) } -> std::same_as<std::array<double, 6>>;
    // The element-force sections of the report.
    { K::report_forces(model, out) } -> std::same_as<void>;
};
// clang-format on

}  // namespace tvx
