#include "winkler_beam.hpp"

namespace tvx {

// The end forces less those of both ends settling by PNE/KF without
// rotating, (PNE/KF)*(D[k][2] + D[k][4]): from D as written, or, where D
// comes from the series and for a beam clear of the soil, as the fixed-end
// reactions they equal.
WinklerBeam::GeneralForces WinklerBeam::general_forces(Model<m>& md, int N)
{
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
    return {
        settled2 + (-SE[2]),           SE[4] - settled2, settled3 + (-SE[3]), SE[5] - settled5, ((el.MTE * el.LE) / 2) + SE[1],
        SE[1] - ((el.MTE * el.LE) / 2)};
}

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
    // One thread: general_forces fills the model's PC.
    for (std::int32_t N = 1; N <= md.ne(); ++N) {
        const GeneralForces f = general_forces(md, N);
        out << " " << Int{N, 3} << "   " << Fixed{f.TI, 15, 3} << " " << Fixed{f.TJ, 15, 3} << "   " << Fixed{f.MFI, 10, 3} << " "
            << Fixed{f.MFJ, 10, 3} << "   " << Fixed{f.MTI, 10, 3} << " " << Fixed{f.MTJ, 10, 3};
        out.end_line();
    }
    out.line("");
}

}  // namespace tvx
