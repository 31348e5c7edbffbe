// The outputs a run of a foundation grid adds to its report, compiled once
// in travexsoil_kind (winkler_run.cpp) for the program and the tests.
#pragma once

#include "run_outputs_instances.hpp"
#include "winkler_results.hpp"

namespace tvx {

TVX_RUN_OUTPUTS(extern, WinklerBeam);
extern template nlohmann::ordered_json soil_json<WinklerBeam>(Model<WinklerBeam::m>& md);

}  // namespace tvx
