#include "reader.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include "failure.hpp"

namespace tvx {

namespace {

constexpr std::size_t chunk_size = 64 * 1024;
constexpr int ctrl_z = 26;
constexpr int separator_max = 32;  // bytes of this code or less separate tokens

bool is_digit(char c) { return c >= '0' && c <= '9'; }

int digit_value(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Optional sign, then decimal digits, or digits of the base given by a
// prefix: $, x, X, 0x, 0X hexadecimal, % binary, & octal. The digits are the
// magnitude; a value outside the 32-bit signed range is rejected.
std::optional<std::int32_t> parse_int(std::string_view s)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    int base = 10;
    if (i < s.size()) {
        switch (s[i]) {
        case '$':
        case 'x':
        case 'X':
            base = 16;
            ++i;
            break;
        case '%':
            base = 2;
            ++i;
            break;
        case '&':
            base = 8;
            ++i;
            break;
        case '0':
            if (i + 1 < s.size() && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
                base = 16;
                i += 2;
            }
            break;
        default: break;
        }
    }
    if (i == s.size()) return std::nullopt;
    constexpr std::uint64_t limit = std::uint64_t{1} << 31;  // magnitude of INT32_MIN
    std::uint64_t magnitude = 0;
    for (; i < s.size(); ++i) {
        const int d = digit_value(s[i]);
        if (d < 0 || d >= base) return std::nullopt;
        magnitude = magnitude * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
        if (magnitude > limit) magnitude = limit + 1;  // too large already; keep checking the digits
    }
    if (negative) {
        if (magnitude > limit) return std::nullopt;
        return static_cast<std::int32_t>(-static_cast<std::int64_t>(magnitude));
    }
    if (magnitude >= limit) return std::nullopt;
    return static_cast<std::int32_t>(magnitude);
}

// Optional sign, digits with an optional decimal point and fraction (at least
// one digit in all), optional exponent of E or e, an optional sign and at least
// one digit; converted to the nearest double. A magnitude beyond the double
// range is rejected; one too small for it gives zero of the token's sign.
std::optional<double> parse_real(std::string_view s)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    const std::size_t digits_begin = i;
    while (i < s.size() && is_digit(s[i])) ++i;
    const std::size_t int_digits = i - digits_begin;
    std::size_t frac_digits = 0;
    if (i < s.size() && s[i] == '.') {
        const std::size_t frac_begin = ++i;
        while (i < s.size() && is_digit(s[i])) ++i;
        frac_digits = i - frac_begin;
    }
    if (int_digits + frac_digits == 0) return std::nullopt;
    const std::size_t digits_end = i;
    // The exponent, saturated far beyond any double, for telling an underflow
    // from an overflow below.
    constexpr std::int64_t exponent_cap = 1'000'000'000'000'000;
    std::int64_t exponent = 0;
    if (i < s.size() && (s[i] == 'E' || s[i] == 'e')) {
        ++i;
        bool exponent_negative = false;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) exponent_negative = s[i++] == '-';
        const std::size_t exponent_begin = i;
        for (; i < s.size() && is_digit(s[i]); ++i) {
            if (exponent < exponent_cap) exponent = exponent * 10 + (s[i] - '0');
        }
        if (i == exponent_begin) return std::nullopt;
        if (exponent_negative) exponent = -exponent;
    }
    if (i != s.size()) return std::nullopt;

    double value = 0.0;
    const std::size_t begin = s[0] == '+' ? 1 : 0;
    const auto result = std::from_chars(s.data() + begin, s.data() + s.size(), value, std::chars_format::general);
    if (result.ec == std::errc{}) return value;
    // Out of range: the nearest double is infinite or zero. The power of ten
    // of the first non-zero digit tells which.
    std::int64_t position = 0;  // of that digit among all the digits
    for (std::size_t k = digits_begin; k < digits_end && (s[k] == '0' || s[k] == '.'); ++k) {
        if (s[k] == '0') ++position;
    }
    const std::int64_t power = static_cast<std::int64_t>(int_digits) - 1 - position + exponent;
    if (power >= 0) return std::nullopt;
    return negative ? -0.0 : 0.0;
}

// Checks bytes one by one for well-formed UTF-8: no overlong form, no
// surrogate, nothing above U+10FFFF.
class Utf8Check {
public:
    void add(unsigned char c)
    {
        if (need_ > 0) {
            if (c < lo_ || c > hi_) valid_ = false;
            lo_ = 0x80;
            hi_ = 0xBF;
            --need_;
            return;
        }
        if (c < 0x80) return;
        if (c >= 0xC2 && c <= 0xDF) {
            need_ = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            need_ = 2;
            if (c == 0xE0) lo_ = 0xA0;
            if (c == 0xED) hi_ = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            need_ = 3;
            if (c == 0xF0) lo_ = 0x90;
            if (c == 0xF4) hi_ = 0x8F;
        } else {
            valid_ = false;
        }
    }
    // True when every byte added so far makes whole, well-formed characters.
    bool valid() const { return valid_ && need_ == 0; }

private:
    int need_ = 0;  // continuation bytes still due
    unsigned char lo_ = 0x80;
    unsigned char hi_ = 0xBF;  // range of the next continuation byte
    bool valid_ = true;
};

// The bytes of the first max characters of the UTF-8 text s.
std::size_t utf8_prefix(std::string_view s, std::size_t max)
{
    std::size_t chars = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80 && chars++ == max) return i;
    }
    return s.size();
}

}  // namespace

