// travexsoil: linear elastic analysis of plane grillages on a Winkler soil.
#include "cli.hpp"
#include "winkler_outputs.hpp"
#include "winkler_run.hpp"

int main(int argc, char** argv) { return tvx::program_main<tvx::WinklerBeam>(argc, argv, "travexsoil", TVX_VERSION); }
