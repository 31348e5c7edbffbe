// The outputs a run adds to its report, by the command line: NAME.cas.out
// for a load-case file, NAME.json and NAME.svg, the last two with the cases,
// combinations and envelopes when there are any.
#pragma once

#include <optional>
#include <string_view>

#include "cases_json.hpp"
#include "cases_report.hpp"
#include "cases_svg.hpp"
#include "results_json.hpp"
#include "results_svg.hpp"

namespace tvx {

struct OutputChoice {
    bool json = false;
    bool svg = false;
    std::string_view program;
    std::string_view version;
};

// After the report, while the model holds the data file's results: solve
// the cases of cf (if any) and write every output chosen through fs.
template <CaseKind K>
void write_run_outputs(Model<K::m>& md, const CaseFile* cf, Console& con, FileSystem& fs, const OutputChoice& c)
{
    std::optional<CaseTables<K>> tables;
    if (cf) {
        tables.emplace(md, *cf);
        for (const CaseState<K::m>& st : tables->cases)
            if (!st.converged) con.line("Attenzione il loop non converge! caso " + st.name);
        write_cases_report<K>(md, *tables, fs);
    }
    if (c.json)
        write_results_json<K>(md, fs, c.program, c.version, [&](nlohmann::ordered_json& doc) {
            if (tables) add_cases_json<K>(doc, md, *tables);
        });
    if (c.svg)
        write_results_svg<K>(md, fs, c.program, [&](PlanDrawing& d) {
            if (tables) add_envelope_views<K>(d, md, *tables);
        });
}

}  // namespace tvx
