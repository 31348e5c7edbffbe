// Reader of the free-format data file: tokens separated by any characters of
// code 32 or less, lines ending in CR LF, LF or CR, and Ctrl-Z (byte 26)
// ending the file wherever it stands. A malformed value throws Failure with
// code 106 and a line naming the file, the line number and the token. A file
// that is not 8-bit text (a NUL byte read, or the byte order mark of UTF-16
// at its start) is refused the same way when the reader meets it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "textfile.hpp"

namespace tvx {

// The record number of line when the line holds one whole record whose
// values are of the kinds given ('i' an integer, 'r' a real; the first is the
// record number, an integer), as the reader would take them; text after them
// is allowed. Empty otherwise.
std::optional<std::int32_t> record_number(std::string_view line, std::string_view kinds);

class Reader {
public:
    // name is the file's name as the user sees it, for failure messages.
    Reader(InFile& in, std::string name);

    // An integer token: optional sign, then decimal digits, or hexadecimal
    // digits after $, x, X, 0x or 0X, binary after %, octal after &. Outside
    // the 32-bit signed range it fails. At end of file it reads as 0.
    std::int32_t read_int();

    // A real token: optional sign, digits with an optional decimal point and
    // fraction (at least one digit in all), optional exponent (E or e, an
    // optional sign, at least one digit), converted to the nearest double.
    // At end of file it reads as 0 when at least one separator was passed
    // over before the end, and fails when the position already stood there.
    double read_real();

    // Pass over the rest of the current line, through its line end. Never fails.
    void skip_line();

    // The first max characters of the current line (fewer if it is shorter),
    // then the rest of the line is skipped. A line of valid UTF-8 is cut
    // after max characters, any other after max bytes.
    std::string read_title(std::size_t max);

    // The values read from now on belong to the record named what (as
    // "elemento 12"): a value that fails on a later line than the record's
    // first token names the record and the line where it began.
    void begin_record(std::string what);
    // The record is read whole; messages name no record again.
    void end_record();
    // Line where the record being read began; 0 before its first token
    // (none when the file has ended).
    int record_line() const { return record_line_; }

    // Number of the line the reading position stands on, from 1.
    int line() const { return line_; }

private:
    // Next byte (0..255) without consuming it, or -1 at the end of the file;
    // a Ctrl-Z ends the file for good.
    int peek();
    // Refuse the file as not text, at the current line.
    [[noreturn]] void not_text() const;
    // Consume the byte peek() returned, counting line ends.
    void advance();
    // Fetch the next chunk into buf_; false at the end of the file.
    bool fill();
    // Pass over bytes of code 32 or less; true if at least one was passed.
    bool skip_separators();
    // The bytes up to the next one of code 32 or less, into token_.
    void take_token();
    // Line to name for a real missing at the end: the last line that holds
    // anything, not the empty one after a final line end.
    int last_line() const;
    std::string where(int line) const;
    // " (elemento 12, iniziato alla riga 64)" when a record is being read
    // and began before line; empty otherwise.
    std::string in_record(int line) const;
    // The first token of a record fixes the line where it began.
    void record_token(int line);

    InFile& in_;
    std::string name_;
    std::vector<char> buf_;
    std::size_t pos_ = 0;       // next byte of buf_
    std::size_t len_ = 0;       // bytes held in buf_
    bool eof_ = false;          // the file has ended (end of data or Ctrl-Z): nothing more is read
    char last_ = 0;             // the last byte consumed; after a CR an LF belongs to the same line end
    std::uint64_t served_ = 0;  // bytes fetched from the file, counted up to 2
    unsigned char head_ = 0;    // the file's first byte, once fetched
    int line_ = 1;
    std::string token_;
    std::string record_;   // the record being read, or empty
    int record_line_ = 0;  // line of its first token, 0 before it
};

}  // namespace tvx
