/*
 * Turns the data of one grillage element into a list of named end forces and three functions of
 * the distance s along the element. Each method recomputes the forces of element N from md.PA[N],
 * and the returned lambdas copy the numbers they need.
 */
#include "grillage_results.hpp"

namespace tvx {

ElementForces Results<GrillageBeam>::forces(Model<3>& md, int N)
{
    const GrillageBeam::NodalForces n = GrillageBeam::nodal_forces(md.PA[N]);
    const GrillageBeam::GeneralForces g = GrillageBeam::general_forces(md.PA[N]);
    return {
        {{"T", n.T}, {"Mi", n.Mi}, {"Mj", n.Mj}, {"Mt", n.Mt}},
        {{"TI", g.TI},
         {"TJ", g.TJ},
         {"Mti", g.Mti},
         {"Mtj", g.Mtj},
         {"SM1", g.SM[0]},
         {"SM2", g.SM[1]},
         {"SM3", g.SM[2]},
         {"SM4", g.SM[3]},
         {"SM5", g.SM[4]}},
    };
}

Line Results<GrillageBeam>::moment(Model<3>& md, int N)
{
    const GrillageBeam::GeneralForces g = GrillageBeam::general_forces(md.PA[N]);
    const double PNE = md.PA[N].PNE;
    // With SM0 = 0, TI = 10 and PNE = 2, s = 5 gives 50 - 25 = 25.
    return [SM0 = g.SM0, TI = g.TI, PNE](double s) { return (SM0 + TI * s) - (PNE * (s * s)) / 2; };
}

Line Results<GrillageBeam>::shear(Model<3>& md, int N)
{
    const GrillageBeam::GeneralForces g = GrillageBeam::general_forces(md.PA[N]);
    const ELEM<3>& el = md.PA[N];
    // At exactly s = LE the end force itself is returned, so it equals the TJ that forces() lists.
    return [TI = g.TI, TJ = g.TJ, PNE = el.PNE, LE = el.LE](double s) { return s == LE ? TJ : TI - PNE * s; };
}

Line Results<GrillageBeam>::torque(Model<3>& md, int N)
{
    const GrillageBeam::GeneralForces g = GrillageBeam::general_forces(md.PA[N]);
    const ELEM<3>& el = md.PA[N];
    return [Mti = g.Mti, Mtj = g.Mtj, MTE = el.MTE, LE = el.LE](double s) { return s == LE ? Mtj : Mti - MTE * s; };
}

}  // namespace tvx
