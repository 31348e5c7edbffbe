// The influence surfaces in NAME.cas.out: per entry of the case file the
// quantity, then for every vehicle on every lane the largest and the
// smallest value over its positions, with the reference point of the
// position that gives it and the vehicle, lane and distance along the lane.
#pragma once

#include <string>
#include <vector>

#include "cases.hpp"
#include "influence.hpp"
#include "report.hpp"
#include "textnum.hpp"

namespace tvx {

// What an entry asks for: "momento flettente dell'elemento 12 a s = 2.500",
// "reazione vincolare z del nodo 5", "z del nodo 7"; s as written, from the
// node written first on the element's line.
inline std::string influence_text(const Influence& f)
{
    static const char* const vars[] = {"z", "rotx", "roty"};
    const std::string node = " del nodo " + std::to_string(f.node);
    const std::string section = " dell'elemento " + std::to_string(f.element) + " a s = " + fixed(f.s, 0, 3);
    switch (f.quantity) {
    case InfluenceQuantity::z: return "z" + node;
    case InfluenceQuantity::rotx: return "rotx" + node;
    case InfluenceQuantity::roty: return "roty" + node;
    case InfluenceQuantity::reaction: return std::string("reazione vincolare ") + vars[f.variable - 1] + node;
    case InfluenceQuantity::moment: return "momento flettente" + section;
    case InfluenceQuantity::shear: return "taglio" + section;
    case InfluenceQuantity::torque: return "momento torcente" + section;
    }
    return {};
}

// "tandem, L1, 12.250", with " ritorno" after the lane when it is run from
// the end of its path: the way the moving-load tables name a position.
inline std::string worst_position_text(const CaseFile& cf, const WorstPositions& w, const WorstPosition& p)
{
    return cf.vehicles[w.vehicle].name + ", " + cf.lanes[w.lane].name + (p.back ? " ritorno, " : ", ") + fixed(p.along, 0, 3);
}

// Returns the surfaces whose lines hold numbers that are not finite:
// "superficie di influenza I".
template <InfluenceKind K>
std::vector<std::string> write_influence_tables(const CaseFile& cf, const InfluenceResults<K>& r, Report& out)
{
    std::vector<std::string> non_finite;
    for (std::size_t q = 0; q < cf.influences.size(); ++q) {
        const std::size_t before = out.non_finite();
        const Influence& f = cf.influences[q];
        out.line("* SUPERFICIE DI INFLUENZA / " + f.name);
        out.line("  grandezza: " + influence_text(f));
        if (!r.surfaces[q].converged) out.line("  Attenzione il loop non converge!");
        out.line("");
        out.line("* POSIZIONI PIU' SFAVOREVOLI / max e min, valore, x e y del punto di riferimento, veicolo, corsia e posizione");
        const int decimals = at_node(f.quantity) && f.quantity != InfluenceQuantity::reaction ? 5 : 3;
        for (const WorstPositions& w : r.worst[q])
            for (const WorstPosition* p : {&w.max, &w.min}) {
                out << (p == &w.max ? " max" : " min") << Fixed{p->value, 15, decimals} << Fixed{p->x, 12, 3} << Fixed{p->y, 12, 3}
                    << "   " << worst_position_text(cf, w, *p);
                out.end_line();
            }
        if (r.worst[q].empty()) out.line("  nessun veicolo o nessuna corsia");
        out.line("");
        if (out.non_finite() > before) non_finite.push_back("superficie di influenza " + f.name);
    }
    return non_finite;
}

}  // namespace tvx
