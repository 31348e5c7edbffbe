// Text forms of numbers: exact strings for the integer field, the fixed
// form and the exponent form, plus sweeps that check the shape and the value
// of the texts over many magnitudes.
#include "textnum.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

namespace {

using tvx::append_int_field;
using tvx::append_real_text;
using tvx::expo;
using tvx::fixed;
using tvx::int_field;
using tvx::real_text;

constexpr double kMax = std::numeric_limits<double>::max();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kMinSub = std::numeric_limits<double>::denorm_min();

struct IntCase {
    std::int64_t v;
    int w;
    const char* want;
};

TEST(IntField, Table)
{
    const IntCase cases[] = {
        {7, 3, "  7"},
        {-12, 3, "-12"},
        {-123, 3, "-123"},  // longer than the field: written whole
        {0, 1, "0"},
        {0, 0, "0"},
        {42, -4, "42"},
        {1000000, 10, "   1000000"},
        {std::numeric_limits<std::int64_t>::max(), 0, "9223372036854775807"},
        {std::numeric_limits<std::int64_t>::min(), 21, " -9223372036854775808"},
    };
    for (const IntCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "v=" << c.v << " w=" << c.w);
        EXPECT_EQ(int_field(c.v, c.w), c.want);
    }
}

struct RealCase {
    double v;
    int w;
    int d;
    const char* want;
};

void expect_table(const RealCase* begin, const RealCase* end)
{
    for (const RealCase* c = begin; c != end; ++c) {
        SCOPED_TRACE(testing::Message() << "v=" << std::hexfloat << c->v << std::defaultfloat << " (" << c->v << ") w=" << c->w
                                        << " d=" << c->d);
        EXPECT_EQ(real_text(c->v, c->w, c->d), c->want);
    }
}

TEST(FixedForm, ListedCases)
{
    const RealCase cases[] = {
        {1.0, 10, 2, "      1.00"},
        {-1e-3, 10, 2, "     -0.00"},
        {-0.0, 10, 2, "     -0.00"},
        {9.96, 10, 1, "      10.0"},
        {2.5, 10, 0, "         3"},
        {0.5, 10, 0, "         1"},
        // 18 digits: 15 significant, rounded on the 16th, then zeros.
        {123456789012345678.0, 10, 2, "123456789012346000.00"},
        {1.0e36, 10, 2, " 1.00000000000000E+036"},
        {kNaN, 10, 2, "       Nan"},
    };
    expect_table(std::begin(cases), std::end(cases));
}

// Half away from zero on the stored double after its tiny relative
// increase: ties that the double holds just below still round up, values
// further below round down.
TEST(FixedForm, RoundingNearTies)
{
    const RealCase cases[] = {
        {0.15, 0, 1, "0.2"},  // stored 0.1499999999999999944...
        {1.15, 0, 1, "1.1"},  // stored 1.1499999999999999111...
        {0.25, 0, 1, "0.3"},
        {0.35, 0, 1, "0.4"},  // stored 0.3499999999999999777...
        {0.45, 0, 1, "0.5"},
        {2.675, 0, 2, "2.67"},  // stored 2.6749999999999998223...
        {1.005, 0, 2, "1.00"},  // stored 1.0049999999999998934...
        {0.05, 0, 1, "0.1"},
        {-2.5, 10, 0, "        -3"},
        {-0.5, 0, 0, "-1"},
        {0.4, 0, 0, "0"},
        // Two steps below 0.5 the increase lands exactly on the half.
        {0.4999999999999999, 0, 0, "1"},
        {0.4999999999999998, 0, 0, "0"},
    };
    expect_table(std::begin(cases), std::end(cases));
}

TEST(FixedForm, CarryIntoNewDigit)
{
    const RealCase cases[] = {
        {9.5, 0, 0, "10"},
        {0.96, 0, 1, "1.0"},
        {9.999, 0, 2, "10.00"},
        {99.995, 10, 2, "    100.00"},            // stored 99.99500000000000454...
        {999999.9995, 15, 3, "    1000000.000"},  // stored 999999.99950000003...
        {999999999999999.9, 0, 0, "1000000000000000"},
        {-999.9996, 0, 3, "-1000.000"},
        {0.0096, 0, 2, "0.01"},
        {0.999999999999999, 0, 14, "1.00000000000000"},
        // Just below 1, above 1 - eps: an integer digit 0, then the carry.
        {std::nextafter(1.0, 0.0), 0, 2, "1.00"},
        // At 1 - eps and below: a fraction whose rounding carries into 1.
        {std::nextafter(std::nextafter(1.0, 0.0), 0.0), 0, 15, "1.000000000000000"},
    };
    expect_table(std::begin(cases), std::end(cases));
}

