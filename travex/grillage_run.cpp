/*
 * Gives the grillage's extern template declarations their one explicit instantiation.
 */
#include "grillage_run.hpp"

#include "grillage_outputs.hpp"

namespace tvx {

template class Run<GrillageBeam>;
TVX_RUN_OUTPUTS(, GrillageBeam);

}  // namespace tvx
