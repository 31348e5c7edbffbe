#include "textnum.hpp"
#include "winkler_beam.hpp"

namespace tvx {

void WinklerBeam::report_forces(Model<m>& md, Report& out)
{
    out.line("* SOLLECITAZIONI ASTE (soluzione nodale) / Ti, Tj, Mi, Mj, Mt");
    for (std::int32_t N = 1; N <= md.ne(); ++N) {
        const Arr1<double, m>& SE = md.PA[N].SE;
        const double Ti = -SE[2];
        const double Tj = SE[4];
        const double Mi = -SE[3];
        const double Mj = SE[5];
        const double Mt = SE[1];
        out << int_field(N, 5) << fixed(Ti, 15, 3) << fixed(Tj, 15, 3) << fixed(Mi, 15, 3) << fixed(Mj, 15, 3)
            << fixed(Mt, 15, 3);
        out.end_line();
    }
    out.line("");

    // The end forces less those of both ends settling by PNE/KF without
    // rotating, (PNE/KF)*(D[k][2] + D[k][4]): from D as written, or, where D
    // comes from the series and for a beam clear of the soil, as the fixed-end
    // reactions they equal.
    out.line("* SOLLECITAZIONI ASTE (soluzione generale) / Ti, Tj, Mi, Mj, Mti, Mtj");
    for (std::int32_t N = 1; N <= md.ne(); ++N) {
        ELEMENT(md, N);
        const ELEM<m>& el = md.PA[N];
        const ETYPE& t = md.PT[el.KE];
        const Arr1<double, m>& SE = el.SE;
        const Mat1<double, m, m>& D = md.PC.D;
        double settled2 = 0;  // row 2, and row 4 as well
        double settled3 = 0;
        double settled5 = 0;
        if (alpha(t) * el.LE < series_below) {
            const FixedEnd fe = fixed_end(t, el.LE, el.PNE);
            settled2 = fe.T0;
            settled3 = -fe.SM0;
            settled5 = fe.SM0;
        } else {
            settled2 = (D[2][2] + D[2][4]) * (el.PNE / t.KF);
            settled3 = (D[3][2] + D[3][4]) * (el.PNE / t.KF);
            settled5 = (D[5][2] + D[5][4]) * (el.PNE / t.KF);
        }
        const double TI = settled2 + (-SE[2]);
        const double TJ = SE[4] - settled2;
        const double MFI = settled3 + (-SE[3]);
        const double MFJ = SE[5] - settled5;
        const double MTI = ((el.MTE * el.LE) / 2) + SE[1];
        const double MTJ = SE[1] - ((el.MTE * el.LE) / 2);
        out << " " << int_field(N, 3) << "   " << fixed(TI, 15, 3) << " " << fixed(TJ, 15, 3) << "   " << fixed(MFI, 10, 3)
            << " " << fixed(MFJ, 10, 3) << "   " << fixed(MTI, 10, 3) << " " << fixed(MTJ, 10, 3);
        out.end_line();
    }
    out.line("");
}

}  // namespace tvx
