// The influence surfaces in NAME.svg: per entry of the case file one more
// view of the plan, the surface's value (the quantity for Fz = -1) as the
// colour of the nodes and along every element, with the wheels of every
// vehicle's worst positions on every lane marked.
#pragma once

#include <string>

#include "influence.hpp"
#include "influence_report.hpp"
#include "plan_svg.hpp"
#include "results_svg.hpp"

namespace tvx {

template <InfluenceKind K>
void add_influence_views(PlanDrawing& d, const Model<K::m>& md, const CaseFile& cf, const InfluenceResults<K>& r)
{
    for (std::size_t q = 0; q < cf.influences.size(); ++q) {
        const Influence& f = cf.influences[q];
        const InfluenceSurface<K>& s = r.surfaces[q];
        PlanNodeValues v;
        v.title = "Superficie di influenza " + f.name + ": " + influence_text(f) + " per Fz = -1";
        for (std::int32_t n = 1; n <= md.nn(); ++n) v.values.push_back(s.at_node(md, n));
        for (std::int32_t N = 1; N <= md.ne(); ++N) {
            std::vector<double> a;
            for (int k = 0; k <= svg_intervals; ++k) a.push_back(s.on_element(md, N, md.PA[N].LE * k / svg_intervals));
            v.along.push_back(std::move(a));
        }
        for (const WorstPositions& w : r.worst[q]) {
            const Vehicle& vh = cf.vehicles[w.vehicle];
            const Lane& l = cf.lanes[w.lane];
            for (const WorstPosition* p : {&w.max, &w.min}) {
                const LanePosition at = lane_run(l, md, p->back)[p->index];
                const std::string label = (p == &w.max ? "max " : "min ") + vh.name + " " + l.name;
                for (const Wheel& wheel : vh.wheels) {
                    const PlanPoint wp = wheel_point(wheel, at, p->back);
                    v.marks.push_back({wp.x, wp.y, p == &w.min, label});
                }
            }
        }
        v.open_mark = "ruote nella posizione del massimo";
        v.filled_mark = "ruote nella posizione del minimo";
        d.node_views.push_back(std::move(v));
    }
}

}  // namespace tvx
