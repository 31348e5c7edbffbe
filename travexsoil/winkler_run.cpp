/*
 * Explicitly instantiates the run and output templates that the headers declare extern.
 */
#include "winkler_run.hpp"

#include "winkler_outputs.hpp"

namespace tvx {

template class Run<WinklerBeam>;
TVX_RUN_OUTPUTS(, WinklerBeam);
template nlohmann::ordered_json soil_json<WinklerBeam>(Model<WinklerBeam::m>& md);

}  // namespace tvx
