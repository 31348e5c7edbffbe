// The report file as a sequence of lines, each ended with CR LF. Text is
// gathered in a buffer and handed to the file in large pieces.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "textfile.hpp"
#include "textnum.hpp"

namespace tvx {

// A real in the fixed form w.d and an integer in a field of w, as a report
// line takes them: out << Int{N, 5} << Fixed{T, 15, 3}.
struct Fixed {
    double v;
    int w;
    int d;
};
struct Int {
    std::int64_t v;
    int w;
};

class Report {
public:
    explicit Report(OutFile& file) : file_(file) {}

    Report& operator<<(std::string_view text)
    {
        buf_ += text;
        if (buf_.size() >= flush_size) flush();
        return *this;
    }
    // A number that is not finite is written ("Nan", "+Inf", "-Inf") and counted.
    Report& operator<<(const Fixed& f)
    {
        if (!std::isfinite(f.v)) ++non_finite_;
        append_fixed(buf_, f.v, f.w, f.d);
        return *this;
    }
    Report& operator<<(const Int& i)
    {
        append_int_field(buf_, i.v, i.w);
        return *this;
    }
    // How many numbers written so far were not finite.
    std::size_t non_finite() const { return non_finite_; }

    // End the current line.
    void end_line() { *this << "\r\n"; }
    void line(std::string_view text)
    {
        *this << text;
        end_line();
    }
    // Hand everything gathered so far to the file.
    void flush()
    {
        if (!buf_.empty()) file_.write(buf_);
        buf_.clear();
    }

private:
    static constexpr std::size_t flush_size = 1 << 16;
    OutFile& file_;
    std::string buf_;
    std::size_t non_finite_ = 0;
};

}  // namespace tvx
