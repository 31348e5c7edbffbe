// The outputs a run of a grillage adds to its report, compiled once in
// travex_kind (grillage_run.cpp) for the program, the tests and the
// benchmarks.
#pragma once

#include "grillage_results.hpp"
#include "run_outputs_instances.hpp"

namespace tvx {

TVX_RUN_OUTPUTS(extern, GrillageBeam);

}  // namespace tvx
