// What NAME.json and NAME.svg take from the tables of the envelopes and the
// moving loads, formed place by place from the rows that NAME.cas.out's
// lines are formed from, in the same chunks on the same threads: every
// place's rows are formed once for the three files.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "case_tables.hpp"
#include "cases_json.hpp"
#include "cases_svg.hpp"

namespace tvx {

template <CaseKind K>
struct TableParts {
    bool json = false;  // the items of NAME.json, per table
    bool svg = false;   // the views of NAME.svg, per envelope
    std::vector<TableItems> items;     // [table]: the envelopes', then the moving loads'
    std::vector<EnvelopeViews> views;  // [envelope]

    // Room for the parts of `tables` tables, the first `envelopes` of them envelopes.
    void start(std::size_t tables, std::size_t envelopes)
    {
        items.resize(json ? tables : 0);
        views.resize(svg ? envelopes : 0);
    }
    // Empty parts of the same kind, for a chunk of places.
    TableParts chunk() const
    {
        TableParts c;
        c.json = json;
        c.svg = svg;
        c.start(items.size(), views.size());
        return c;
    }
    // The parts of chunks of places, in their order, after those formed so
    // far (moved there from the chunks).
    void append(std::vector<TableParts>& chunks)
    {
        for (std::size_t e = 0; e < items.size(); ++e)
            for (std::vector<std::string> TableItems::*list : {&TableItems::nodes, &TableItems::elements, &TableItems::reactions})
                for (TableParts& c : chunks)
                    for (std::string& piece : c.items[e].*list) (items[e].*list).push_back(std::move(piece));
        const auto move_views = [](PlanDiagram& to, PlanDiagram& from) {
            for (std::vector<double>& v : from.values) to.values.push_back(std::move(v));
            for (std::vector<Peak>& p : from.peaks) to.peaks.push_back(std::move(p));
        };
        for (TableParts& c : chunks)
            for (std::size_t e = 0; e < views.size(); ++e) {
                move_views(views[e].hi, c.views[e].hi);
                move_views(views[e].lo, c.views[e].lo);
            }
    }

    // Node n's parts of table e (t), from its extremes.
    template <class T>
    void node(std::size_t e, const T& t, const NodeBounds& b, std::int32_t n)
    {
        if (json) add_node_json(items[e], t, b, n);
    }
    // Element N (of length LE)'s parts of table e (t), from its rows
    // prepared for t, its samples and its extremes.
    template <class T, class R>
    void element(std::size_t e, const CaseTables<K>& ct, const T& t, const R& rows, std::int32_t N, double LE, const Samples& samples,
                 const ElementBounds& b)
    {
        if (json) add_element_json<K>(items[e], ct, t, b, N);
        if constexpr (std::is_same_v<T, EnvelopeTables<K::m>>)
            if (svg) add_view_values(views[e], t, rows, ct.layout, samples, LE, b.span);
    }
    // The parts of table e (t) for the supported node n, from its extremes.
    template <class T>
    void support(std::size_t e, const Model<K::m>& md, const T& t, const NodeBounds& b, std::int32_t n)
    {
        if (json) add_support_json(items[e], md, t, b, n);
    }
};

}  // namespace tvx
