// The outputs a run of a grillage adds to its report, compiled once in
// travex_kind (grillage_run.cpp) for the program, the tests and the
// benchmarks.
#pragma once

#include "grillage_results.hpp"
#include "run_outputs.hpp"

namespace tvx {

extern template class CaseSolver<GrillageBeam>;
extern template class CaseTables<GrillageBeam>;
extern template bool write_run_outputs<GrillageBeam>(Model<GrillageBeam::m>& md, const CaseFile* cf, Console& con, FileSystem& fs,
                                                     const OutputChoice& c);
extern template nlohmann::ordered_json results_json<GrillageBeam>(Model<GrillageBeam::m>& md, std::string_view program,
                                                                  std::string_view version);
extern template void write_results_json<GrillageBeam>(Model<GrillageBeam::m>& md, FileSystem& fs, std::string_view program,
                                                      std::string_view version,
                                                      const std::function<void(nlohmann::ordered_json&)>& extend);
extern template void write_results_svg<GrillageBeam>(Model<GrillageBeam::m>& md, FileSystem& fs, std::string_view program,
                                                     const std::function<void(PlanDrawing&)>& extend);
extern template std::vector<std::string> write_cases_report<GrillageBeam>(Model<GrillageBeam::m>& md, CaseTables<GrillageBeam>& ct,
                                                                          FileSystem& fs, const std::function<void(Report&)>& more);

}  // namespace tvx
