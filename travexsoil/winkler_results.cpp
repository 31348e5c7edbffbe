/*
 * Turns the end displacements and end forces of an element into values along its span. The shape
 * of an element projects the nodal values in md.U onto its axis and builds a SoilShape, whose
 * constructor fixes the coefficients and both integrals once, so that later evaluations reuse
 * them. The moment, shear and soil lines are read from that shape, while the end forces and the
 * torque line come from WinklerBeam. md.U must hold the displacements before a shape is built.
 */
#include "winkler_results.hpp"

#include <cmath>
#include <utility>

#include "elementary.hpp"

namespace tvx {

namespace {

constexpr double series_up_to = 1;  // ALPHA*LE
constexpr int series_terms = 10;    // lambda*s^4 <= 4: the eleventh term is below 1e-30 of the first

// F1..F7 at s: F(k)(s) = sum over n of (-lambda)^n * s^(4n+k-1) / (4n+k-1)!,
// so that F(k)' = F(k-1) (F1' = -lambda*F4) and the integral of F(k) from 0
// is F(k+1).
std::array<double, 7> series_functions(double lambda, double s)
{
    // p[j] is s^j/j!, built by recurrence so that no factorial is formed. The highest index read
    // below is 4*9 + 6 = 42.
    std::array<double, 4 * series_terms + 7> p{};
    p[0] = 1;
    for (std::size_t j = 1; j < p.size(); ++j) p[j] = p[j - 1] * s / static_cast<double>(j);
    std::array<double, 7> F{};
    for (std::size_t k = 0; k < 7; ++k) {
        // Horner's scheme from the last term down. With lambda = 0 only n = 0 survives, so F1..F4
        // become 1, s, s^2/2 and s^3/6, the cubic of a beam clear of the soil.
        double sum = 0;
        for (int n = series_terms - 1; n >= 0; --n) sum = sum * (-lambda) + p[4 * static_cast<std::size_t>(n) + k];
        F[k] = sum;
    }
    return F;
}

// Coefficients of e^(-u)*(a*cos u + b*sin u), u = beta*s, for its derivative in s.
std::pair<double, double> decay_derivative(double beta, double a, double b) { return {beta * (b - a), -beta * (a + b)}; }
// ... for its integral in s.
std::pair<double, double> decay_integral(double beta, double a, double b)
{
    // Inverts decay_derivative: the result (A, B) solves beta*(B - A) = a and -beta*(A + B) = b.
    // It needs beta > 0.
    return {(-a - b) / (2 * beta), (a - b) / (2 * beta)};
}
// Coefficients of e^(-v)*(c*cos v + d*sin v), v = beta*(L - s), for its derivative and its integral in s.
std::pair<double, double> mirror_derivative(double beta, double c, double d) { return {-beta * (d - c), beta * (c + d)}; }
std::pair<double, double> mirror_integral(double beta, double c, double d)
{
    return {(c + d) / (2 * beta), (d - c) / (2 * beta)};
}

double decay_value(double u, double a, double b) { return elementary::exp(-u) * (a * elementary::cos(u) + b * elementary::sin(u)); }

// Solve the 4 x 4 system M x = r by elimination with partial pivoting.
std::array<double, 4> solve4(std::array<std::array<double, 5>, 4> M)
{
    // Column 4 holds the right-hand side r, so it is swapped and eliminated together with its row.
    for (int col = 0; col < 4; ++col) {
        int piv = col;
        for (int r = col + 1; r < 4; ++r)
            if (std::fabs(M[r][col]) > std::fabs(M[piv][col])) piv = r;
        std::swap(M[col], M[piv]);
        for (int r = col + 1; r < 4; ++r) {
            const double f = M[r][col] / M[col][col];
            for (int k = col; k < 5; ++k) M[r][k] = M[r][k] - f * M[col][k];
        }
    }
    std::array<double, 4> x{};
    for (int r = 3; r >= 0; --r) {
        double v = M[r][4];
        for (int k = r + 1; k < 4; ++k) v = v - M[r][k] * x[k];
        x[r] = v / M[r][r];
    }
    return x;
}

}  // namespace

SoilShape::SoilShape(const ETYPE& t, double LE, double PNE, double wi, double phii, double wj, double phij)
    : LE_(LE), lambda_(t.KF / (t.E * t.JF)), beta_(WinklerBeam::alpha(t)), settle_(0)
{
    // KF = 0 gives beta_ = 0 and takes this branch, so the divisions by KF and beta_ further down
    // are not reached.
    series_ = beta_ * LE < series_up_to;
    if (series_) {
        const std::array<double, 7> F = series_functions(lambda_, LE);
        const double c1 = wi;
        const double c2 = -phii;
        const double c5 = PNE / (t.E * t.JF);
        const double r1 = wj - (c1 * F[0] + c2 * F[1] + c5 * F[4]);
        const double r2 = -phij - (c2 * F[0] + (c5 - lambda_ * c1) * F[3]);
        // The conditions at s = 0 give c1 and c2 directly; those at LE leave c3*F3 + c4*F4 = r1
        // and c3*F2 + c4*F3 = r2, solved by Cramer's rule. For KF = 0, PNE = 0, LE = 2 and wj = 1
        // with the other end values 0, det = 4 - 8/3 = 4/3, c3 = 1.5 and c4 = -1.5, so w(2) = 3 -
        // 2 = 1.
        const double det = F[2] * F[2] - F[3] * F[1];
        c_ = {c1, c2, (r1 * F[2] - r2 * F[3]) / det, (r2 * F[2] - r1 * F[1]) / det, c5};
        double I1 = 0;
        double I2 = 0;
        for (std::size_t k = 0; k < 5; ++k) {
            I1 = I1 + c_[k] * F[k + 1];
            I2 = I2 + c_[k] * F[k + 2];
        }
        int0_ = I1;
        // Integration by parts: the integral of s*w is LE times the integral of w, less the second
        // repeated integral I2.
        int1_ = LE * I1 - I2;
        return;
    }
    settle_ = PNE / t.KF;
    const double X = beta_ * LE;
    // E scales what each end's solutions contribute at the other end. On a long element it tends
    // to 0 and the two ends decouple, with no growing exponential in the matrix.
    const double E = elementary::exp(-X);
    const double cX = elementary::cos(X);
    const double sX = elementary::sin(X);
    // Rows: w(0), w'(0)/ALPHA, w(LE), w'(LE)/ALPHA.
    const std::array<double, 4> a = solve4({{
        {1, 0, E * cX, E * sX, wi - settle_},
        {-1, 1, E * (cX + sX), E * (sX - cX), -phii / beta_},
        {E * cX, E * sX, 1, 0, wj - settle_},
        {-E * (cX + sX), E * (cX - sX), 1, -1, -phij / beta_},
    }});
    c_ = {a[0], a[1], a[2], a[3], 0};
    // The first antiderivatives give the integral of w; the second ones are subtracted in the
    // integration by parts for s*w.
    const auto [G1, G2] = decay_integral(beta_, a[0], a[1]);
    const auto [GG1, GG2] = decay_integral(beta_, G1, G2);
    const auto [H1, H2] = mirror_integral(beta_, a[2], a[3]);
    const auto [HH1, HH2] = mirror_integral(beta_, H1, H2);
    // Each part at s = 0 and s = LE, from its coefficients.
    auto g = [&](double p, double q, double s) { return decay_value(beta_ * s, p, q); };
    auto h = [&](double p, double q, double s) { return decay_value(beta_ * (LE - s), p, q); };
    int0_ = (g(G1, G2, LE) - g(G1, G2, 0)) + (h(H1, H2, LE) - h(H1, H2, 0)) + settle_ * LE;
    int1_ = (LE * g(G1, G2, LE) - g(GG1, GG2, LE) + g(GG1, GG2, 0)) + (LE * h(H1, H2, LE) - h(HH1, HH2, LE) + h(HH1, HH2, 0)) +
            settle_ * ((LE * LE) / 2);
}

std::array<double, 4> SoilShape::at(double s) const
{
    std::array<double, 4> out{};
    if (series_) {
        const std::array<double, 7> F = series_functions(lambda_, s);
        std::array<double, 5> c = c_;
        for (std::size_t d = 0; d < 4; ++d) {
            double v = 0;
            for (std::size_t k = 0; k < 5; ++k) v = v + c[k] * F[k];
            out[d] = v;
            // Differentiating shifts each coefficient down one function, and F1' = -lambda*F4
            // feeds c[0] back into the fourth place.
            c = {c[1], c[2], c[3], c[4] - lambda_ * c[0], 0};
        }
        return out;
    }
    double a = c_[0], b = c_[1], p = c_[2], q = c_[3];
    for (std::size_t d = 0; d < 4; ++d) {
        // The settlement is constant, so it enters w but none of its derivatives.
        out[d] = decay_value(beta_ * s, a, b) + decay_value(beta_ * (LE_ - s), p, q) + (d == 0 ? settle_ : 0);
        std::tie(a, b) = decay_derivative(beta_, a, b);
        std::tie(p, q) = mirror_derivative(beta_, p, q);
    }
    return out;
}

ElementForces Results<WinklerBeam>::forces(Model<5>& md, int N)
{
    const WinklerBeam::NodalForces n = WinklerBeam::nodal_forces(md.PA[N]);
    const WinklerBeam::GeneralForces g = WinklerBeam::general_forces(md, N);
    return {
        {{"Ti", n.Ti}, {"Tj", n.Tj}, {"Mi", n.Mi}, {"Mj", n.Mj}, {"Mt", n.Mt}},
        {{"TI", g.TI}, {"TJ", g.TJ}, {"MFI", g.MFI}, {"MFJ", g.MFJ}, {"MTI", g.MTI}, {"MTJ", g.MTJ}},
    };
}

SoilShape Results<WinklerBeam>::shape(const Model<5>& md, int N)
{
    const ELEM<5>& el = md.PA[N];
    const NODE& a = md.PN[el.IE];
    const NODE& b = md.PN[el.JE];
    auto u = [&](const NODE& n, int var) { return md.U[n.W[var]]; };
    // Projects the nodal rotations into the element's vertical plane; SoilShape negates them to
    // get the slopes.
    const double phii = el.SA * u(a, 2) - el.CA * u(a, 3);
    const double phij = el.SA * u(b, 2) - el.CA * u(b, 3);
    return SoilShape(md.PT[el.KE], el.LE, el.PNE, u(a, 1), phii, u(b, 1), phij);
}

Line Results<WinklerBeam>::moment(Model<5>& md, int N)
{
    const double EJ = md.PT[md.PA[N].KE].E * md.PT[md.PA[N].KE].JF;
    // The line captures EJ and the shape by value, so it does not refer back to md.
    return [EJ, w = shape(md, N)](double s) { return -EJ * w.at(s)[2]; };
}

Line Results<WinklerBeam>::shear(Model<5>& md, int N)
{
    const WinklerBeam::GeneralForces g = WinklerBeam::general_forces(md, N);
    const double EJ = md.PT[md.PA[N].KE].E * md.PT[md.PA[N].KE].JF;
    return [EJ, w = shape(md, N), TI = g.TI, TJ = g.TJ, LE = md.PA[N].LE](double s) {
        // The exact comparisons make the ends return the reported TI and TJ, not values recomputed
        // from w'''.
        return s == 0 ? TI : s == LE ? TJ : -(EJ * w.at(s)[3]);
    };
}

Line Results<WinklerBeam>::torque(Model<5>& md, int N)
{
    const WinklerBeam::GeneralForces g = WinklerBeam::general_forces(md, N);
    const ELEM<5>& el = md.PA[N];
    return [MTI = g.MTI, MTJ = g.MTJ, MTE = el.MTE, LE = el.LE](double s) { return s == LE ? MTJ : MTI - MTE * s; };
}

SoilLine Results<WinklerBeam>::soil(const Model<5>& md, int N)
{
    const ELEM<5>& el = md.PA[N];
    const NODE& a = md.PN[el.IE];
    const double KF = md.PT[el.KE].KF;
    const SoilShape w = shape(md, N);
    SoilLine line;
    line.on_soil = KF > 0;
    line.w = [w](double s) { return w.w(s); };
    line.compression = [KF, w](double s) { return -(KF * w.w(s)); };
    // The force -KF*w(s) at (X + CA*s, Y + SA*s) of IE.
    const double P0 = KF * w.integral();
    const double P1 = KF * w.first_moment();
    // The moments are taken about the origin, with the signs conjugate to thetax and thetay, for
    // which phi = -dw/ds. With IE at the origin, CA = 1, SA = 0 and w = 1 throughout, the result
    // is (-KF*LE, 0, -KF*LE^2/2).
    line.force = {-P0, a.Y * P0 + el.SA * P1, -(a.X * P0 + el.CA * P1)};
    return line;
}

}  // namespace tvx
