// The outputs a run adds to its report, by the command line: NAME.cas.out
// for a load-case file, NAME.json and NAME.svg, the last two with the cases,
// combinations and envelopes when there are any.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cases_json.hpp"
#include "cases_report.hpp"
#include "cases_svg.hpp"
#include "influence_json.hpp"
#include "influence_report.hpp"
#include "influence_svg.hpp"
#include "results_json.hpp"
#include "results_svg.hpp"

namespace tvx {

struct OutputChoice {
    bool json = false;
    bool svg = false;
    std::string_view program;
    std::string_view version;
    int threads = 1;  // of the solve of the cases
};

// What further parts of the case file add to the outputs: lines of
// NAME.cas.out before its closing form feed, entries of NAME.json, views of
// NAME.svg.
struct OutputParts {
    std::function<void(Report&)> report;
    std::function<void(nlohmann::ordered_json&)> json;
    std::function<void(PlanDrawing&)> svg;
};

// False when the refinement of a case or of a vehicle's positions on a lane
// did not converge, or when NAME.cas.out holds results that are not finite;
// each is said on the console.
template <CaseKind K>
bool write_run_outputs(Model<K::m>& md, const CaseFile* cf, Console& con, FileSystem& fs, const OutputChoice& c,
                       const OutputParts& parts)
{
    bool converged = true;
    std::vector<std::string> non_finite;
    std::optional<CaseTables<K>> tables;
    TableParts<K> table_parts;
    table_parts.json = c.json;
    table_parts.svg = c.svg;
    if (cf) {
        tables.emplace(md, *cf, c.threads);
        for (const CaseState<K::m>& st : tables->cases)
            if (!st.converged) {
                con.line("Attenzione il loop non converge! caso " + st.name);
                converged = false;
            }
        // The positions of a vehicle on a lane lie together, under its name
        // and the lane's.
        const std::vector<CaseState<K::m>>& at = tables->positions;
        for (std::size_t first = 0, last = 0; first < at.size(); first = last) {
            std::size_t failed = 0;
            for (last = first; last < at.size() && at[last].name == at[first].name; ++last) failed += at[last].converged ? 0 : 1;
            if (failed > 0) {
                con.line("Attenzione il loop non converge! carico mobile " + at[first].name + ", " + std::to_string(failed) +
                         (failed == 1 ? " posizione" : " posizioni"));
                converged = false;
            }
        }
        non_finite = write_cases_report<K>(md, *tables, fs, parts.report, &table_parts);
        for (const std::string& what : non_finite) con.line("Attenzione: risultati non finiti, " + what);
    }
    if (c.json)
        write_results_json<K>(md, fs, c.program, c.version, [&](nlohmann::ordered_json& doc, JsonSplices& splices) {
            if (tables) add_cases_json<K>(doc, splices, *tables, table_parts.items);
            if (parts.json) parts.json(doc);
        });
    if (c.svg)
        write_results_svg<K>(md, fs, c.program, [&](PlanDrawing& d) {
            if (tables) add_envelope_views(d, tables->file, table_parts.views);
            if (parts.svg) parts.svg(d);
        });
    return converged && non_finite.empty();
}

// After the report, while the model holds the data file's results: solve
// the cases of cf (if any) and its influence surfaces (where the kind has
// them), and write every output chosen through fs. False when a solve did
// not converge or results are not finite (said on the console): the run's
// results are then untrusted.
template <CaseKind K>
bool write_run_outputs(Model<K::m>& md, const CaseFile* cf, Console& con, FileSystem& fs, const OutputChoice& c)
{
    if constexpr (InfluenceKind<K>) {
        if (cf && !cf->influences.empty()) {
            const InfluenceResults<K> r = influence_results<K>(md, *cf);
            bool converged = true;
            for (std::size_t q = 0; q < r.surfaces.size(); ++q)
                if (!r.surfaces[q].converged) {
                    con.line("Attenzione il loop non converge! superficie di influenza " + cf->influences[q].name);
                    converged = false;
                }
            std::vector<std::string> non_finite;
            OutputParts parts;
            parts.report = [&](Report& out) {
                out.line(cases_banner("SUPERFICI DI INFLUENZA"));
                out.line("");
                non_finite = write_influence_tables<K>(*cf, r, out);
            };
            parts.json = [&](nlohmann::ordered_json& doc) { doc["influence"] = influence_json<K>(md, *cf, r); };
            parts.svg = [&](PlanDrawing& d) { add_influence_views<K>(d, md, *cf, r); };
            const bool sound = write_run_outputs<K>(md, cf, con, fs, c, parts);
            for (const std::string& what : non_finite) con.line("Attenzione: risultati non finiti, " + what);
            return sound && converged && non_finite.empty();
        }
    }
    return write_run_outputs<K>(md, cf, con, fs, c, {});
}

}  // namespace tvx
