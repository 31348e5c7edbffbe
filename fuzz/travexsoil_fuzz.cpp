// Fuzz target: a whole travexsoil run on arbitrary bytes as the data file.
#include <cstddef>
#include <cstdint>

#include "fuzz_run.hpp"
#include "winkler_beam.hpp"
#include "winkler_run.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return tvx::fuzz::run_bytes<tvx::WinklerBeam>(data, size);
}
