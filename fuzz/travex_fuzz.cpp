// Fuzz target: a whole travex run on arbitrary bytes as the data file.
#include <cstddef>
#include <cstdint>

#include "fuzz_run.hpp"
#include "grillage_beam.hpp"
#include "grillage_run.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return tvx::fuzz::run_bytes<tvx::GrillageBeam>(data, size);
}
