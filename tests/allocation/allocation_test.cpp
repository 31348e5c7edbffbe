// Every allocation of a whole run made to fail in turn: each ends the run in
// the program's failure form with the code of a failed allocation, and no
// earlier output changes. The binary replaces the global operator new, so
// it holds nothing else.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <string>

#include "grillage_results.hpp"
#include "model_text.hpp"
#include "results_json.hpp"
#include "results_svg.hpp"
#include "winkler_results.hpp"

namespace {

// While armed, allocations are counted and the one numbered fail_at fails.
bool armed = false;
long counted = 0;
long fail_at = 0;

}  // namespace

// As the library's own: a failed allocation calls the new handler, which
// may make room and have it tried again, or throw.
void* operator new(std::size_t n)
{
    bool fails = false;
    if (armed) fails = ++counted == fail_at;
    for (;;) {
        if (!fails)
            if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
        const std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) throw std::bad_alloc();
        handler();
        fails = false;
    }
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace tvx::test {
namespace {

std::string read_example(const char* path)
{
    std::ifstream in(std::filesystem::path(TVX_SOURCE_DIR) / path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Outcome {
    int status = -1;
    std::string console;
    bool earlier_kept = false;
    long allocations = 0;
};

// A run of the data with the JSON and SVG outputs, as the command line
// makes it, beside earlier outputs; allocation k fails, none when k is 0.
template <class K>
Outcome run_failing(const std::string& data, long k)
{
    Outcome o;
    {
        ScriptConsole console({"case"});
        MemFileSystem files;
        files.files["case.dat"] = data;
        for (const char* name : {"case.out", "case.json", "case.svg"}) files.files[name] = "earlier";
        Run<K> run(console, files);
        run.after_output = [&] {
            write_results_json<K>(run.model, run.outputs(), "program", "1.0.0");
            write_results_svg<K>(run.model, run.outputs(), "program");
        };
        counted = 0;
        fail_at = k;
        armed = true;
        o.status = run.run();
        armed = false;
        o.allocations = counted;
        o.console = console.output;
        o.earlier_kept = files.files["case.out"] == "earlier" && files.files["case.json"] == "earlier" &&
                         files.files["case.svg"] == "earlier";
    }
    return o;
}

template <class K>
void every_allocation_fails_in_turn(const std::string& data, int status, const std::string& form, const std::string& program)
{
    const Outcome whole = run_failing<K>(data, 0);
    ASSERT_EQ(whole.status, 0) << whole.console;
    ASSERT_GT(whole.allocations, 100);
    for (long k = 1; k <= whole.allocations; ++k) {
        const Outcome o = run_failing<K>(data, k);
        ASSERT_EQ(o.status, status) << "allocation " << k << ":\n" << o.console;
        ASSERT_NE(o.console.find(form), std::string::npos) << "allocation " << k << ":\n" << o.console;
        ASSERT_TRUE(o.console.ends_with("  " + program + "\n\n")) << "allocation " << k << ":\n" << o.console;
        ASSERT_TRUE(o.earlier_kept) << "allocation " << k;
    }
}

TEST(AllocationFailure, AnywhereInATravexRunEndsWithCode203)
{
    every_allocation_fails_in_turn<GrillageBeam>(read_example("examples/travex/two_beams.dat"), 203, "Runtime error 203 at $", "TRAVEX");
}

TEST(AllocationFailure, AnywhereInATravexsoilRunEndsInEOutOfMemory)
{
    // Two beams on soil, a load at the middle node and span loads on both.
    const std::string data = data_file({{0.1, 0.01, 5e-3, 1, 3e7, 1.2e7, 5e4}},
                                       {{0, 0, 0, 0, 0, 1, 1, 1}, {4, 0, -10}, {8, 0, 0, 0, 0, 1, 1, 1}},
                                       {{1, 2, 1, -2}, {2, 3, 1, -2, 0.5}}, true);
    every_allocation_fails_in_turn<WinklerBeam>(data, 217,
                                                 "EOutOfMemory : Out of memory\n", "TRAVEXSOIL");
}

}  // namespace
}  // namespace tvx::test
