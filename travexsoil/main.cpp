// travexsoil: linear elastic analysis of plane grillages on a Winkler soil.
#include <csignal>

#include "console.hpp"
#include "run.hpp"
#include "textfile.hpp"
#include "winkler_beam.hpp"

int main()
{
    std::signal(SIGPIPE, SIG_IGN);
    tvx::StdConsole console;
    tvx::HostFileSystem files;
    tvx::Run<tvx::WinklerBeam> run(console, files);
    return run.run();
}
