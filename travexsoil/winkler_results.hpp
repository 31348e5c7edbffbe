// What the beam on a Winkler soil adds to the results: its end forces with
// the report's meanings, and the exact deflected shape between its end
// values, from which come the bending moment and the soil pressure along it.
#pragma once

#include <array>

#include "results.hpp"
#include "winkler_beam.hpp"

namespace tvx {

// The deflection w(s) of a beam on soil between its end values: the solution
// of E*JF*w'''' + KF*w = PNE with w(0) = wi, w'(0) = -phii, w(LE) = wj,
// w'(LE) = -phij (phi = -dw/ds, s from IE to JE), KF = 0 included.
//
// Up to ALPHA*LE = 1 it is written with the four solutions F1..F4 of the
// homogeneous equation that start from s^(k-1)/(k-1)! (power series in
// lambda*s^4, lambda = KF/(E*JF)) and the particular solution F5 with zero
// end values at s = 0, which stay accurate as KF tends to 0; beyond, with the
// solutions that decay from each end, exp(-ALPHA*s)*(cos, sin)(ALPHA*s) and
// the same from s = LE, plus the settlement PNE/KF, which stay accurate
// however long the element.
class SoilShape {
public:
    SoilShape(const ETYPE& t, double LE, double PNE, double wi, double phii, double wj, double phij);

    // w, w', w'', w''' at s.
    std::array<double, 4> at(double s) const;
    double w(double s) const { return at(s)[0]; }

    // The integrals of w and of s*w over the element, exact for the shape.
    double integral() const { return int0_; }
    double first_moment() const { return int1_; }

private:
    bool series_;
    double LE_;
    double lambda_;  // KF/(E*JF) = 4*ALPHA^4
    double beta_;    // ALPHA
    double settle_;  // PNE/KF, the particular solution beyond the series
    // Series: w = sum c[k]*F(k+1). Decaying: a = (a1, a2) from s = 0, (a3, a4) from s = LE.
    std::array<double, 5> c_{};
    double int0_ = 0;
    double int1_ = 0;
};

template <>
struct Results<WinklerBeam> {
    static constexpr bool has_soil = true;

    // Nodal solution Ti, Tj, Mi, Mj, Mt; general solution TI, TJ, MFI, MFJ,
    // MTI, MTJ: the report's values.
    static ElementForces forces(Model<5>& md, int N);

    // The shape of element N from its end values in U.
    static SoilShape shape(const Model<5>& md, int N);

    // M(s) = -E*JF*w''(s).
    static Line moment(Model<5>& md, int N);

    // T(s) = -E*JF*w'''(s) inside the element, TI and TJ at its ends;
    // Mt(s) = MTI - MTE*s, MTJ at s = LE.
    static Line shear(Model<5>& md, int N);
    static Line torque(Model<5>& md, int N);

    // w(s), the soil's compression -KF*w(s) and the resultant of the soil's
    // force -KF*w(s) on the element.
    static SoilLine soil(const Model<5>& md, int N);
};

}  // namespace tvx
