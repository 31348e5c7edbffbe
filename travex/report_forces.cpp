#include "grillage_beam.hpp"

namespace tvx {

void GrillageBeam::report_forces(Model<m>& md, Report& out)
{
    out.line("* SOLLECITAZIONI ASTE (soluzione nodale) / T, Mi, Mj, Mt");
    for (std::int32_t N = 1; N <= md.ne(); ++N) {
        const NodalForces f = nodal_forces(md.PA[N]);
        out << Int{N, 5} << Fixed{f.T, 15, 3} << Fixed{f.Mi, 15, 3} << Fixed{f.Mj, 15, 3} << Fixed{f.Mt, 15, 3};
        out.end_line();
    }
    out.line("");

    out.line("* SOLLECITAZIONI ASTE (soluzione generale) / Ti, Tj Mti, Mtj");
    for (std::int32_t N = 1; N <= md.ne(); ++N) {
        const GeneralForces f = general_forces(md.PA[N]);
        out << " " << Int{N, 3} << "   " << Fixed{f.TI, 15, 3} << " " << Fixed{f.TJ, 15, 3} << "   " << Fixed{f.Mti, 10, 3} << " "
            << Fixed{f.Mtj, 10, 3};
        out.end_line();
    }
    out.line("");

    out.line("* SOLLECITAZIONI ASTE (soluzione generale) / mom.flet.(s=0,Le/4,Le/2,3*Le/4,Le)");
    for (std::int32_t N = 1; N <= md.ne(); ++N) {
        const GeneralForces f = general_forces(md.PA[N]);
        out << " " << Int{N, 3};
        for (double v : f.SM) out << " " << Fixed{v, 10, 3};
        out.end_line();
    }
    out.line("");
}

}  // namespace tvx
