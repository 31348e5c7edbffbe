// travex: linear elastic analysis of plane grillages.
#include "cli.hpp"
#include "grillage_outputs.hpp"
#include "grillage_run.hpp"

int main(int argc, char** argv) { return tvx::program_main<tvx::GrillageBeam>(argc, argv, "travex", TVX_VERSION); }
