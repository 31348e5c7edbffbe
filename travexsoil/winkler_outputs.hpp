// The outputs a run of a foundation grid adds to its report, compiled once
// in travexsoil_kind (winkler_run.cpp) for the program and the tests.
#pragma once

#include "run_outputs.hpp"
#include "winkler_results.hpp"

namespace tvx {

extern template class CaseSolver<WinklerBeam>;
extern template class CaseTables<WinklerBeam>;
extern template bool write_run_outputs<WinklerBeam>(Model<WinklerBeam::m>& md, const CaseFile* cf, Console& con, FileSystem& fs,
                                                    const OutputChoice& c);
extern template nlohmann::ordered_json results_json<WinklerBeam>(Model<WinklerBeam::m>& md, std::string_view program,
                                                                 std::string_view version);
extern template nlohmann::ordered_json soil_json<WinklerBeam>(Model<WinklerBeam::m>& md);
extern template void write_results_json<WinklerBeam>(Model<WinklerBeam::m>& md, FileSystem& fs, std::string_view program,
                                                     std::string_view version,
                                                     const std::function<void(nlohmann::ordered_json&)>& extend);
extern template void write_results_svg<WinklerBeam>(Model<WinklerBeam::m>& md, FileSystem& fs, std::string_view program,
                                                    const std::function<void(PlanDrawing&)>& extend);
extern template std::vector<std::string> write_cases_report<WinklerBeam>(Model<WinklerBeam::m>& md, CaseTables<WinklerBeam>& ct,
                                                                         FileSystem& fs, const std::function<void(Report&)>& more);

}  // namespace tvx
