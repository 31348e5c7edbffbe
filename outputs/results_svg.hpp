// The drawing of a run's results, NAME.svg: the plan with the bending-moment
// diagram of the general solution, on a soil a view with the soil's
// compression, and a view of the nodes' deflection.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "failure.hpp"
#include "plan_svg.hpp"
#include "results.hpp"

namespace tvx {

// Intervals along each element at which a diagram is drawn.
inline constexpr int svg_intervals = 24;

template <ResultsKind K>
PlanDrawing results_drawing(Model<K::m>& md, std::string_view program)
{
    PlanDrawing d;
    d.heading = std::string(program) + " - " + utf8_text(md.TITOLOSTRUTTURA);
    for (std::int32_t n = 1; n <= md.nn(); ++n) {
        const NODE& nd = md.PN[n];
        d.nodes.push_back({nd.X, nd.Y, {nd.W[1] > md.NA, nd.W[2] > md.NA, nd.W[3] > md.NA}});
    }
    for (std::int32_t N = 1; N <= md.ne(); ++N) d.elements.push_back({md.PA[N].IE, md.PA[N].JE});
    auto view = [&](std::string title, auto line_of) {
        PlanDiagram v;
        v.title = std::move(title);
        for (std::int32_t N = 1; N <= md.ne(); ++N) {
            const double LE = md.PA[N].LE;
            const Line f = line_of(N);
            std::vector<double> vals;
            for (int k = 0; k <= svg_intervals; ++k) vals.push_back(f(LE * k / svg_intervals));
            v.values.push_back(std::move(vals));
            v.peaks.push_back(peaks(f, LE));
        }
        d.views.push_back(std::move(v));
    };
    view("Momento flettente M (soluzione generale)", [&](std::int32_t N) { return Results<K>::moment(md, N); });
    d.views.back().positive = "M > 0, tende le fibre del lato +z: a sinistra dell'asse i\u2192j";
    d.views.back().negative = "M < 0, tende le fibre del lato -z: a destra";
    if constexpr (Results<K>::has_soil) {
        view("Compressione del suolo -KF*w (forza per unit\u00e0 di lunghezza)",
             [&](std::int32_t N) { return Results<K>::soil(md, N).compression; });
        PlanDiagram& v = d.views.back();
        // An element clear of the soil has no diagram.
        for (std::int32_t N = 1; N <= md.ne(); ++N)
            if (!Results<K>::soil(md, N).on_soil) {
                v.values[static_cast<std::size_t>(N - 1)].clear();
                v.peaks[static_cast<std::size_t>(N - 1)].clear();
            }
        v.positive = "compressione: a sinistra dell'asse i\u2192j";
        v.negative = "trazione (il suolo trattiene la trave): a destra";
        v.outline_negative = true;
    }
    PlanNodeValues z{"Spostamento z dei nodi", {}};
    for (std::int32_t n = 1; n <= md.nn(); ++n) z.values.push_back(md.U[md.PN[n].W[1]]);
    d.node_views.push_back(std::move(z));
    return d;
}

// Write NAME.svg, with the views extend adds; a failure ends the run like
// one of the report.
template <ResultsKind K>
void write_results_svg(Model<K::m>& md, FileSystem& fs, std::string_view program,
                       const std::function<void(PlanDrawing&)>& extend = {})
{
    in_stage("OUTPUTSVG", [&] {
        PlanDrawing d = results_drawing<K>(md, program);
        if (extend) extend(d);
        write_whole_file(fs, md.FILENAME + ".svg", plan_svg(d));
    });
}

}  // namespace tvx