// A fraction that lands on exactly 0.1 after the rounding term gives the
// digit 1, then exactly 1.0, which is multiplied by 10 whole: the digit 10
// is written as 0 and its carry raises the 1 before it.
// A remainder of exactly 1 after a digit is that digit's, not a carry.
TEST(FixedForm, RemainderOfExactlyOneAddsNoCarry)
{
    const RealCase cases[] = {
        {1.095, 0, 2, "1.10"},
        {1.09995, 0, 4, "1.1000"},
        {1.099999999999995, 0, 14, "1.10000000000000"},
        {1.0955, 0, 2, "1.10"},
    };
    expect_table(std::begin(cases), std::end(cases));
}

TEST(FixedForm, SignOfValuesRoundingToZero)
{
    const RealCase cases[] = {
        {-0.004, 10, 2, "     -0.00"}, {-0.4, 0, 0, "-0"},         {-0.0, 0, 0, "-0"}, {-1e-300, 0, 2, "-0.00"},
        {-kMinSub, 0, 3, "-0.000"},    {0.0, 10, 2, "      0.00"}, {0.0, 0, 0, "0"},
    };
    expect_table(std::begin(cases), std::end(cases));
}

TEST(FixedForm, SmallFractions)
{
    const RealCase cases[] = {
        {0.001, 0, 3, "0.001"},
        {0.0123, 0, 4, "0.0123"},
        {1.2345e-5, 0, 8, "0.00001234"},  // stored 1.2344999999999999...e-5
        {1e-5, 0, 2, "0.00"},
        {1e-7, 0, 15, "0.000000100000000"},
        {5e-16, 0, 15, "0.000000000000001"},
        {4e-16, 0, 15, "0.000000000000000"},
        {kMinSub, 0, 2, "0.00"},
        {kMinSub, 0, 15, "0.000000000000000"},
    };
    expect_table(std::begin(cases), std::end(cases));
}

TEST(FixedForm, LargeValues)
{
    const RealCase cases[] = {
        {1e15, 0, 2, "1000000000000000.00"},
        {1234567890123456789.0, 0, 2, "1234567890123460000.00"},
        {1e35, 0, 2, "100000000000000000000000000000000000.00"},
        // Rounding up to 1e36 switches to the exponent form.
        {9.99999999999999999e35, 10, 2, " 1.00000000000000E+036"},
        {-1.0e36, 0, 0, "-1.00000000000000E+036"},
        {kMax, 10, 2, " 1.79769313486232E+308"},
    };
    expect_table(std::begin(cases), std::end(cases));
}

TEST(FixedForm, DecimalsAndWidths)
{
    const RealCase cases[] = {
        {123.0, 0, 0, "123"},
        {0.1, 0, 20, "0.100000000000000"},  // at most 15 decimals
        {1.0 / 3.0, 0, 15, "0.333333333333333"},
        {2.0 / 3.0, 20, 15, "   0.666666666666667"},
        {123.456, 2, 2, "123.46"},  // narrower than the text
        {123.456, -5, 2, "123.46"},
        {-7.25, 8, 3, "  -7.250"},
    };
    expect_table(std::begin(cases), std::end(cases));
    EXPECT_EQ(fixed(1.5, 300, 1), std::string(297, ' ') + "1.5");
}

TEST(ExponentForm, ListedCases)
{
    const RealCase cases[] = {
        {1.23e-5, 10, -1, " 1.23E-005"}, {0.0, 10, -1, " 0.00E+000"}, {-2.5e-7, 10, -1, "-2.50E-007"},
        {9.6, 9, -1, " 9.6E+000"},       {9.96, 9, -1, " 1.00E+001"},  // the carry makes it one longer than w
        {125.0, 10, -1, " 1.25E+002"},
    };
    expect_table(std::begin(cases), std::end(cases));
}

TEST(ExponentForm, WidthSetsTheDigits)
{
    const RealCase cases[] = {
        {125.0, 5, -1, " 1.3E+002"},  // below 9 counts as 9: 2 digits
        {125.0, 0, -1, " 1.3E+002"},
        {125.0, 21, -1, " 1.2500000000000E+002"},
        {125.0, 22, -1, " 1.25000000000000E+002"},  // 15 digits from 22 on
        {125.0, 30, -1, "         1.25000000000000E+002"},
        {125.0, -1, -1, " 1.25000000000000E+002"},
        {3.14159265358979, 21, -1, " 3.1415926535898E+000"},
        {0.123456789012345678, 25, -1, "    1.23456789012346E-001"},
    };
    expect_table(std::begin(cases), std::end(cases));
}

