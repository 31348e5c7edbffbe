// One run of the generator: read NAME.toml, write NAME.dat (and, for a deck
// with lanes, NAME.cases.toml) beside it, say what was written.
#pragma once

#include <string>

#include "console.hpp"
#include "textfile.hpp"

namespace tvx::gen {

// The base name of a generator file named on the command line: a trailing
// ".toml" is dropped, a path is kept.
std::string toml_base_name(std::string arg);

// Generate from base + ".toml". On success one line goes to the console and
// the status is 0; a failure writes its report there instead, writes no
// file and returns its code (106 for input that describes no grid).
int generate(const std::string& base, Console& console, FileSystem& files);

}  // namespace tvx::gen
