// Text forms of numbers.
//
// A real is turned into a decimal digit string B and a decimal exponent E by
// repeated division and multiplication by 10 in doubles, rounding half away
// from zero after a tiny relative increase of the value. The digits are
// therefore those of this arithmetic, not the exact decimal expansion of the
// double: 0.15 at one decimal is 0.2, 1.15 is 1.1, 0.25 is 0.3.
#include "textnum.hpp"

#include <array>
#include <cmath>
#include <cstddef>
#include <limits>

namespace tvx {
namespace {

// Slightly above 2 to the power -52: the relative increase before rounding
// and the tolerance of the comparisons with 1 and 0.1.
constexpr double EPS = 2.2204460493000005e-16;

// The digit budget: at most 15 significant digits.
constexpr int MAXDIGITS = 15;

// A fixed form beyond this decimal exponent is written in the exponent form.
constexpr int MAXFIXEDEXP = 35;

// The terms x, x/10, x/100, ... above 1 - EPS of the largest double.
constexpr int MAXTERMS = std::numeric_limits<double>::max_exponent10 + 1;

// Room for the longest text before padding: a sign, 36 integer digits, the
// point and 15 decimals in the fixed form.
constexpr int MAXTEXT = 1 + (MAXFIXEDEXP + 1) + 1 + MAXDIGITS;

double frac(double x) { return x - std::trunc(x); }

// Half a unit of the P-th decimal place, 0.5 / 10^P, for P = 0 .. 15, each
// 10^P formed by P multiplications by 10 (exact this far) and divided as at
// run time: the same doubles, without the loop and the division per number.
constexpr std::array<double, MAXDIGITS + 1> half_units = [] {
    std::array<double, MAXDIGITS + 1> h{};
    for (int P = 0; P <= MAXDIGITS; ++P) {
        double p10 = 1;
        for (int i = 0; i < P; ++i) p10 = p10 * 10;
        h[static_cast<std::size_t>(P)] = 0.5 / p10;
    }
    return h;
}();

// The digit string B, digits held as values 0..9. b[0] is the spare leading
// digit: it stays 0 unless a carry runs through all digits into it.
class Digits {
public:
    // Append a digit; one above 9 is lowered by 10 with a carry to the left.
    void append(int digit)
    {
        if (digit > 9) {
            digit -= 10;
            add_one(n_ - 1);
        }
        b_[n_++] = static_cast<char>(digit);
    }

    void add_one_to_last() { add_one(n_ - 1); }

    // Remove the spare digit if it is still 0; true if a carry reached it.
    bool drop_spare()
    {
        if (b_[0] != 0) return true;
        ++first_;
        return false;
    }

    int size() const { return n_ - first_; }

    // The i-th digit as a character, counted from the first kept digit;
    // positions past the end read as '0'.
    char at(int i) const { return i < size() ? static_cast<char>('0' + b_[first_ + i]) : '0'; }

private:
    // Add one at position i: a 9 becomes 0 and the carry moves on left. The
    // spare digit takes the last carry.
    void add_one(int i)
    {
        while (i > 0 && b_[i] == 9) {
            b_[i] = 0;
            --i;
        }
        ++b_[i];
    }

