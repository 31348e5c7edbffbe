/*
 * Switches the output streams to binary and returns the process's command line as UTF-8 arguments.
 */
#include "process.hpp"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <shellapi.h>

#include <cstdio>

#include "text.hpp"

namespace tvx {

std::vector<std::string> start_process(int argc, const char* const* argv)
{
    // In text mode the runtime would write each \n as \r\n.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    int n = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &n);
    if (wide == nullptr) return {argv, argv + argc};
    std::vector<std::string> args;
    for (int i = 0; i < n; ++i) args.push_back(win32::to_utf8(wide[i]));
    LocalFree(wide);
    return args;
}

}  // namespace tvx
