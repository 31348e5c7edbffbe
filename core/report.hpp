// The report file as a sequence of lines, each ended with CR LF. Text is
// gathered in a buffer and handed to the file in large pieces.
#pragma once

#include <string>
#include <string_view>

#include "textfile.hpp"

namespace tvx {

class Report {
public:
    explicit Report(OutFile& file) : file_(file) {}

    Report& operator<<(std::string_view text)
    {
        buf_ += text;
        if (buf_.size() >= flush_size) flush();
        return *this;
    }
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
};

}  // namespace tvx
