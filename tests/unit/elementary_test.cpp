// The elementary functions of the soil against quadruple precision
// (libquadmath's 113 bits): every result is the exact value rounded to the
// nearest double, over random arguments of the ranges a run meets and at
// the special values.
#include "elementary.hpp"

#include <gtest/gtest.h>

#include <quadmath.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

namespace tvx {
namespace {

namespace E = elementary;

// One interval of arguments for one function, paired with the quadruple-precision function it is
// checked against.
struct Range {
    const char* name;
    double (*f)(double);
    __float128 (*reference)(__float128);
    double from, to;
    // Draws the logarithm of x uniformly. A plain uniform draw from 1e-300 to 1e300 would put
    // about nine arguments in ten above 1e299 and leave small magnitudes untried.
    bool log_uniform = false;
};
// Found by GoogleTest through argument-dependent lookup, so a failure shows the name of the range
// rather than its bytes.
void PrintTo(const Range& r, std::ostream* os) { *os << r.name; }

// 0.25 is a power of two, so the exponent carries no rounding error of its own.
__float128 root4(__float128 x) { return powq(x, static_cast<__float128>(0.25)); }

class CorrectlyRounded : public ::testing::TestWithParam<Range> {};

TEST_P(CorrectlyRounded, OnRandomArguments)
{
    const Range& r = GetParam();
    // The fixed seed makes a failure repeatable: each range starts from the same generator state.
    std::mt19937_64 rng(20261230);
    std::uniform_real_distribution<double> u(r.log_uniform ? std::log(r.from) : r.from,
                                             r.log_uniform ? std::log(r.to) : r.to);
    int wrong = 0;
    for (int i = 0; i < 20000; ++i) {
        const double x = r.log_uniform ? std::exp(u(rng)) : u(rng);
        const double exact = static_cast<double>(r.reference(x));
        // Every mismatch is counted, a NaN result included, but only the first five are printed;
        // the count is raised only when the values differ.
        if (r.f(x) != exact && ++wrong <= 5) ADD_FAILURE() << r.name << "(" << std::hexfloat << x << ") = " << r.f(x) << ", not " << exact;
    }
    EXPECT_EQ(wrong, 0);
}

// The bounds sit close to the limits of double: exp stays normal down to about -708.4 and finite
// up to about 709.78, while sinh and cosh, being half of exp there, last to about 710.47. The
// names become part of the test names, so they must be unique.
INSTANTIATE_TEST_SUITE_P(
    Soil, CorrectlyRounded,
    ::testing::Values(Range{"SinSmall", E::sin, sinq, -2, 2}, Range{"SinUpTo1000", E::sin, sinq, 0, 1000},
                      Range{"SinUpTo1e8", E::sin, sinq, 0, 1e8}, Range{"CosSmall", E::cos, cosq, -2, 2},
                      Range{"CosUpTo1000", E::cos, cosq, 0, 1000}, Range{"ExpOfDecay", E::exp, expq, -360, 0},
                      Range{"ExpNormalResults", E::exp, expq, -708, 709.7}, Range{"SinhSeries", E::sinh, sinhq, -1, 1},
                      Range{"SinhUpTo40", E::sinh, sinhq, 1, 40}, Range{"SinhUpToOverflow", E::sinh, sinhq, 40, 710.4},
                      Range{"CoshSeries", E::cosh, coshq, -1, 1}, Range{"CoshUpTo40", E::cosh, coshq, 1, 40},
                      Range{"CoshUpToOverflow", E::cosh, coshq, 40, 710.4},
                      Range{"FourthRoot", E::fourth_root, root4, 1e-300, 1e300, true},
                      Range{"FourthRootSubnormal", E::fourth_root, root4, 1e-320, 2e-308, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Near the multiples of pi/2 the reduced argument loses most of its leading
// bits: the reduction keeps enough of them.
TEST(CorrectlyRounded, NearMultiplesOfHalfPi)
{
    for (int k = 1; k <= 2000; ++k) {
        const double x = static_cast<double>(k * acosq(0));
        // The double nearest to k pi/2 and its two neighbours. Sine is close to zero at even k and
        // cosine at odd k, so both are checked at each point.
        for (double y : {std::nextafter(x, 0.0), x, std::nextafter(x, 1e9)}) {
            EXPECT_EQ(E::sin(y), static_cast<double>(sinq(y))) << std::hexfloat << y;
            EXPECT_EQ(E::cos(y), static_cast<double>(cosq(y))) << std::hexfloat << y;
        }
    }
}

TEST(SpecialValues, AsTheCLibraryGivesThem)
{
    const double inf = std::numeric_limits<double>::infinity();
    // -0.0 == 0.0 holds, so only the sign bit can tell them apart.
    EXPECT_TRUE(std::signbit(E::sin(-0.0)));
    EXPECT_EQ(E::cos(0), 1);
    EXPECT_TRUE(std::isnan(E::sin(inf)));
    EXPECT_TRUE(std::isnan(E::cos(-inf)));
    EXPECT_EQ(E::exp(0), 1);
    EXPECT_EQ(E::exp(1), 0x1.5bf0a8b145769p+1);
    EXPECT_EQ(E::exp(710), inf);
    EXPECT_EQ(E::exp(-inf), 0);
    EXPECT_EQ(E::exp(inf), inf);
    EXPECT_TRUE(std::signbit(E::sinh(-0.0)));
    EXPECT_EQ(E::sinh(-3), -E::sinh(3));
    EXPECT_EQ(E::cosh(-3), E::cosh(3));
    EXPECT_EQ(E::sinh(711), inf);
    EXPECT_EQ(E::sinh(-711), -inf);
    EXPECT_EQ(E::cosh(711), inf);
    // exp(710.4) overflows, yet half of it is still finite.
    EXPECT_EQ(E::cosh(710.4), static_cast<double>(coshq(710.4)));
    EXPECT_EQ(E::fourth_root(16), 2);
    EXPECT_EQ(E::fourth_root(0), 0);
    EXPECT_FALSE(std::signbit(E::fourth_root(-0.0)));
    EXPECT_EQ(E::fourth_root(inf), inf);
    EXPECT_TRUE(std::isnan(E::fourth_root(-1)));
    for (double (*f)(double) : {E::sin, E::cos, E::exp, E::sinh, E::cosh, E::fourth_root})
        EXPECT_TRUE(std::isnan(f(std::numeric_limits<double>::quiet_NaN())));
}

}  // namespace
}  // namespace tvx
