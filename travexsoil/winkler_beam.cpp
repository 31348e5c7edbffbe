// The soil functions of the beam on a Winkler soil, its stiffness D and its
// fixed-end reactions, as closed forms and as power series; point and patch
// loads on it.
#include "winkler_beam.hpp"

#include <algorithm>
#include <cmath>

#include "elementary.hpp"
#include "textnum.hpp"
#include "winkler_results.hpp"

namespace tvx {
namespace {

// The circular and hyperbolic functions of ALPHA*LE and 2*ALPHA*LE and the
// coefficients B1..B6 built from them, evaluated as written.
struct SoilFunctions {
    double ALPHA, S1, C1, S2, C2, SH1, CH1, SH2, CH2, GG, B1, B2, B3, B4, B5, B6;
};

SoilFunctions soil_functions(const ETYPE& t, double LE)
{
    SoilFunctions f;
    f.ALPHA = WinklerBeam::alpha(t);
    const double x = f.ALPHA * LE;
    const double x2 = (2 * f.ALPHA) * LE;
    f.S1 = elementary::sin(x);
    f.C1 = elementary::cos(x);
    f.S2 = elementary::sin(x2);
    f.C2 = elementary::cos(x2);
    f.SH1 = elementary::sinh(x);
    f.CH1 = elementary::cosh(x);
    f.SH2 = elementary::sinh(x2);
    f.CH2 = elementary::cosh(x2);
    f.GG = (f.C2 + f.CH2) - 2;
    const double q = t.KF / f.GG;
    f.B1 = (f.SH2 + f.S2) * q;
    f.B2 = (f.SH2 - f.S2) * q;
    f.B3 = (f.CH2 - f.C2) * q;
    f.B4 = (f.SH1 * f.S1) * q;
    f.B5 = ((f.CH1 * f.S1) - (f.SH1 * f.C1)) * q;
    f.B6 = ((f.SH1 * f.C1) + (f.CH1 * f.S1)) * ((2 * t.KF) / f.GG);
    return f;
}

// A soil-dependent term as its value for the beam clear of the soil times
// 1 + c1*T + c2*T^2, T = (ALPHA*LE)^4: the Taylor expansion of its closed form
// in ALPHA*LE, whose first correction is the soil's consistent stiffness (on
// D[2][2], 13/35*KF*LE = 12*E*JF/LE^3 * 13/105*T). Below ALPHA*LE = 0.1 the
// first term left out is under 4e-18 of the value.
struct Series {
    double c1, c2;
};

double series(const Series& s, double T) { return 1 + (T * (s.c1 + (T * s.c2))); }

// D[2][2] = D[4][4] over 12*E*JF/LE^3
constexpr Series F22{13.0 / 105, -59.0 / 121275};
// -D[2][3] = D[4][5] over 6*E*JF/LE^2
constexpr Series F23{11.0 / 315, -223.0 / 1091475};
// -D[2][4] over 12*E*JF/LE^3
constexpr Series F24{-3.0 / 70, 1279.0 / 2910600};
// -D[2][5] = D[3][4] over 6*E*JF/LE^2
constexpr Series F25{-13.0 / 630, 1681.0 / 8731800};
// D[3][3] = D[5][5] over 4*E*JF/LE
constexpr Series F33{1.0 / 105, -71.0 / 1091475};
// D[3][5] over 2*E*JF/LE
constexpr Series F35{-1.0 / 70, 1097.0 / 8731800};
// T0 over PNE*LE/2
constexpr Series FT0{-1.0 / 180, 1.0 / 22680};
// SM0 over PNE*LE^2/12
constexpr Series FSM0{-1.0 / 140, 71.0 / 1247400};

double fourth_power(double x)
{
    const double x2 = x * x;
    return x2 * x2;
}

// Rows and columns 2 to 5 of D, upper triangle.
struct Bending {
    double D22, D23, D24, D25, D33, D34, D35, D44, D45, D55;
};

Bending bending_as_written(const ETYPE& t, double LE)
{
    const SoilFunctions f = soil_functions(t, LE);
    const double ALPHA = f.ALPHA;
    const double ALPHA2 = ALPHA * ALPHA;
    const double ALPHA3 = (ALPHA * ALPHA) * ALPHA;
    Bending b;
    b.D22 = f.B1 / ALPHA;
    b.D23 = (-f.B3) / (2 * ALPHA2);
    b.D24 = (-f.B6) / ALPHA;
    b.D25 = ((-2) * f.B4) / ALPHA2;
    b.D33 = f.B2 / (2 * ALPHA3);
    b.D34 = (2 * f.B4) / ALPHA2;
    b.D35 = f.B5 / ALPHA3;
    b.D44 = f.B1 / ALPHA;
    b.D45 = f.B3 / (2 * ALPHA2);
    b.D55 = f.B2 / (2 * ALPHA3);
    return b;
}

Bending bending_by_series(const ETYPE& t, double LE, double x)
{
    const double T = fourth_power(x);
    const double K12 = ((12 * t.E) * t.JF) / ((LE * LE) * LE);
    const double K6 = ((6 * t.E) * t.JF) / (LE * LE);
    const double K4 = ((4 * t.E) * t.JF) / LE;
    const double K2 = ((2 * t.E) * t.JF) / LE;
    const double force_rotation = K6 * series(F25, T);
    const double end_rotation = K6 * series(F23, T);
    Bending b;
    b.D22 = K12 * series(F22, T);
    b.D23 = -end_rotation;
    b.D24 = -(K12 * series(F24, T));
    b.D25 = -force_rotation;
    b.D33 = K4 * series(F33, T);
    b.D34 = force_rotation;
    b.D35 = K2 * series(F35, T);
    b.D44 = b.D22;
    b.D45 = end_rotation;
    b.D55 = b.D33;
    return b;
}

// The bending stiffness of a beam of length LE on the section's soil.
Bending bending(const ETYPE& t, double LE)
{
    const double x = WinklerBeam::alpha(t) * LE;
    return x < WinklerBeam::series_below ? bending_by_series(t, LE, x) : bending_as_written(t, LE);
}

}  // namespace

double WinklerBeam::alpha(const ETYPE& t) { return elementary::fourth_root(t.KF / ((4 * t.E) * t.JF)); }

WinklerBeam::FixedEnd WinklerBeam::fixed_end(const ETYPE& t, double LE, double PNE)
{
    const double x = alpha(t) * LE;
    if (x < series_below) {
        const double T = fourth_power(x);
        return {((PNE * LE) / 2) * series(FT0, T), ((PNE * (LE * LE)) / 12) * series(FSM0, T)};
    }
    const SoilFunctions f = soil_functions(t, LE);
    const double ALPHA = f.ALPHA;
    const double ALPHA2 = ALPHA * ALPHA;
    return {(PNE * (f.B1 - f.B6)) / (ALPHA * t.KF), (PNE * (f.B3 - (4 * f.B4))) / ((2 * ALPHA2) * t.KF)};
}

std::string WinklerBeam::check(const Model<m>& md, int N)
{
    const ELEM<m>& el = md.PA[N];
    const ETYPE& t = md.PT[el.KE];
    const std::string section = " (tipo sezione " + std::to_string(el.KE) + ")";
    if (t.KF < 0) return "coefficiente di Winkler KF negativo" + section;
    if (!((t.E * t.JF) > 0)) return "rigidezza flessionale E*JF non positiva" + section;
    const double ALPHA = alpha(t);
    const double x2 = (2 * ALPHA) * el.LE;
    if (!std::isfinite(elementary::sinh(x2)) || !std::isfinite(elementary::cosh(x2)))
        return "elemento troppo lungo per il suolo: funzioni iperboliche non finite (ALPHA*LE = " + fixed(ALPHA * el.LE, 0, 2) +
               ")";
    return {};
}

void WinklerBeam::ELEMENT(Model<m>& md, int N)
{
    const ELEM<m>& el = md.PA[N];
    const ETYPE& t = md.PT[el.KE];
    CHARELEM<m>& pc = md.PC;
    pc.WE = equation_map(md, el);
    const double LE = el.LE;
    const double CA = el.CA;
    const double SA = el.SA;
    pc.A[1] = {{0, -CA, -SA, 0, CA, SA}};
    pc.A[2] = {{1, 0, 0, 0, 0, 0}};
    pc.A[3] = {{0, SA, -CA, 0, 0, 0}};
    pc.A[4] = {{0, 0, 0, 1, 0, 0}};
    pc.A[5] = {{0, 0, 0, 0, SA, -CA}};
    const Bending b = bending(t, LE);
    pc.D[1] = {{(t.G * t.JT) / LE, 0, 0, 0, 0}};
    pc.D[2] = {{0, b.D22, b.D23, b.D24, b.D25}};
    pc.D[3] = {{0, pc.D[2][3], b.D33, b.D34, b.D35}};
    pc.D[4] = {{0, pc.D[2][4], pc.D[3][4], b.D44, b.D45}};
    pc.D[5] = {{0, pc.D[2][5], pc.D[3][5], pc.D[4][5], b.D55}};
}

// The end forces less those of both ends settling by PNE/KF without
// rotating, (PNE/KF)*(D[k][2] + D[k][4]): from D as written, or, where D
// comes from the series and for a beam clear of the soil, as the fixed-end
// reactions they equal.
WinklerBeam::GeneralForces WinklerBeam::general_forces(const Model<m>& md, int N)
{
    const ELEM<m>& el = md.PA[N];
    const ETYPE& t = md.PT[el.KE];
    const Arr1<double, m>& SE = el.SE;
    double settled2 = 0;  // row 2, and row 4 as well
    double settled3 = 0;
    double settled5 = 0;
    if (alpha(t) * el.LE < series_below) {
        const FixedEnd fe = fixed_end(t, el.LE, el.PNE);
        settled2 = fe.T0;
        settled3 = -fe.SM0;
        settled5 = fe.SM0;
    } else {
        // D[k][2] + D[k][4] of rows 2, 3 and 5, from the upper triangle.
        const Bending b = bending(t, el.LE);
        settled2 = (b.D22 + b.D24) * (el.PNE / t.KF);
        settled3 = (b.D23 + b.D34) * (el.PNE / t.KF);
        settled5 = (b.D25 + b.D45) * (el.PNE / t.KF);
    }
    return {
        settled2 + (-SE[2]),           SE[4] - settled2, settled3 + (-SE[3]), SE[5] - settled5, ((el.MTE * el.LE) / 2) + SE[1],
        SE[1] - ((el.MTE * el.LE) / 2)};
}

std::array<double, 6> WinklerBeam::span_loads(const Model<m>& md, int N) { return span_loads(md, N, md.PA[N].PNE, md.PA[N].MTE); }

std::array<double, 6> WinklerBeam::span_loads(const Model<m>& md, int N, double PNE, double MTE)
{
    const ELEM<m>& el = md.PA[N];
    const FixedEnd fe = fixed_end(md.PT[el.KE], el.LE, PNE);
    const double T0 = fe.T0;
    const double SM0 = fe.SM0;
    const double SMT0 = (MTE * el.LE) / 2;
    const double CA = el.CA;
    const double SA = el.SA;
    return {T0, (-SM0 * SA) + (SMT0 * CA), (SM0 * CA) + (SMT0 * SA), T0, (SM0 * SA) + (SMT0 * CA), (-SM0 * CA) + (SMT0 * SA)};
}

// Point and patch loads. The element held at both ends is cut at x into a
// piece [0, x] and a piece [x, LE] that carries a uniform q, with a force P on
// the node between them. The node's deflection and rotation solve its two
// equations of equilibrium with the pieces' exact stiffness and the exact
// fixed-end forces of q on the loaded piece; they give the reactions at the
// element's ends and, through each piece's exact shape, the state along the
// span. A point load is such a cut with q = 0; a patch over [s1, s2] is the
// cut at s1 less the cut at s2, q over [s1, LE] less q over [s2, LE], so that
// the node between two pieces is never held by a short stiff piece.
//
// A piece [0, x] shorter than short_piece*LE (x = 0 included) holds the node
// fixed and carries its loads to end i as a rigid arm: what that leaves out
// is below 1e-19 of the loads' effect (ALPHA*LE is at most 354), while the
// piece's own stiffness and shape would overflow. No double lies that close
// below LE but LE itself; the cut at x = LE carries nothing inside the span,
// P acts on node JE.
namespace {

constexpr double short_piece = 0x1p-64;

struct Cut {
    const ETYPE& t;
    double LE, x, P, q;
    bool short_left = false;
    Bending left{}, right{};
    WinklerBeam::FixedEnd fe{};
    double w = 0, phi = 0;  // of the node at x
};

Cut cut(const ETYPE& t, double LE, double x, double P, double q)
{
    Cut c{t, LE, x, P, q};
    c.short_left = x <= short_piece * LE;
    if (x == LE) return c;
    c.fe = WinklerBeam::fixed_end(t, LE - x, q);
    if (c.short_left) return c;
    c.left = bending(t, x);
    c.right = bending(t, LE - x);
    const double K11 = c.left.D44 + c.right.D22;
    const double K12 = c.left.D45 + c.right.D23;
    const double K22 = c.left.D55 + c.right.D33;
    const double f1 = P + c.fe.T0;
    const double f2 = -c.fe.SM0;
    const double det = (K11 * K22) - (K12 * K12);
    c.w = ((f1 * K22) - (f2 * K12)) / det;
    c.phi = ((K11 * f2) - (K12 * f1)) / det;
    return c;
}

// The nodal equivalents of the cut's loads, minus its reactions: z and the
// moment conjugate to the bending rotation at each end.
EndLoads cut_ends(const Cut& c)
{
    EndLoads e;
    if (c.x == c.LE) {
        e.zj = c.P;
    } else if (c.short_left) {
        e.zi = c.P + c.fe.T0;
        e.Bi = (-c.fe.SM0) - (c.x * e.zi);
        e.zj = c.fe.T0;
        e.Bj = c.fe.SM0;
    } else {
        e.zi = -((c.left.D24 * c.w) + (c.left.D25 * c.phi));
        e.Bi = -((c.left.D34 * c.w) + (c.left.D35 * c.phi));
        e.zj = c.fe.T0 - ((c.right.D24 * c.w) + (c.right.D34 * c.phi));
        e.Bj = c.fe.SM0 - ((c.right.D25 * c.w) + (c.right.D35 * c.phi));
    }
    return e;
}

// The state at s; at s = x that of the loaded piece, on the side of end j.
SpanState cut_state(const Cut& c, double s)
{
    if (c.x == c.LE) return {};
    if (c.short_left && s < c.x) {
        const EndLoads e = cut_ends(c);
        return {e.zi, e.Bi + (e.zi * s), 0, 0};
    }
    const double EJ = c.t.E * c.t.JF;
    const std::array<double, 4> d =
        s < c.x ? SoilShape(c.t, c.x, 0, 0, 0, c.w, c.phi).at(s) : SoilShape(c.t, c.LE - c.x, c.q, c.w, c.phi, 0, 0).at(s - c.x);
    return {-(EJ * d[3]), -(EJ * d[2]), 0, d[0]};
}

EndLoads minus(const EndLoads& a, const EndLoads& b) { return {a.zi - b.zi, a.Bi - b.Bi, 0, a.zj - b.zj, a.Bj - b.Bj, 0}; }

// A patch no wider than narrow_patch of the shorter of LE and 1/ALPHA is
// taken instead as the forces q*da over it, by the three-point Gauss rule:
// the cut at a is smooth in a, and what the rule leaves out is below 1e-15
// of the patch's effect, while the difference of the two cuts would lose
// the digits of LE/(s2 - s1).
constexpr double narrow_patch = 0.01;

bool narrow(const ETYPE& t, double LE, const PatchLoad& q)
{
    return (q.s2 - q.s1) * std::max(1 / LE, WinklerBeam::alpha(t)) <= narrow_patch;
}

// f(a, W) at the three Gauss points a of [a1, a2] with their shares W of q.
template <class F>
void gauss3(double q, double a1, double a2, F f)
{
    const double h = (a2 - a1) / 2;
    const double mid = (a1 + a2) / 2;
    const double r = h * std::sqrt(0.6);
    f(mid - r, (q * h) * (5.0 / 9));
    f(mid, (q * h) * (8.0 / 9));
    f(mid + r, (q * h) * (5.0 / 9));
}

void add(EndLoads& e, const EndLoads& x)
{
    e.zi = e.zi + x.zi;
    e.Bi = e.Bi + x.Bi;
    e.zj = e.zj + x.zj;
    e.Bj = e.Bj + x.Bj;
}

void add(SpanState& st, const SpanState& x)
{
    st.T = st.T + x.T;
    st.M = st.M + x.M;
    st.w = st.w + x.w;
}

}  // namespace

static_assert(SpanLoadKind<WinklerBeam>);

std::array<double, 6> WinklerBeam::point_load(const Model<m>& md, int N, const PointLoad& p)
{
    const ELEM<m>& el = md.PA[N];
    EndLoads e = cut_ends(cut(md.PT[el.KE], el.LE, p.s, p.Fz, 0));
    if (p.s == 0) {
        e.ti = p.Mt;
    } else if (p.s == el.LE) {
        e.tj = p.Mt;
    } else {
        const CoupleEnds c = couple_ends(el.LE, p);
        e.ti = c.ti;
        e.tj = c.tj;
    }
    return global_end_loads(el, e);
}

std::array<double, 6> WinklerBeam::patch_load(const Model<m>& md, int N, const PatchLoad& q)
{
    const ELEM<m>& el = md.PA[N];
    const ETYPE& t = md.PT[el.KE];
    if (!narrow(t, el.LE, q))
        return global_end_loads(el, minus(cut_ends(cut(t, el.LE, q.s1, 0, q.q)), cut_ends(cut(t, el.LE, q.s2, 0, q.q))));
    EndLoads e;
    gauss3(q.q, q.s1, q.s2, [&](double a, double W) { add(e, cut_ends(cut(t, el.LE, a, W, 0))); });
    return global_end_loads(el, e);
}

SpanState WinklerBeam::point_state(const Model<m>& md, int N, const PointLoad& p, double s)
{
    const ELEM<m>& el = md.PA[N];
    if (p.s == 0 || p.s == el.LE) return {};
    SpanState st = cut_state(cut(md.PT[el.KE], el.LE, p.s, p.Fz, 0), s);
    st.Mt = couple_torque(el.LE, p, s);
    return st;
}

SpanState WinklerBeam::patch_state(const Model<m>& md, int N, const PatchLoad& q, double s)
{
    const ELEM<m>& el = md.PA[N];
    const ETYPE& t = md.PT[el.KE];
    if (!narrow(t, el.LE, q)) {
        const SpanState a = cut_state(cut(t, el.LE, q.s1, 0, q.q), s);
        const SpanState b = cut_state(cut(t, el.LE, q.s2, 0, q.q), s);
        return {a.T - b.T, a.M - b.M, 0, a.w - b.w};
    }
    // The forces before s and those after it, each smooth in a.
    const double split = std::min(std::max(s, q.s1), q.s2);
    SpanState st;
    for (const auto& [a1, a2] : {std::pair{q.s1, split}, std::pair{split, q.s2}})
        if (a1 < a2) gauss3(q.q, a1, a2, [&](double a, double W) { add(st, cut_state(cut(t, el.LE, a, W, 0), s)); });
    return st;
}

double WinklerBeam::deflection(const Model<m>& md, int N, const Vec1<double>& U, double s)
{
    const ELEM<m>& el = md.PA[N];
    const Arr1<std::int32_t, 6> WE = equation_map(md, el);
    const double phii = (el.SA * U[WE[2]]) - (el.CA * U[WE[3]]);
    const double phij = (el.SA * U[WE[5]]) - (el.CA * U[WE[6]]);
    return SoilShape(md.PT[el.KE], el.LE, 0, U[WE[1]], phii, U[WE[4]], phij).w(s);
}

}  // namespace tvx
