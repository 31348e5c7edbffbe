// The console of a run: standard output for every line written, standard
// input for the data file name and the closing key. Behind an interface so a
// test can script the dialogue and read what a run wrote.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tvx {

class Console {
public:
    virtual ~Console() = default;
    // Clear the window (a terminal only; nothing is written to a pipe or file).
    virtual void clear() = 0;
    // Write text as it stands; a failed write throws Failure.
    virtual void write(std::string_view text) = 0;
    // One line of input without its line end (LF or CR LF); empty at end of input.
    virtual std::string read_line() = 0;
    // Block until a key is pending (or input is available or at its end).
    virtual void wait_key() = 0;

    void line(std::string_view text)
    {
        write(text);
        write("\n");
    }
};

// text (a title as read) as the console shows it: every control character
// becomes '?', so that bytes of the data file cannot drive the terminal.
// Those are the bytes below 32 and 127, and the C1 controls: U+0080 to
// U+009F written in UTF-8, or the bytes 128 to 159 where they are not part of
// a UTF-8 sequence. Everything else is kept as read.
inline std::string console_text(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const auto next = [&](std::size_t k) { return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0u; };
        // Length of a well-formed UTF-8 sequence starting here, 1 if none.
        std::size_t len = c >= 0xc2 && c <= 0xdf ? 2 : c >= 0xe0 && c <= 0xef ? 3 : c >= 0xf0 && c <= 0xf4 ? 4 : 1;
        for (std::size_t k = 1; k < len; ++k)
            if ((next(k) & 0xc0) != 0x80) len = 1;
        if ((c == 0xe0 && next(1) < 0xa0) || (c == 0xed && next(1) > 0x9f) || (c == 0xf0 && next(1) < 0x90) ||
            (c == 0xf4 && next(1) > 0x8f))
            len = 1;
        const bool control = len == 1 ? c < 0x20 || (c >= 0x7f && c <= 0x9f) : c == 0xc2 && next(1) <= 0x9f;
        if (control) {
            out += '?';
        } else {
            out.append(text.substr(i, len));
        }
        i += len;
    }
    return out;
}

// The process's own standard input and output.
class StdConsole final : public Console {
public:
    void clear() override;
    void write(std::string_view text) override;
    std::string read_line() override;
    void wait_key() override;
};

}  // namespace tvx
