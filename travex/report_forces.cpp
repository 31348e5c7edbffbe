#include "grillage_beam.hpp"
#include "textnum.hpp"

namespace tvx {

void GrillageBeam::report_forces(Model<m>& md, Report& out)
{
    out.line("* SOLLECITAZIONI ASTE (soluzione nodale) / T, Mi, Mj, Mt");
    for (std::int32_t N = 1; N <= md.ne(); ++N) {
        const ELEM<m>& el = md.PA[N];
        const Arr1<double, m>& SE = el.SE;
        const double T = (SE[2] + SE[3]) / el.LE;
        const double Mi = -SE[2];
        const double Mj = SE[3];
        const double Mt = SE[1] / el.LE;
        out << int_field(N, 5) << fixed(T, 15, 3) << fixed(Mi, 15, 3) << fixed(Mj, 15, 3) << fixed(Mt, 15, 3);
        out.end_line();
    }
    out.line("");

    out.line("* SOLLECITAZIONI ASTE (soluzione generale) / Ti, Tj Mti, Mtj");
    for (std::int32_t N = 1; N <= md.ne(); ++N) {
        const ELEM<m>& el = md.PA[N];
        const Arr1<double, m>& SE = el.SE;
        const double LE = el.LE;
        const double TI = ((SE[2] + SE[3]) / LE) + ((LE / 2) * el.PNE);
        const double TJ = ((SE[2] + SE[3]) / LE) - ((LE / 2) * el.PNE);
        const double Mti = ((el.MTE * LE) / 2) + (SE[1] / LE);
        const double Mtj = (SE[1] / LE) - ((el.MTE * LE) / 2);
        out << " " << int_field(N, 3) << "   " << fixed(TI, 15, 3) << " " << fixed(TJ, 15, 3) << "   " << fixed(Mti, 10, 3) << " "
            << fixed(Mtj, 10, 3);
        out.end_line();
    }
    out.line("");

    out.line("* SOLLECITAZIONI ASTE (soluzione generale) / mom.flet.(s=0,Le/4,Le/2,3*Le/4,Le)");
    for (std::int32_t N = 1; N <= md.ne(); ++N) {
        const ELEM<m>& el = md.PA[N];
        const Arr1<double, m>& SE = el.SE;
        const double LE = el.LE;
        const double PNE = el.PNE;
        const double TI = ((SE[2] + SE[3]) / LE) + ((LE / 2) * PNE);
        const double SM0 = (-SE[2]) - (((LE * LE) * PNE) / 12);
        const double SM[5] = {
            SM0,
            (((TI * LE) / 4) + SM0) - (((LE * LE) * PNE) / 32),
            (((TI * LE) / 2) + SM0) - (((LE * LE) * PNE) / 8),
            ((((TI * 3) * LE) / 4) + SM0) - (((LE * LE) * (PNE * 9)) / 32),
            ((TI * LE) + SM0) - (((LE * LE) * PNE) / 2),
        };
        out << " " << int_field(N, 3);
        for (double v : SM) out << " " << fixed(v, 10, 3);
        out.end_line();
    }
    out.line("");
}

}  // namespace tvx
