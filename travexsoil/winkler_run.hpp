// The run of a foundation grid on its soil, compiled once in travexsoil_kind
// (winkler_run.cpp) for the program and the tests.
#pragma once

#include "run.hpp"
#include "winkler_beam.hpp"

namespace tvx {

extern template class Run<WinklerBeam>;

}  // namespace tvx
