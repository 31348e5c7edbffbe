/*
 * Writes three tables of element forces, one record per element: the nodal solution, the end
 * forces of the general solution, and its bending moments. Each record recomputes its forces from
 * md.PA[N], so the tables share no state and a change to one leaves the others alone.
 */
#include "grillage_beam.hpp"

namespace tvx {

void GrillageBeam::report_forces(Model<m>& md, Report& out)
{
    out.line("* SOLLECITAZIONI ASTE (soluzione nodale) / T, Mi, Mj, Mt");
    out.records(1, md.ne(), [&](Report& o, std::int32_t N) {
        const NodalForces f = nodal_forces(md.PA[N]);
        o << Int{N, 5} << Fixed{f.T, 15, 3} << Fixed{f.Mi, 15, 3} << Fixed{f.Mj, 15, 3} << Fixed{f.Mt, 15, 3};
        o.end_line();
    });
    out.line("");

    out.line("* SOLLECITAZIONI ASTE (soluzione generale) / Ti, Tj Mti, Mtj");
    out.records(1, md.ne(), [&](Report& o, std::int32_t N) {
        const GeneralForces f = general_forces(md.PA[N]);
        o << " " << Int{N, 3} << "   " << Fixed{f.TI, 15, 3} << " " << Fixed{f.TJ, 15, 3} << "   " << Fixed{f.Mti, 10, 3} << " "
          << Fixed{f.Mtj, 10, 3};
        o.end_line();
    });
    out.line("");

    out.line("* SOLLECITAZIONI ASTE (soluzione generale) / mom.flet.(s=0,Le/4,Le/2,3*Le/4,Le)");
    out.records(1, md.ne(), [&](Report& o, std::int32_t N) {
        const GeneralForces f = general_forces(md.PA[N]);
        o << " " << Int{N, 3};
        // SM is stored in the order of the heading, s = 0 first, so the loop order is the column
        // order.
        for (double v : f.SM) o << " " << Fixed{v, 10, 3};
        o.end_line();
    });
    out.line("");
}

}  // namespace tvx
