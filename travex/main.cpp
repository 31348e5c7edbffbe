// travex: linear elastic analysis of plane grillages.
#include <csignal>

#include "console.hpp"
#include "grillage_beam.hpp"
#include "run.hpp"
#include "textfile.hpp"

int main()
{
    std::signal(SIGPIPE, SIG_IGN);
    tvx::StdConsole console;
    tvx::HostFileSystem files;
    tvx::Run<tvx::GrillageBeam> run(console, files);
    return run.run();
}