std::optional<std::int32_t> record_number(std::string_view line, std::string_view kinds)
{
    std::optional<std::int32_t> number;
    std::size_t i = 0;
    for (const char kind : kinds) {
        while (i < line.size() && static_cast<unsigned char>(line[i]) <= separator_max) ++i;
        const std::size_t begin = i;
        while (i < line.size() && static_cast<unsigned char>(line[i]) > separator_max) ++i;
        const std::string_view token = line.substr(begin, i - begin);
        if (kind == 'i') {
            const std::optional<std::int32_t> value = parse_int(token);
            if (!value) return std::nullopt;
            if (!number) number = value;
        } else if (!parse_real(token)) {
            return std::nullopt;
        }
    }
    return number;
}

Reader::Reader(InFile& in, std::string name) : in_(in), name_(std::move(name)), buf_(chunk_size) {}

bool Reader::fill()
{
    if (eof_) return false;
    try {
        len_ = in_.read(buf_.data(), buf_.size());
    } catch (Failure& f) {
        f.add_call(where(line_) + "errore di lettura");
        throw;
    }
    pos_ = 0;
    if (len_ == 0) eof_ = true;
    // FF FE or FE FF at the start: the byte order mark of UTF-16.
    for (std::size_t i = 0; i < len_ && served_ < 2; ++i, ++served_) {
        const auto c = static_cast<unsigned char>(buf_[i]);
        if (served_ == 0) head_ = c;
        if (served_ == 1 && ((head_ == 0xFF && c == 0xFE) || (head_ == 0xFE && c == 0xFF))) not_text();
    }
    return len_ > 0;
}

void Reader::not_text() const
{
    throw Failure(code::invalid_input, Site::data_not_text, FailureKind::data)
        .add_call(where(line_) + "il file non e' testo (UTF-16 o byte nulli): salvarlo come testo");
}

int Reader::peek()
{
    if (pos_ == len_ && !fill()) return -1;
    const int c = static_cast<unsigned char>(buf_[pos_]);
    if (c == ctrl_z) {
        eof_ = true;
        len_ = pos_;
        return -1;
    }
    if (c == 0) not_text();
    return c;
}

void Reader::advance()
{
    const char c = buf_[pos_++];
    if (c == '\r' || (c == '\n' && last_ != '\r')) ++line_;
    last_ = c;
}

bool Reader::skip_separators()
{
    bool passed = false;
    for (int c = peek(); c >= 0 && c <= separator_max; c = peek()) {
        advance();
        passed = true;
    }
    return passed;
}

void Reader::take_token()
{
    token_.clear();
    while (pos_ < len_ || fill()) {
        std::size_t end = pos_;
        while (end<len_&& static_cast<unsigned char>(buf_[end])> separator_max) ++end;
        if (end > pos_) {
            token_.append(buf_.data() + pos_, end - pos_);
            last_ = buf_[end - 1];
            pos_ = end;
        }
        if (end < len_) return;
    }
}

int Reader::last_line() const
{
    const bool after_line_end = last_ == '\r' || last_ == '\n';
    return after_line_end ? line_ - 1 : line_;
}

std::string Reader::where(int line) const { return "file \"" + printable(name_) + "\", riga " + std::to_string(line) + ": "; }

void Reader::begin_record(std::string what)
{
    record_ = std::move(what);
    record_line_ = 0;
}

void Reader::end_record() { begin_record({}); }

void Reader::record_token(int line)
{
    if (!record_.empty() && record_line_ == 0) record_line_ = line;
}

std::string Reader::in_record(int line) const
{
    if (record_line_ == 0 || line == record_line_) return {};
    return " (" + record_ + ", iniziato alla riga " + std::to_string(record_line_) + ")";
}

std::int32_t Reader::read_int()
{
    skip_separators();
    if (peek() < 0) return 0;
    const int token_line = line_;
    take_token();
    record_token(token_line);
    const auto value = parse_int(token_);
    if (!value) {
        throw Failure(code::invalid_input, Site::data_integer)
            .add_call(where(token_line) + "valore intero non valido \"" + printable(token_) + "\"" + in_record(token_line));
    }
    return *value;
}

double Reader::read_real()
{
    const bool passed = skip_separators();
    if (peek() < 0) {
        if (passed) return 0.0;
        throw Failure(code::invalid_input, Site::data_real)
            .add_call(where(last_line()) + "manca un valore reale, il file e' finito" + in_record(last_line()));
    }
    const int token_line = line_;
    take_token();
    record_token(token_line);
    const auto value = parse_real(token_);
    if (!value) {
        throw Failure(code::invalid_input, Site::data_real)
            .add_call(where(token_line) + "valore reale non valido \"" + printable(token_) + "\"" + in_record(token_line));
    }
    return *value;
}

void Reader::skip_line()
{
    for (int c = peek(); c >= 0; c = peek()) {
        advance();
        if (c == '\n') return;
        if (c == '\r') {
            if (peek() == '\n') advance();
            return;
        }
    }
}

std::string Reader::read_title(std::size_t max)
{
    // max characters of UTF-8 take at most 4*max bytes; the whole line is
    // judged, so it is passed over here byte by byte.
    std::string title;
    Utf8Check utf8;
    for (int c = peek(); c >= 0 && c != '\r' && c != '\n'; c = peek()) {
        if (title.size() < 4 * max) title += static_cast<char>(c);
        utf8.add(static_cast<unsigned char>(c));
        advance();
    }
    skip_line();
    title.resize(utf8.valid() ? utf8_prefix(title, max) : std::min(title.size(), max));
    return title;
}

}  // namespace tvx