TEST(ExponentForm, RoundingAndCarries)
{
    const RealCase cases[] = {
        {123456.0, 10, -1, " 1.23E+005"},
        {99999.0, 10, -1, " 1.000E+005"},  // the next integer place rounds up
        {99950.0, 10, -1, " 1.000E+005"},
        {9.999, 10, -1, " 1.000E+001"},
        {0.5, 10, -1, " 5.00E-001"},
        {-0.0, 10, -1, "-0.00E+000"},
        {1e100, 10, -1, " 1.00E+100"},
        {1e-5, 10, -1, " 1.00E-005"},
        // Within eps below 0.1: not scaled, so no carry and no extra digit.
        {std::nextafter(0.1, 0.0), 10, -1, " 1.00E-001"},
    };
    expect_table(std::begin(cases), std::end(cases));
}

TEST(ExponentForm, ExtremeDoubles)
{
    const RealCase cases[] = {
        {kMax, 10, -1, " 1.80E+308"},
        {-kMax, 22, -1, "-1.79769313486232E+308"},
        {std::numeric_limits<double>::min(), 10, -1, " 2.23E-308"},
        {kMinSub, 10, -1, " 4.94E-324"},
        {1e-310, 10, -1, " 1.000E-310"},  // stored just below 1e-310
    };
    expect_table(std::begin(cases), std::end(cases));
}

TEST(SpecialValues, PaddedToTheGivenWidth)
{
    const RealCase cases[] = {
        {kNaN, 10, 2, "       Nan"}, {-kNaN, 10, -1, "       Nan"}, {kNaN, 5, -1, "  Nan"},  // the width is not raised to 9 here
        {kInf, 10, 2, "      +Inf"}, {-kInf, 10, -1, "      -Inf"}, {-kInf, 2, 0, "-Inf"},
    };
    expect_table(std::begin(cases), std::end(cases));
}

TEST(Append, WritesAfterWhatIsThere)
{
    std::string line = "N=";
    append_int_field(line, 12, 4);
    append_real_text(line, 1.5, 8, 3);
    append_real_text(line, 125.0, 10, -1);
    EXPECT_EQ(line, "N=  12   1.500 1.25E+002");
}

// 1.25 times every power of ten of the normal range: the exponent and the
// three digits come out right everywhere.
TEST(ExponentForm, SweepOverExponents)
{
    for (int e = -307; e <= 308; ++e) {
        const std::string num = "1.25e" + std::to_string(e);
        const double v = std::strtod(num.c_str(), nullptr);
        const int a = e < 0 ? -e : e;
        std::string want =
            std::string(" 1.25E") + (e < 0 ? "-" : "+") + (a < 100 ? "0" : "") + (a < 10 ? "0" : "") + std::to_string(a);
        EXPECT_EQ(expo(v, 10), want) << num;
        std::string negative = want;
        negative[0] = '-';
        EXPECT_EQ(expo(-v, 10), negative) << num;
    }
}

// Random doubles from fixed bits: the exponent form is w long, or w + 1
// when the rounding carried into a new leading digit; both forms read back
// within half a unit of their last digit.
TEST(RealText, RandomValuesReadBack)
{
    std::mt19937_64 bits(20240917);
    for (int i = 0; i < 20000; ++i) {
        const std::uint64_t b = bits();
        const double mant = 1.0 + static_cast<double>(b >> 12) / 4503599627370496.0;  // [1, 2)
        const int e2 = static_cast<int>(b % 121) - 60;
        const double v = std::ldexp((b & 2048) ? -mant : mant, e2);
        SCOPED_TRACE(testing::Message() << std::hexfloat << v);

        const int w = 9 + static_cast<int>((b >> 3) % 13);
        const std::string et = expo(v, w);
        const int digits = w - 7;
        if (et.size() == static_cast<std::size_t>(w) + 1) {
            EXPECT_EQ(et.substr(1, 3), "1.0");
        } else {
            ASSERT_EQ(et.size(), static_cast<std::size_t>(w)) << et;
        }
        const double back = std::strtod(et.c_str(), nullptr);
        EXPECT_LE(std::fabs(back - v), std::fabs(v) * (0.5 * std::pow(10.0, 1 - digits) + 1e-15)) << et;

        const int d = static_cast<int>((b >> 7) % 7);
        const std::string ft = fixed(v, 0, d);
        const double fb = std::strtod(ft.c_str(), nullptr);
        EXPECT_LE(std::fabs(fb - v), 0.5 * std::pow(10.0, -d) * (1 + 1e-9) + std::fabs(v) * 1e-14) << ft;
    }
}

}  // namespace
