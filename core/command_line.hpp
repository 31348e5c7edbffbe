// The command line shared by both programs: its options read into a
// CommandLine, help, version and usage errors answered.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace tvx {

namespace status {
// The command line could not be understood.
inline constexpr int usage = 64;
}  // namespace status

// The base name of a data file named on the command line: a trailing ".dat"
// is dropped, a path is kept.
inline std::string data_base_name(std::string arg)
{
    const std::string_view ext = ".dat";
    if (arg.size() >= ext.size() && arg.compare(arg.size() - ext.size(), ext.size(), ext) == 0)
        arg.resize(arg.size() - ext.size());
    return arg;
}

struct CommandLine {
    std::optional<std::string> name;  // base name of the data file
    bool json = false;
    bool svg = false;
    std::optional<std::string> cases;  // the load-case file
    int threads = 0;                   // at most this many threads; 0: as many as the machine gives
    bool renumber = false;
};

// Read the command line into cl. When the program is to end at once (help,
// version, usage error) the exit status, after writing to out or err.
std::optional<int> parse_command_line(int argc, const char* const* argv, std::string_view program, std::string_view version,
                                      std::string_view task, bool soil, CommandLine& cl, std::ostream& out, std::ostream& err);

}  // namespace tvx
