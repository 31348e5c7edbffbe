#include "grillage_run.hpp"

#include "grillage_outputs.hpp"

namespace tvx {

template class Run<GrillageBeam>;
template class CaseSolver<GrillageBeam>;
template class CaseTables<GrillageBeam>;
template bool write_run_outputs<GrillageBeam>(Model<GrillageBeam::m>& md, const CaseFile* cf, Console& con, FileSystem& fs,
                                              const OutputChoice& c);
template nlohmann::ordered_json results_json<GrillageBeam>(Model<GrillageBeam::m>& md, std::string_view program,
                                                           std::string_view version);
template void write_results_json<GrillageBeam>(Model<GrillageBeam::m>& md, FileSystem& fs, std::string_view program,
                                               std::string_view version,
                                               const std::function<void(nlohmann::ordered_json&)>& extend);
template void write_results_svg<GrillageBeam>(Model<GrillageBeam::m>& md, FileSystem& fs, std::string_view program,
                                              const std::function<void(PlanDrawing&)>& extend);
template std::vector<std::string> write_cases_report<GrillageBeam>(Model<GrillageBeam::m>& md, CaseTables<GrillageBeam>& ct,
                                                                   FileSystem& fs, const std::function<void(Report&)>& more);

}  // namespace tvx
