#include "process.hpp"

namespace tvx {

std::vector<std::string> start_process(int argc, const char* const* argv) { return {argv, argv + argc}; }

}  // namespace tvx
