#include "winkler_run.hpp"

#include "winkler_outputs.hpp"

namespace tvx {

template class Run<WinklerBeam>;
template class CaseSolver<WinklerBeam>;
template class CaseTables<WinklerBeam>;
template bool write_run_outputs<WinklerBeam>(Model<WinklerBeam::m>& md, const CaseFile* cf, Console& con, FileSystem& fs,
                                             const OutputChoice& c);
template nlohmann::ordered_json results_json<WinklerBeam>(Model<WinklerBeam::m>& md, std::string_view program,
                                                          std::string_view version);
template nlohmann::ordered_json soil_json<WinklerBeam>(Model<WinklerBeam::m>& md);
template void write_results_json<WinklerBeam>(Model<WinklerBeam::m>& md, FileSystem& fs, std::string_view program,
                                              std::string_view version,
                                              const std::function<void(nlohmann::ordered_json&)>& extend);
template void write_results_svg<WinklerBeam>(Model<WinklerBeam::m>& md, FileSystem& fs, std::string_view program,
                                             const std::function<void(PlanDrawing&)>& extend);
template std::vector<std::string> write_cases_report<WinklerBeam>(Model<WinklerBeam::m>& md, CaseTables<WinklerBeam>& ct,
                                                                  FileSystem& fs, const std::function<void(Report&)>& more);

}  // namespace tvx