    std::array<char, 1 + MAXDIGITS> b_{};
    int n_ = 1;
    int first_ = 0;
};

// Appends text to out right-aligned in w characters.
void put_field(std::string& out, int w, const char* text, int len)
{
    if (w > len) out.append(static_cast<std::size_t>(w - len), ' ');
    out.append(text, static_cast<std::size_t>(len));
}

// Writes the text of a finite v into text and returns its length. d < 0
// selects the exponent form.
int finite_text(double v, int w, int d, char* text)
{
    const double one = 1.0 - EPS;

    const bool neg = std::signbit(v);
    double x = std::fabs(v);

    int P = MAXDIGITS;
    if (d > MAXDIGITS) d = MAXDIGITS;
    const bool expo_form = d < 0;
    if (expo_form) {
        // The width raised to 9 only matters for the digit budget here: no text
        // of the exponent form is shorter than 9.
        int wp = w;
        if (0 <= wp && wp < 9) wp = 9;
        if (0 < wp && wp < 22) P = wp - 7;
    }

    Digits B;
    int E = 0;
    bool integer_digits = false;
    bool stopped_early = false;

    // Integer digits: the terms q1 = x, q(k+1) = qk / 10 above 1 - EPS, walked
    // from the leading digit qn; each digit is qk less ten times the integer
    // part of the term before.
    if (x > one) {
        std::array<double, MAXTERMS> q;
        int n = 0;
        for (double t = x; t > one; t = t / 10) q[n++] = t;
        E = n - 1;
        integer_digits = true;
        double r = 0;
        int k = n - 1;
        for (; k >= 0 && P > 0; --k) {
            B.append(static_cast<int>(std::trunc(q[k] - r)));
            P = P - 1;
            r = std::trunc(q[k]) * 10;
        }
        // Budget spent with integer places left: the next place rounds, and
        // no fraction digits follow.
        if (k >= 0) {
            if (std::trunc(q[k] - r) >= 5) B.add_one_to_last();
            stopped_early = true;
        }
    }

    if (x > one) x = frac(x);

    if (!expo_form && P > d) P = d;

    if (!stopped_early) {
        // A value below 1 is scaled up to [0.1, 1); in the fixed form each
        // leading zero of the fraction takes one place of the budget. The last
        // lowering of E belongs to the scaling as well, so that 0 keeps E = 0.
        if (!integer_digits && x != 0) {
            while (x < 0.1 - EPS) {
                x = x * 10;
                E = E - 1;
                if (!expo_form) P = P - 1;
            }
            E = E - 1;
        }

        // Fraction digits: add half a unit of the last place, then generate P
        // digits. A budget below 0 (a fraction too small for the decimals)
        // writes none.
        if (P >= 0) {
            const double h = half_units[static_cast<std::size_t>(P)];
            x = x * EPS + x;
            if (x >= h) x = x + h;
            if (std::trunc(x) == 1) {
                B.add_one_to_last();
                x = frac(x);
            }
            for (int i = 0; i < P; ++i) {
                // The digit written last took the whole part of x; a remainder of
                // exactly 1 (x was 0.1 before the shift) is spent too, so it yields
                // a 0 and not a 10 that would count that digit twice (1.095 at two
                // decimals is 1.10, never 1.20).
                if (x >= 1) {
                    x = frac(x) * 10;
                } else {
                    x = x * 10;
                }
                B.append(static_cast<int>(std::trunc(x)));
            }
        }
    }

    if (B.drop_spare()) E = E + 1;

    int len = 0;
    if (expo_form || E > MAXFIXEDEXP) {
        text[len++] = neg ? '-' : ' ';
        text[len++] = B.at(0);
        text[len++] = '.';
        for (int i = 1; i < B.size(); ++i) text[len++] = B.at(i);
        text[len++] = 'E';
        text[len++] = E < 0 ? '-' : '+';
        int e = E < 0 ? -E : E;
        char ed[4];
        int ne = 0;
        do {
            ed[ne++] = static_cast<char>('0' + e % 10);
            e /= 10;
        } while (e > 0);
        while (ne < 3) ed[ne++] = '0';
        while (ne > 0) text[len++] = ed[--ne];
        return len;
    }

    if (neg) text[len++] = '-';
    if (E >= 0) {
        // B padded with zeros, the point after its first E + 1 digits.
        for (int i = 0; i <= E; ++i) text[len++] = B.at(i);
        if (d > 0) {
            text[len++] = '.';
            for (int i = 0; i < d; ++i) text[len++] = B.at(E + 1 + i);
        }
    } else {
        // "0.", then |E| - 1 zeros, then B; d digits kept after the point.
        text[len++] = '0';
        if (d > 0) {
            text[len++] = '.';
            const int zeros = -E - 1;
            for (int i = 0; i < d; ++i) text[len++] = i < zeros ? '0' : B.at(i - zeros);
        }
    }
    return len;
}

}  // namespace

void append_int_field(std::string& out, std::int64_t v, int w)
{
    // The magnitude in unsigned arithmetic, so that the most negative value
    // has one too.
    std::uint64_t m = v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
    char rev[20];
    int nd = 0;
    do {
        rev[nd++] = static_cast<char>('0' + m % 10);
        m /= 10;
    } while (m > 0);
    char text[21];
    int len = 0;
    if (v < 0) text[len++] = '-';
    while (nd > 0) text[len++] = rev[--nd];
    put_field(out, w, text, len);
}

void append_real_text(std::string& out, double v, int w, int d)
{
    // Not-a-number and the infinities are padded to the width as given.
    if (std::isnan(v)) {
        put_field(out, w, "Nan", 3);
    } else if (std::isinf(v)) {
        put_field(out, w, v > 0 ? "+Inf" : "-Inf", 4);
    } else {
        char text[MAXTEXT];
        const int len = finite_text(v, w, d, text);
        put_field(out, w, text, len);
    }
}

std::string int_field(std::int64_t v, int w)
{
    std::string s;
    append_int_field(s, v, w);
    return s;
}

std::string real_text(double v, int w, int d)
{
    std::string s;
    append_real_text(s, v, w, d);
    return s;
}

}  // namespace tvx
