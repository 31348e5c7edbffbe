#include "grillage_results.hpp"

namespace tvx {

ElementForces Results<GrillageBeam>::forces(Model<3>& md, int N)
{
    const ELEM<3>& el = md.PA[N];
    const Arr1<double, 3>& SE = el.SE;
    const double LE = el.LE;
    const double PNE = el.PNE;
    const double TI = ((SE[2] + SE[3]) / LE) + ((LE / 2) * PNE);
    const double SM0 = (-SE[2]) - (((LE * LE) * PNE) / 12);
    return {
        {{"T", (SE[2] + SE[3]) / LE}, {"Mi", -SE[2]}, {"Mj", SE[3]}, {"Mt", SE[1] / LE}},
        {{"TI", TI},
         {"TJ", ((SE[2] + SE[3]) / LE) - ((LE / 2) * PNE)},
         {"Mti", ((el.MTE * LE) / 2) + (SE[1] / LE)},
         {"Mtj", (SE[1] / LE) - ((el.MTE * LE) / 2)},
         {"SM1", SM0},
         {"SM2", (((TI * LE) / 4) + SM0) - (((LE * LE) * PNE) / 32)},
         {"SM3", (((TI * LE) / 2) + SM0) - (((LE * LE) * PNE) / 8)},
         {"SM4", ((((TI * 3) * LE) / 4) + SM0) - (((LE * LE) * (PNE * 9)) / 32)},
         {"SM5", ((TI * LE) + SM0) - (((LE * LE) * PNE) / 2)}},
    };
}

Line Results<GrillageBeam>::moment(Model<3>& md, int N)
{
    const ELEM<3>& el = md.PA[N];
    const Arr1<double, 3>& SE = el.SE;
    const double LE = el.LE;
    const double PNE = el.PNE;
    const double TI = ((SE[2] + SE[3]) / LE) + ((LE / 2) * PNE);
    const double SM0 = (-SE[2]) - (((LE * LE) * PNE) / 12);
    return [=](double s) { return (SM0 + TI * s) - (PNE * (s * s)) / 2; };
}

}  // namespace tvx
