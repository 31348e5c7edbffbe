/*
 * Turns the fatal signals of failed writes into plain EPIPE or EFBIG errors, and copies the
 * arguments.
 */
#include "process.hpp"

#include <csignal>

namespace tvx {

std::vector<std::string> start_process(int argc, const char* const* argv)
{
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    return {argv, argv + argc};
}

}  // namespace tvx
