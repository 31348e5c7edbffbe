// The report file as a sequence of lines, each ended with CR LF. Text is
// gathered in a buffer and handed to the file in large pieces.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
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

// Text gathered in memory: pieces of a report formed apart and joined later.
class TextBuffer final : public OutFile {
public:
    void write(std::string_view bytes) override { text += bytes; }
    void commit() override {}
    std::string text;
};

class Report {
public:
    // A long table may be formed by up to `threads` threads (records()).
    explicit Report(OutFile& file, int threads = 1) : file_(file), threads_(threads) {}
    // Text formed apart: gathered whole in the Report's own buffer, which
    // flush() hands to text without a copy. The buffer is not text's own
    // string, so that threads forming neighbouring chunks never write to the
    // same cache lines.
    explicit Report(TextBuffer& text) : file_(text), threads_(1), gather_(&text) {}

    Report& operator<<(std::string_view text)
    {
        buf_ += text;
        if (!gather_ && buf_.size() >= flush_size) flush();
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
    // The lines of records first .. last, line(out, N) writing record N's:
    // a long table is shared among the threads in chunks of consecutive
    // records, each written to a Report of its own, and the chunks are joined
    // in order, so the text is the same for any number of threads. line may
    // run on several threads at once: it only reads the model.
    void records(std::int32_t first, std::int32_t last, const std::function<void(Report&, std::int32_t)>& line);

    // Text formed apart (a chunk of a long table), handed to the file as it
    // is after everything gathered so far.
    void put(std::string_view text)
    {
        flush();
        if (!text.empty()) file_.write(text);
    }
    // The same for the text of text, which is left empty.
    void put(TextBuffer& text)
    {
        put(text.text);
        text.text = std::string();
    }
    // Text formed by a Report of its own, which found `non_finite` numbers
    // that are not finite.
    void put(TextBuffer& text, std::size_t non_finite)
    {
        put(text);
        non_finite_ += non_finite;
    }

    // Hand everything gathered so far to the file.
    void flush()
    {
        if (buf_.empty()) return;
        if (gather_ && gather_->text.empty()) {
            gather_->text = std::move(buf_);
            buf_ = std::string();
        } else {
            file_.write(buf_);
            buf_.clear();
        }
    }

private:

    static constexpr std::size_t flush_size = 1 << 16;
    OutFile& file_;
    int threads_;
    bool load_seen_ = false;  // threads_ cut to the processors free
    TextBuffer* gather_ = nullptr;  // where the text goes, when formed apart
    std::string buf_;
    std::size_t non_finite_ = 0;
};

}  // namespace tvx
