// The console of a run: standard output for every line written, standard
// input for the data file name and the closing key. Behind an interface so a
// test can script the dialogue and read what a run wrote.
#pragma once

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

// The process's own standard input and output.
class StdConsole final : public Console {
public:
    void clear() override;
    void write(std::string_view text) override;
    std::string read_line() override;
    void wait_key() override;
};

}  // namespace tvx
