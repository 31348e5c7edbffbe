// The beam of the grillage resting along its length on a Winkler soil: the
// exact solution of E*JF*w'''' + KF*w = 0 over the element for bending, and
// uniform torsion without any resistance from the soil. Five generalised
// deformations and forces:
//   1  twist thetat_j - thetat_i          SE[1] torsional moment Mt
//   2  w_i, z displacement of end i       SE[2] end force along z at end i
//   3  phi_i, bending rotation of end i   SE[3] bending end moment at end i
//   4  w_j                                SE[4] end force along z at end j
//   5  phi_j                              SE[5] bending end moment at end j
// with thetat = CA*thetax + SA*thetay the rotation about the axis from IE to
// JE and phi = SA*thetax - CA*thetay = -dw/ds the rotation of the section in
// the element's vertical plane. AN and XHI take no part: no shear deformation.
//
// KF = 0 is a beam clear of the soil, the limit of the formulas as KF tends to
// 0 (the Euler-Bernoulli beam). Below ALPHA*LE = series_below the closed forms
// cancel (GG is a difference of nearly equal numbers), so the soil-dependent
// terms come from their power series in (ALPHA*LE)^4 instead, which keep full
// precision and reach the KF = 0 limit continuously.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "failure.hpp"
#include "model.hpp"
#include "report.hpp"
#include "span_load.hpp"
#include "vec1.hpp"

namespace tvx {

struct WinklerBeam {
    static constexpr int m = 5;
    static constexpr bool has_kf = true;
    static constexpr FailureStyle failure_style = FailureStyle::unhandled_exception;
    static constexpr std::string_view program = "TRAVEXSOIL";
    static constexpr std::string_view task_line = ">>> TASK      : Analisi elastica di graticci piani su suolo alla Winkler";
    static constexpr std::string_view geometry_header =
        "* DATI TIPO SEZIONE / geometria (Area, Mom.Inerzia fles., Mom.Inerzia tors., fatt.taglio)";
    static constexpr std::string_view moduli_header = "* DATI TIPO SEZIONE / moduli elastici (E, G), coeff. Winkler Kf=k0*B";

    // From this ALPHA*LE up the soil functions are evaluated as written;
    // below it the power series are used.
    static constexpr double series_below = 0.1;

    // (KF / (4*E*JF))^(1/4), the inverse of the characteristic length of the
    // beam on its soil; 0 for a beam clear of the soil.
    static double alpha(const ETYPE& t);

    // The fixed-end reactions of the uniform load PNE on the element held at
    // both ends: T0 along z at each end, and the bending moment SM0 (-SM0
    // conjugate to phi_i, +SM0 to phi_j). They are also the forces of the
    // element when both its ends settle by PNE/KF without rotating.
    struct FixedEnd {
        double T0;
        double SM0;
    };
    static FixedEnd fixed_end(const ETYPE& t, double LE, double PNE);

    // A negative KF has no real fourth root, E*JF <= 0 gives no beam, and a
    // 2*ALPHA*LE beyond the overflow of sinh and cosh no soil functions.
    static std::string check(const Model<m>& md, int N);

    static void ELEMENT(Model<m>& md, int N);

    // Consistent nodal equivalents of the uniform load PNE and torque MTE,
    // the element's own or others in their place.
    static std::array<double, 6> span_loads(const Model<m>& md, int N);
    static std::array<double, 6> span_loads(const Model<m>& md, int N, double PNE, double MTE);

    // Point and patch loads (core/span_load.hpp), exact for the beam on its
    // soil: fixed-end nodal equivalents in the layout of span_loads, the
    // fixed-end state along the span, and the element's own shape between
    // the end displacements in U.
    static std::array<double, 6> point_load(const Model<m>& md, int N, const PointLoad& p);
    static std::array<double, 6> patch_load(const Model<m>& md, int N, const PatchLoad& q);
    static SpanState point_state(const Model<m>& md, int N, const PointLoad& p, double s);
    static SpanState patch_state(const Model<m>& md, int N, const PatchLoad& q, double s);
    static double deflection(const Model<m>& md, int N, const Vec1<double>& U, double s);

    // End forces of the element from SE alone (the nodal solution): shears
    // Ti, Tj, bending moments Mi, Mj at the ends, torque Mt.
    struct NodalForces {
        double Ti, Tj, Mi, Mj, Mt;
    };
    static NodalForces nodal_forces(const ELEM<m>& el)
    {
        const Arr1<double, m>& SE = el.SE;
        return {-SE[2], SE[4], -SE[3], SE[5], SE[1]};
    }

    // The same corrected for the span loads (the general solution): shears
    // TI, TJ, bending moments MFI, MFJ and torques MTI, MTJ at the ends.
    struct GeneralForces {
        double TI, TJ, MFI, MFJ, MTI, MTJ;
    };
    static GeneralForces general_forces(const Model<m>& md, int N);

    // Nodal solution, and the general solution with the span loads.
    static void report_forces(Model<m>& md, Report& out);
};

}  // namespace tvx
