// The process of a program, as the system starts it.
#pragma once

#include <string>
#include <vector>

namespace tvx {

// Ready the process for a run and return the arguments of its command line as
// UTF-8 text, the program's own name first. The standard streams pass bytes
// as they are written, with no translation of line ends; a closed pipe or a
// file-size limit makes a write fail, and the run report it, instead of
// ending the process. Where the system
// keeps the command line in wide characters (Windows), it is read from there
// and argv is not used.
std::vector<std::string> start_process(int argc, const char* const* argv);

}  // namespace tvx
