// The envelopes in NAME.svg: per envelope two more views of the plan, the
// largest and the smallest bending moment along every element, with the
// extremes along the span labelled.
#pragma once

#include <string>

#include "case_tables.hpp"
#include "plan_svg.hpp"

namespace tvx {

template <CaseKind K>
void add_envelope_views(PlanDrawing& d, Model<K::m>& md, CaseTables<K>& ct)
{
    const ElementLayout& L = ct.layout;
    for (const Envelope& v : ct.file.envelopes) {
        const EnvelopeTables<K::m> et = ct.envelope_tables(v);
        PlanDiagram hi{"Inviluppo " + utf8_text(v.name) + ": momento flettente massimo", {}, {}};
        PlanDiagram lo{"Inviluppo " + utf8_text(v.name) + ": momento flettente minimo", {}, {}};
        Rows storage;
        for (std::int32_t N = 1; N <= md.ne(); ++N) {
            const auto er = ct.element_rows(N);
            const Rows& rows = et.prepare(er.rows, storage);
            const double LE = md.PA[N].LE;
            std::vector<double> top, bottom;
            for (std::size_t j = 0, k = 0; j < er.samples.s.size(); ++j) {
                if (er.samples.s[j] != LE * static_cast<double>(k) / ElementLayout::intervals) continue;
                const Bounds b = et.bounds(rows, L.sample(j), L.sample(j), L.sample(j) + 1);
                top.push_back(b.max.value);
                bottom.push_back(b.min.value);
                ++k;
            }
            const SpanBounds sb = et.span_bounds(rows, L, er.samples);
            hi.values.push_back(std::move(top));
            lo.values.push_back(std::move(bottom));
            hi.peaks.push_back({{sb.max.peak.s, sb.max.peak.value}});
            lo.peaks.push_back({{sb.min.peak.s, sb.min.peak.value}});
        }
        d.views.push_back(std::move(hi));
        d.views.push_back(std::move(lo));
    }
}

}  // namespace tvx
