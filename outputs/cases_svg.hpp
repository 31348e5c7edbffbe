// The envelopes in NAME.svg: per envelope two more views of the plan, the
// largest and the smallest bending moment along every element, with the
// extremes along the span labelled.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "case_tables.hpp"
#include "plan_svg.hpp"

namespace tvx {

// The two views of one envelope, element by element.
struct EnvelopeViews {
    PlanDiagram hi, lo;
};

// Element N's curves in the views of envelope et, from its rows prepared
// for et and its extremes along the span: the largest and the smallest
// moment at s = k*LE/16, the extremes along the span labelled.
template <int m>
void add_view_values(EnvelopeViews& v, const EnvelopeTables<m>& et, const Rows& rows, const ElementLayout& L, const Samples& samples,
                     double LE, const SpanBounds& sb)
{
    std::vector<double> top, bottom;
    for (std::size_t j = 0, k = 0; j < samples.s.size(); ++j) {
        if (samples.s[j] != LE * static_cast<double>(k) / ElementLayout::intervals) continue;
        const Bounds b = et.bounds(rows, L.sample(j), L.sample(j), L.sample(j) + 1);
        top.push_back(b.max.value);
        bottom.push_back(b.min.value);
        ++k;
    }
    v.hi.values.push_back(std::move(top));
    v.lo.values.push_back(std::move(bottom));
    v.hi.peaks.push_back({{sb.max.peak.s, sb.max.peak.value}});
    v.lo.peaks.push_back({{sb.min.peak.s, sb.min.peak.value}});
}

// The views of every envelope of cf, their curves formed with the tables
// (TableParts), added to the drawing under their titles.
inline void add_envelope_views(PlanDrawing& d, const CaseFile& cf, std::vector<EnvelopeViews>& views)
{
    for (std::size_t e = 0; e < views.size(); ++e) {
        const std::string name = utf8_text(cf.envelopes[e].name);
        views[e].hi.title = "Inviluppo " + name + ": momento flettente massimo";
        views[e].lo.title = "Inviluppo " + name + ": momento flettente minimo";
        d.views.push_back(std::move(views[e].hi));
        d.views.push_back(std::move(views[e].lo));
    }
}

}  // namespace tvx
