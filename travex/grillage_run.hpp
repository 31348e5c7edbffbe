// The run of a grillage, compiled once in travex_kind (grillage_run.cpp) for
// the program, the tests and the benchmarks.
#pragma once

#include "grillage_beam.hpp"
#include "run.hpp"

namespace tvx {

extern template class Run<GrillageBeam>;

}  // namespace tvx
