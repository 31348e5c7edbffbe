// travexsoil: linear elastic analysis of plane grillages on a Winkler soil.
#include "cli.hpp"
#include "winkler_results.hpp"

int main(int argc, char** argv) { return tvx::program_main<tvx::WinklerBeam>(argc, argv, "travexsoil", TVX_VERSION); }
