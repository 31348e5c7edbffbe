// What of the outputs of a run is compiled once per element kind, in the
// kind's library: declared with prefix extern where it is used (the kind's
// outputs header), defined with an empty prefix in the kind's run source.
#pragma once

#include "run_outputs.hpp"

#define TVX_RUN_OUTPUTS(prefix, K) \
    prefix template class CaseSolver<K>; \
    prefix template class CaseTables<K>; \
    prefix template bool write_run_outputs<K>(Model<K::m>& md, const CaseFile* cf, Console& con, FileSystem& fs, \
                                              const OutputChoice& c); \
    prefix template nlohmann::ordered_json results_json<K>(Model<K::m>& md, std::string_view program, \
                                                           std::string_view version); \
    prefix template void write_results_json<K>(Model<K::m>& md, FileSystem& fs, std::string_view program, \
                                               std::string_view version, \
                                               const std::function<void(nlohmann::ordered_json&, JsonSplices&)>& extend); \
    prefix template void write_results_svg<K>(Model<K::m>& md, FileSystem& fs, std::string_view program, \
                                              const std::function<void(PlanDrawing&)>& extend); \
    prefix template std::vector<std::string> write_cases_report<K>(Model<K::m>& md, CaseTables<K>& ct, FileSystem& fs, \
                                                                   const std::function<void(Report&)>& more, TableParts<K>* parts)
