// What the plane grillage beam adds to the results: its end forces with the
// report's meanings and its bending moment along the element.
#pragma once

#include "grillage_beam.hpp"
#include "results.hpp"

namespace tvx {

template <>
struct Results<GrillageBeam> {
    static constexpr bool has_soil = false;

    // Nodal solution T, Mi, Mj, Mt; general solution TI, TJ, Mti, Mtj and the
    // moments SM1..SM5 at s = 0, LE/4, LE/2, 3*LE/4, LE: the report's values.
    static ElementForces forces(Model<3>& md, int N);

    // M(s) = SM0 + TI*s - PNE*s^2/2.
    static Line moment(Model<3>& md, int N);

    // T(s) = TI - PNE*s and Mt(s) = Mti - MTE*s; TJ and Mtj at s = LE.
    static Line shear(Model<3>& md, int N);
    static Line torque(Model<3>& md, int N);
};

}  // namespace tvx
