// The beam of the plane grillage: bending in its vertical plane with shear
// deformation, and uniform torsion. Three generalised deformations and forces:
//   1  twist per unit length (thetat_j - thetat_i)/LE   SE[1] = G*JT*(thetat_j - thetat_i), torque times LE
//   2  chord slope + phi_i                              SE[2] bending moment at end i
//   3  chord slope + phi_j                              SE[3] bending moment at end j
// with thetat = CA*thetax + SA*thetay the rotation about the axis from IE to
// JE and phi = SA*thetax - CA*thetay the rotation of the section in the
// element's vertical plane.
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

struct GrillageBeam {
    static constexpr int m = 3;
    static constexpr bool has_kf = false;
    static constexpr FailureStyle failure_style = FailureStyle::runtime_error;
    static constexpr std::string_view program = "TRAVEX";
    static constexpr std::string_view task_line = ">>> TASK      : Analisi elastica di graticci piani";
    static constexpr std::string_view geometry_header =
        "* DATI TIPO SEZIONE / geometria (Area, Mom.In.fles., Mom.In.tors., fatt.taglio)";
    static constexpr std::string_view moduli_header = "* DATI TIPO SEZIONE / moduli elastici (E, G)";

    // The shear parameter divides by G*XHI*AN. With no section value
    // negative, C >= 0 and the divisor (1 + C)*LE of BETA is never zero.
    static std::string check(const Model<m>& md, int N)
    {
        const ELEM<m>& el = md.PA[N];
        const ETYPE& t = md.PT[el.KE];
        if ((t.G * t.XHI) * t.AN == 0) return "rigidezza a taglio G*XHI*AN nulla (tipo sezione " + std::to_string(el.KE) + ")";
        return {};
    }

    static void ELEMENT(Model<m>& md, int N)
    {
        const ELEM<m>& el = md.PA[N];
        const ETYPE& t = md.PT[el.KE];
        CHARELEM<m>& pc = md.PC;
        pc.WE = equation_map(md, el);
        const double LE = el.LE;
        const double CA = el.CA;
        const double SA = el.SA;
        pc.A[1] = {{0, (-CA) / LE, (-SA) / LE, 0, CA / LE, SA / LE}};
        pc.A[2] = {{(-1) / LE, SA, -CA, 1 / LE, 0, 0}};
        pc.A[3] = {{(-1) / LE, 0, 0, 1 / LE, SA, -CA}};
        const double C = ((12 * t.E) * t.JF) / ((LE * LE) * ((t.G * t.XHI) * t.AN));
        const double BETA = (t.E * t.JF) / ((1 + C) * LE);
        pc.D[1] = {{(t.G * t.JT) * LE, 0, 0}};
        pc.D[2] = {{0, (4 + C) * BETA, (2 - C) * BETA}};
        pc.D[3] = {{0, pc.D[2][3], pc.D[2][2]}};
    }

    // Consistent nodal equivalents of the uniform load PNE and torque MTE,
    // the element's own or others in their place.
    static std::array<double, 6> span_loads(const Model<m>& md, int N) { return span_loads(md, N, md.PA[N].PNE, md.PA[N].MTE); }
    static std::array<double, 6> span_loads(const Model<m>& md, int N, double PNE, double MTE)
    {
        const ELEM<m>& el = md.PA[N];
        const double TIE = (el.LE / 2) * PNE;
        const double TJE = (el.LE / 2) * PNE;
        const double SM0 = ((el.LE * el.LE) * PNE) / 12;
        const double SMT0 = (MTE * el.LE) / 2;
        const double CA = el.CA;
        const double SA = el.SA;
        return {TIE, (-SM0 * SA) + (SMT0 * CA), (SM0 * CA) + (SMT0 * SA),
                TJE, (SM0 * SA) + (SMT0 * CA),  (-SM0 * CA) + (SMT0 * SA)};
    }

    // Point and patch loads (core/span_load.hpp), exact for the beam with
    // shear deformation: fixed-end nodal equivalents in the layout of
    // span_loads, the fixed-end state along the span, and the element's own
    // shape between the end displacements in U. The state's deflection w
    // divides by E*JF: a beam without bending stiffness (JF = 0) carries no
    // load along its span, and its w is not finite; its T, M and
    // equivalents are the limit C -> 0, and its own shape stays finite.
    static std::array<double, 6> point_load(const Model<m>& md, int N, const PointLoad& p);
    static std::array<double, 6> patch_load(const Model<m>& md, int N, const PatchLoad& q);
    static SpanState point_state(const Model<m>& md, int N, const PointLoad& p, double s);
    static SpanState patch_state(const Model<m>& md, int N, const PatchLoad& q, double s);
    static double deflection(const Model<m>& md, int N, const Vec1<double>& U, double s);

    // End forces of the element from SE alone (the nodal solution): shear T,
    // bending moments Mi at end i and Mj at end j, torque Mt.
    struct NodalForces {
        double T, Mi, Mj, Mt;
    };
    static NodalForces nodal_forces(const ELEM<m>& el)
    {
        const Arr1<double, m>& SE = el.SE;
        return {(SE[2] + SE[3]) / el.LE, -SE[2], SE[3], SE[1] / el.LE};
    }

    // The same with the span loads (the general solution): shears TI, TJ and
    // torques Mti, Mtj at the ends, bending moments SM[0..4] at s = 0, LE/4,
    // LE/2, 3*LE/4, LE. Along the element M(s) = SM0 + TI*s - PNE*s^2/2.
    struct GeneralForces {
        double TI, TJ, Mti, Mtj, SM0;
        std::array<double, 5> SM;
    };
    static GeneralForces general_forces(const ELEM<m>& el)
    {
        const Arr1<double, m>& SE = el.SE;
        const double LE = el.LE;
        const double PNE = el.PNE;
        const double TI = ((SE[2] + SE[3]) / LE) + ((LE / 2) * PNE);
        const double SM0 = (-SE[2]) - (((LE * LE) * PNE) / 12);
        return {TI,
                ((SE[2] + SE[3]) / LE) - ((LE / 2) * PNE),
                ((el.MTE * LE) / 2) + (SE[1] / LE),
                (SE[1] / LE) - ((el.MTE * LE) / 2),
                SM0,
                {SM0, (((TI * LE) / 4) + SM0) - (((LE * LE) * PNE) / 32), (((TI * LE) / 2) + SM0) - (((LE * LE) * PNE) / 8),
                 ((((TI * 3) * LE) / 4) + SM0) - (((LE * LE) * (PNE * 9)) / 32), ((TI * LE) + SM0) - (((LE * LE) * PNE) / 2)}};
    }

    // The forces at s of an element without span loads, from its SE: those
    // of the general solution, T = TI, M(s) = SM0 + TI*s, Mt = Mti.
    static SectionForces section_forces(const ELEM<m>& el, double s)
    {
        ELEM<m> bare = el;
        bare.PNE = 0;
        bare.MTE = 0;
        const GeneralForces g = general_forces(bare);
        return {g.TI, g.SM0 + g.TI * s, g.Mti};
    }

    // Nodal solution, general solution of shears and torques, bending moments
    // at five stations.
    static void report_forces(Model<m>& md, Report& out);
};

}  // namespace tvx
