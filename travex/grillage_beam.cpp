// Point and patch loads on the beam with shear deformation.
//
// Along the element held at both ends, s from end i, with GA = G*XHI*AN and
// EI = E*JF, the state of a span load follows from equilibrium and the
// beam's laws M = EI*dphi/ds and dw/ds = -phi + T/GA:
//   T(s) = T0 - Q0(s),   M(s) = M0 + T0*s - Q1(s),
//   w(s) = (T0*s - Q1(s))/GA - (M0*s^2/2 + T0*s^3/6 - Q3(s))/EI,
// where Q0(s) is the load on [0, s] and Qn its n-th integral. T0 and M0 are
// those that give phi(LE) = 0 and w(LE) = 0; for a force P at a, b = LE - a
// and C = 12*EI/(LE^2*GA):
//   T0 = P*b*(C*LE^2 + b*(3*a + b)) / ((1 + C)*LE^3),
//   M0 = -P*a*b*(b + C*LE/2) / ((1 + C)*LE^2).
// They are the nodal equivalents at end i (T0 along z, M0 conjugate to phi_i);
// those at end j are the same for the beam seen from j (a and b exchanged,
// the moment with its sign changed), so that each end keeps full precision.
// A patch is the integral of the forces q*da over it; T0 and M0 are cubic in
// a, so the two-point Gauss rule integrates them exactly.
#include "grillage_beam.hpp"

#include <algorithm>
#include <cmath>

