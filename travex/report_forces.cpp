#include "grillage_beam.hpp"
#include "textnum.hpp"

namespace tvx {

void GrillageBeam::report_forces(Model<m>& md, Report& out)
{
    out.line("* SOLLECITAZIONI ASTE (soluzione nodale) / T, Mi, Mj, Mt");
    for (std::int32_t N = 1; N <= md.ne(); ++N) {
        const NodalForces f = nodal_forces(md.PA[N]);
        out << int_field(N, 5) << fixed(f.T, 15, 3) << fixed(f.Mi, 15, 3) << fixed(f.Mj, 15, 3) << fixed(f.Mt, 15, 3);
        out.end_line();
    }
    out.line("");

    out.line("* SOLLECITAZIONI ASTE (soluzione generale) / Ti, Tj Mti, Mtj");
    for (std::int32_t N = 1; N <= md.ne(); ++N) {
        const GeneralForces f = general_forces(md.PA[N]);
        out << " " << int_field(N, 3) << "   " << fixed(f.TI, 15, 3) << " " << fixed(f.TJ, 15, 3) << "   " << fixed(f.Mti, 10, 3)
            << " " << fixed(f.Mtj, 10, 3);
        out.end_line();
    }
    out.line("");

    out.line("* SOLLECITAZIONI ASTE (soluzione generale) / mom.flet.(s=0,Le/4,Le/2,3*Le/4,Le)");
    for (std::int32_t N = 1; N <= md.ne(); ++N) {
        const GeneralForces f = general_forces(md.PA[N]);
        out << " " << int_field(N, 3);
        for (double v : f.SM) out << " " << fixed(v, 10, 3);
        out.end_line();
    }
    out.line("");
}

}  // namespace tvx
