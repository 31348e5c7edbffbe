#include "elementary.hpp"

#include <cmath>
#include <limits>

namespace tvx::elementary {
namespace {

// A value held as the unevaluated sum hi + lo, |lo| at most half an ulp of hi.
// Every operation below uses only rounded additions and products (no fused
// multiply-add), which every IEEE double machine performs alike.
struct DD {
    double hi;
    double lo;
};

DD two_sum(double a, double b)
{
    const double s = a + b;
    const double bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

DD fast_two_sum(double a, double b)
{
    const double s = a + b;
    return {s, b - (s - a)};
}

// Exact product by Dekker's splitting (|a|, |b| below 2^995).
DD two_prod(double a, double b)
{
    constexpr double splitter = 134217729.0;  // 2^27 + 1
    const double p = a * b;
    const double ca = splitter * a;
    const double ah = ca - (ca - a);
    const double al = a - ah;
    const double cb = splitter * b;
    const double bh = cb - (cb - b);
    const double bl = b - bh;
    return {p, ((((ah * bh) - p) + (ah * bl)) + (al * bh)) + (al * bl)};
}

DD add(DD a, DD b)
{
    const DD s = two_sum(a.hi, b.hi);
    const DD t = two_sum(a.lo, b.lo);
    const DD u = fast_two_sum(s.hi, s.lo + t.hi);
    return fast_two_sum(u.hi, u.lo + t.lo);
}

DD neg(DD a) { return {-a.hi, -a.lo}; }

DD mul(DD a, DD b)
{
    const DD p = two_prod(a.hi, b.hi);
    return fast_two_sum(p.hi, p.lo + ((a.hi * b.lo) + (a.lo * b.hi)));
}

DD mul(DD a, double b)
{
    const DD p = two_prod(a.hi, b);
    return fast_two_sum(p.hi, p.lo + (a.lo * b));
}

DD div(DD a, DD b)
{
    const double q1 = a.hi / b.hi;
    const DD r = add(a, neg(mul(b, q1)));
    const double q2 = r.hi / b.hi;
    const DD r2 = add(r, neg(mul(b, q2)));
    const double q3 = r2.hi / b.hi;
    return add(fast_two_sum(q1, q2), DD{q3, 0});
}

DD sqrt(DD a)
{
    const double s = std::sqrt(a.hi);
    const DD r = add(a, neg(two_prod(s, s)));
    return fast_two_sum(s, r.hi / (2 * s));
}

double value(DD a) { return a.hi + a.lo; }

// 1/n! for n = 0..30, each as a pair: 1/n! = hi + lo.
struct Factorials {
    DD inv[31];
    constexpr Factorials() : inv{}
    {
        inv[0] = {1, 0};
        for (int n = 1; n <= 30; ++n) inv[n] = {0, 0};
    }
};

DD inverse_factorial(int n)
{
    static const auto table = [] {
        Factorials f;
        for (int k = 1; k <= 30; ++k) f.inv[k] = div(f.inv[k - 1], DD{static_cast<double>(k), 0});
        return f;
    }();
    return table.inv[n];
}

// The sum of x^n/n! for n = first, first + step, ... up to last, by Horner's
// rule in x^step; with alternating signs when alternate.
DD taylor(DD x, int first, int step, int last, bool alternate = false)
{
    DD xs = x;
    for (int k = 1; k < step; ++k) xs = mul(xs, x);
    if (alternate) xs = neg(xs);
    DD sum = inverse_factorial(last);
    for (int n = last - step; n >= first; n -= step) sum = add(mul(sum, xs), inverse_factorial(n));
    for (int k = 0; k < first; ++k) sum = mul(sum, x);
    return sum;
}

// ln 2 and pi/2 as sums of three doubles, each 53 bits.
constexpr double ln2[3] = {0x1.62e42fefa39efp-1, 0x1.abc9e3b39803fp-56, 0x1.7b57a079a1934p-111};
constexpr double pio2[3] = {0x1.921fb54442d18p+0, 0x1.1a62633145c07p-54, -0x1.f1976b7ed8fbcp-110};

// e^x = m * 2^k, |x| at most 746, with m in [0.7, 1.42].
struct Scaled {
    DD m;
    int k;
};

Scaled exp_scaled(double x)
{
    const double k = std::nearbyint(x * 0x1.71547652b82fep0);
    // r = x - k*ln2, |r| <= 0.35: x - p1.hi is exact (the two are within a
    // factor 2 of each other, or k is 0).
    const DD p1 = two_prod(k, ln2[0]);
    const DD p2 = two_prod(k, ln2[1]);
    DD r{x - p1.hi, 0};
    r = add(r, DD{-p1.lo, 0});
    r = add(r, neg(p2));
    r = add(r, DD{-(k * ln2[2]), 0});
    // e^r = (e^(r/32))^32, e^(r/32) from 14 terms of its series.
    const DD s{r.hi / 32, r.lo / 32};
    DD e = taylor(s, 0, 1, 14);
    for (int i = 0; i < 5; ++i) e = mul(e, e);
    return {e, static_cast<int>(k)};
}

DD scale(DD a, int k) { return {std::ldexp(a.hi, k), std::ldexp(a.lo, k)}; }

// sin and cos of |r| <= pi/4 (held as a pair), from their series.
DD sin_reduced(DD r) { return taylor(r, 1, 2, 29, true); }
DD cos_reduced(DD r) { return taylor(r, 0, 2, 28, true); }

// x - q*pi/2 for the nearest integer q; quadrant q mod 4.
DD reduce(double x, int& quadrant)
{
    if (std::fabs(x) >= 0x1p30) x = std::fmod(x, 0x1.921fb54442d18p+2);
    const double q = std::nearbyint(x * 0x1.45f306dc9c883p-1);
    const DD p1 = two_prod(q, pio2[0]);
    const DD p2 = two_prod(q, pio2[1]);
    DD r{x - p1.hi, 0};
    r = add(r, DD{-p1.lo, 0});
    r = add(r, neg(p2));
    r = add(r, DD{-(q * pio2[2]), 0});
    quadrant = static_cast<int>(std::fmod(q, 4.0));
    if (quadrant < 0) quadrant += 4;
    return r;
}

}  // namespace

double sin(double x)
{
    if (!std::isfinite(x)) return std::numeric_limits<double>::quiet_NaN();
    if (x == 0) return x;
    int quadrant = 0;
    const DD r = reduce(x, quadrant);
    switch (quadrant) {
    case 0: return value(sin_reduced(r));
    case 1: return value(cos_reduced(r));
    case 2: return -value(sin_reduced(r));
    default: return -value(cos_reduced(r));
    }
}

double cos(double x)
{
    if (!std::isfinite(x)) return std::numeric_limits<double>::quiet_NaN();
    int quadrant = 0;
    const DD r = reduce(x, quadrant);
    switch (quadrant) {
    case 0: return value(cos_reduced(r));
    case 1: return -value(sin_reduced(r));
    case 2: return -value(cos_reduced(r));
    default: return value(sin_reduced(r));
    }
}

double exp(double x)
{
    if (std::isnan(x)) return x;
    if (x > 710) return std::numeric_limits<double>::infinity();
    if (x < -746) return 0;
    const Scaled e = exp_scaled(x);
    return std::ldexp(value(e.m), e.k);
}

double sinh(double x)
{
    if (std::isnan(x)) return x;
    const double a = std::fabs(x);
    double s;
    if (a < 1) {
        if (a == 0) return x;
        s = value(taylor(DD{a, 0}, 1, 2, 29));
    } else if (a > 711) {
        s = std::numeric_limits<double>::infinity();
    } else if (a > 40) {
        // e^-a is below 2^-115 of e^a.
        const Scaled e = exp_scaled(a);
        s = std::ldexp(value(e.m), e.k - 1);
    } else {
        const Scaled e = exp_scaled(a);
        const DD ea = scale(e.m, e.k);
        const DD d = add(ea, neg(div(DD{1, 0}, ea)));
        s = value(DD{d.hi / 2, d.lo / 2});
    }
    return x < 0 ? -s : s;
}

double cosh(double x)
{
    if (std::isnan(x)) return x;
    const double a = std::fabs(x);
    if (a < 1) return value(taylor(DD{a, 0}, 0, 2, 30));
    if (a > 711) return std::numeric_limits<double>::infinity();
    const Scaled e = exp_scaled(a);
    if (a > 40) return std::ldexp(value(e.m), e.k - 1);
    const DD ea = scale(e.m, e.k);
    const DD d = add(ea, div(DD{1, 0}, ea));
    return value(DD{d.hi / 2, d.lo / 2});
}

double fourth_root(double x)
{
    if (std::isnan(x) || x < 0) return std::numeric_limits<double>::quiet_NaN();
    if (x == 0) return 0;
    if (std::isinf(x)) return x;
    // Scaled by a power of 2^4 into [1, 16), so that no step leaves the range.
    int e = 0;
    const double m = std::frexp(x, &e);
    const int q = (e - 1) >> 2;
    const double y = std::ldexp(m, e - 4 * q);
    return std::ldexp(value(sqrt(sqrt(DD{y, 0}))), q);
}

}  // namespace tvx::elementary