namespace tvx {
namespace {

struct Beam {
    double LE, C, EI, GA;
};

Beam beam(const Model<3>& md, int N)
{
    const ELEM<3>& el = md.PA[N];
    const ETYPE& t = md.PT[el.KE];
    const double GA = (t.G * t.XHI) * t.AN;
    return {el.LE, ((12 * t.E) * t.JF) / ((el.LE * el.LE) * GA), t.E * t.JF, GA};
}

// T0 and M0 at the end from which a is measured, b = LE - a.
struct EndState {
    double T = 0;
    double M = 0;
};

EndState force_end(const Beam& B, double P, double a, double b)
{
    const double L = B.LE;
    const double den = (1 + B.C) * (L * L);
    return {((P * b) * ((B.C * (L * L)) + (b * ((3 * a) + b)))) / (den * L), -(((P * a) * b) * (b + ((B.C * L) / 2))) / den};
}

// The same for a patch whose midpoint lies at m from that end and mb from the
// other: two forces q*(s2 - s1)/2 at m -+ (s2 - s1)/(2*sqrt(3)).
EndState patch_end(const Beam& B, const PatchLoad& q, double m, double mb)
{
    const double c = q.s2 - q.s1;
    const double h = c / (2 * std::sqrt(3.0));
    const double W = (q.q * c) / 2;
    const EndState e1 = force_end(B, W, m - h, mb + h);
    const EndState e2 = force_end(B, W, m + h, mb - h);
    return {e1.T + e2.T, e1.M + e2.M};
}

// The load on [0, s] and its first and third integrals.
struct Running {
    double Q0 = 0;
    double Q1 = 0;
    double Q3 = 0;
};

Running force_running(double P, double a, double s)
{
    if (!(a <= s)) return {};
    const double x = s - a;
    return {P, P * x, ((P * x) * (x * x)) / 6};
}

// With v = s - s1 and u = s - s2 (each at least 0) and d = v - u the loaded
// length up to s, Qn = q*(v^(n+1) - u^(n+1))/(n+1)!, written as q*d times a
// sum of positive terms so that a narrow patch keeps its precision.
Running patch_running(const PatchLoad& q, double s)
{
    const double v = std::max(s - q.s1, 0.0);
    const double u = std::max(s - q.s2, 0.0);
    const double d = std::min(std::max(s, q.s1), q.s2) - q.s1;
    const double qd = q.q * d;
    return {qd, (qd * (v + u)) / 2, (qd * ((v + u) * ((v * v) + (u * u)))) / 24};
}

SpanState state(const Beam& B, const EndState& e, const Running& r, double s)
{
    SpanState st;
    st.T = e.T - r.Q0;
    st.M = (e.M + (e.T * s)) - r.Q1;
    const double bending = ((((e.M * s) * s) / 2) + ((((e.T * s) * s) * s) / 6)) - r.Q3;
    st.w = (((e.T * s) - r.Q1) / B.GA) - (bending / B.EI);
    return st;
}

bool at_end(const ELEM<3>& el, double s) { return s == 0 || s == el.LE; }

}  // namespace

static_assert(SpanLoadKind<GrillageBeam>);

std::array<double, 6> GrillageBeam::point_load(const Model<m>& md, int N, const PointLoad& p)
{
    const ELEM<m>& el = md.PA[N];
    EndLoads e;
    if (p.s == 0) {
        e.zi = p.Fz;
        e.ti = p.Mt;
    } else if (p.s == el.LE) {
        e.zj = p.Fz;
        e.tj = p.Mt;
    } else {
        const Beam B = beam(md, N);
        const double b = el.LE - p.s;
        const EndState i = force_end(B, p.Fz, p.s, b);
        const EndState j = force_end(B, p.Fz, b, p.s);
        const CoupleEnds c = couple_ends(el.LE, p);
        e = {i.T, i.M, c.ti, j.T, -j.M, c.tj};
    }
    return global_end_loads(el, e);
}

std::array<double, 6> GrillageBeam::patch_load(const Model<m>& md, int N, const PatchLoad& q)
{
    const ELEM<m>& el = md.PA[N];
    const Beam B = beam(md, N);
    const double mid = (q.s1 + q.s2) / 2;
    const EndState i = patch_end(B, q, mid, el.LE - mid);
    const EndState j = patch_end(B, q, el.LE - mid, mid);
    return global_end_loads(el, {i.T, i.M, 0, j.T, -j.M, 0});
}

SpanState GrillageBeam::point_state(const Model<m>& md, int N, const PointLoad& p, double s)
{
    const ELEM<m>& el = md.PA[N];
    if (at_end(el, p.s)) return {};
    const Beam B = beam(md, N);
    SpanState st = state(B, force_end(B, p.Fz, p.s, el.LE - p.s), force_running(p.Fz, p.s, s), s);
    st.Mt = couple_torque(el.LE, p, s);
    return st;
}

SpanState GrillageBeam::patch_state(const Model<m>& md, int N, const PatchLoad& q, double s)
{
    const ELEM<m>& el = md.PA[N];
    const Beam B = beam(md, N);
    const double mid = (q.s1 + q.s2) / 2;
    return state(B, patch_end(B, q, mid, el.LE - mid), patch_running(q, s), s);
}

// w(s) = w_i - phi_i*s - (M_i/EI)*s^2/2 - (T/EI)*s^3/6 + (T/GA)*s with the
// nodal solution's M_i = -SE[2] and T = (SE[2] + SE[3])/LE, each written
// through C alone so that the shape stays finite without bending stiffness.
double GrillageBeam::deflection(const Model<m>& md, int N, const Vec1<double>& U, double s)
{
    const ELEM<m>& el = md.PA[N];
    const Arr1<std::int32_t, 6> WE = equation_map(md, el);
    const double wi = U[WE[1]];
    const double phii = (el.SA * U[WE[2]]) - (el.CA * U[WE[3]]);
    const double wj = U[WE[4]];
    const double phij = (el.SA * U[WE[5]]) - (el.CA * U[WE[6]]);
    const double L = el.LE;
    const double C = beam(md, N).C;
    const double psi = (wj - wi) / L;
    const double e2 = psi + phii;
    const double e3 = psi + phij;
    const double k = 1 + C;
    const double MiEI = -(((4 + C) * e2) + ((2 - C) * e3)) / (k * L);
    const double TEI = (6 * (e2 + e3)) / (k * (L * L));
    const double TGA = (C * (e2 + e3)) / (2 * k);
    return (((wi - (phii * s)) - (((MiEI * s) * s) / 2)) - ((((TEI * s) * s) * s) / 6)) + (TGA * s);
}

}  // namespace tvx
