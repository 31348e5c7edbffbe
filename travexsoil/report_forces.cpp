/*
 * Prints two tables of end forces, one record per element from 1 to md.ne(): first those of
 * nodal_forces, then those of general_forces, which also takes the loads along the element into
 * account.
 */
#include "winkler_beam.hpp"

namespace tvx {

void WinklerBeam::report_forces(Model<m>& md, Report& out)
{
    out.line("* SOLLECITAZIONI ASTE (soluzione nodale) / Ti, Tj, Mi, Mj, Mt");
    out.records(1, md.ne(), [&](Report& o, std::int32_t N) {
        const NodalForces f = nodal_forces(md.PA[N]);
        o << Int{N, 5} << Fixed{f.Ti, 15, 3} << Fixed{f.Tj, 15, 3} << Fixed{f.Mi, 15, 3} << Fixed{f.Mj, 15, 3}
          << Fixed{f.Mt, 15, 3};
        o.end_line();
    });
    out.line("");

    out.line("* SOLLECITAZIONI ASTE (soluzione generale) / Ti, Tj, Mi, Mj, Mti, Mtj");
    out.records(1, md.ne(), [&](Report& o, std::int32_t N) {
        // The torque has a value at each end because a distributed MTE makes them differ by
        // MTE*LE: with SE[1] = 5, MTE = 2 and LE = 3, MTI is 8 and MTJ is 2.
        const GeneralForces f = general_forces(md, N);
        o << " " << Int{N, 3} << "   " << Fixed{f.TI, 15, 3} << " " << Fixed{f.TJ, 15, 3} << "   " << Fixed{f.MFI, 10, 3} << " "
          << Fixed{f.MFJ, 10, 3} << "   " << Fixed{f.MTI, 10, 3} << " " << Fixed{f.MTJ, 10, 3};
        o.end_line();
    });
    out.line("");
}

}  // namespace tvx
