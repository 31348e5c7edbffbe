/*
 * Finds the ends and turning points of a line, and makes text valid UTF-8. For the first, peaks
 * samples the line at equal steps, and a sample that stands out from its two neighbours gives
 * refine a bracket to narrow. The text conversion is independent of this and shares no state with
 * it.
 */
#include "results.hpp"

#include <cmath>

namespace tvx {

namespace {

// The extremum of f inside [a, b], a maximum when sign is 1 and a minimum
// when it is -1, by golden-section search.
Peak refine(const Line& f, double a, double b, double sign)
{
    const double r = (std::sqrt(5.0) - 1) / 2;
    double c = b - r * (b - a);
    double d = a + r * (b - a);
    double fc = sign * f(c);
    double fd = sign * f(d);
    // Ends once rounding makes the inner points meet, or after 200 steps.
    for (int k = 0; k < 200 && c < d; ++k) {
        if (fc >= fd) {
            b = d;
            // Since r * r = 1 - r, the old c falls where the new d belongs, so each step evaluates
            // f only once.
            d = c;
            fd = fc;
            c = b - r * (b - a);
            fc = sign * f(c);
        } else {
            a = c;
            c = d;
            fc = fd;
            d = a + r * (b - a);
            fd = sign * f(d);
        }
    }
    const double s = (a + b) / 2;
    return {s, f(s)};
}

}  // namespace

std::vector<Peak> peaks(const Line& f, double L, int n)
{
    std::vector<double> v(static_cast<std::size_t>(n) + 1);
    for (int k = 0; k <= n; ++k) v[static_cast<std::size_t>(k)] = f(L * k / n);
    std::vector<Peak> out{{0, v.front()}};
    for (int k = 1; k < n; ++k) {
        const double prev = v[static_cast<std::size_t>(k - 1)];
        const double here = v[static_cast<std::size_t>(k)];
        const double next = v[static_cast<std::size_t>(k + 1)];
        // One strict and one loose comparison take a flat top once, at its first sample: 1, 2, 2,
        // 1 marks only the first 2. A constant stretch marks nothing.
        const double sign = here > prev && here >= next ? 1 : here < prev && here <= next ? -1 : 0;
        if (sign != 0) out.push_back(refine(f, L * (k - 1) / n, L * (k + 1) / n, sign));
    }
    out.push_back({L, v.back()});
    return out;
}

std::string utf8_text(std::string_view text)
{
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out += (c < 0x20 && c != '\t') || c == 0x7f ? '?' : static_cast<char>(c);
            ++i;
            continue;
        }
        // Length of a well-formed UTF-8 sequence starting here, 0 if none.
        std::size_t len = c >= 0xc2 && c <= 0xdf ? 2 : c >= 0xe0 && c <= 0xef ? 3 : c >= 0xf0 && c <= 0xf4 ? 4 : 0;
        if (len && i + len <= text.size()) {
            for (std::size_t k = 1; k < len; ++k)
                if ((static_cast<unsigned char>(text[i + k]) & 0xc0) != 0x80) len = 0;
            // The second byte rules out overlong forms, surrogates (0xed) and values above
            // U+10FFFF (0xf4).
            if (len >= 3) {
                const auto c1 = static_cast<unsigned char>(text[i + 1]);
                if ((c == 0xe0 && c1 < 0xa0) || (c == 0xed && c1 > 0x9f) || (c == 0xf0 && c1 < 0x90) || (c == 0xf4 && c1 > 0x8f))
                    len = 0;
            }
        } else {
            len = 0;
        }
        // U+FFFE and U+FFFF are not characters of XML 1.0.
        const bool xml_char = !(len == 3 && c == 0xef && static_cast<unsigned char>(text[i + 1]) == 0xbf &&
                                static_cast<unsigned char>(text[i + 2]) >= 0xbe);
        if (len && !xml_char) {
            out += '?';
            i += len;
        } else if (len) {
            out.append(text.substr(i, len));
            i += len;
        } else {
            // A Latin-1 byte becomes two: 0xe9 gives 0xc3 0xa9. Only one input byte is consumed,
            // so the next is judged afresh.
            out += static_cast<char>(0xc0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3f));
            ++i;
        }
    }
    return out;
}

}  // namespace tvx
