// Allocations of a whole run made to fail: each failure ends the run in the
// program's failure form with the code of a failed allocation, naming the
// stage that ran out, and no earlier output changes. The binary replaces the
// global operator new, so it holds nothing else.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <optional>
#include <set>
#include <string>

#include "cases_run.hpp"
#include "grillage_outputs.hpp"
#include "grillage_run.hpp"
#include "model_text.hpp"
#include "winkler_outputs.hpp"
#include "winkler_run.hpp"

namespace {

// While armed, allocations are counted; the one numbered fail_at fails, and
// so does every one of more than fail_above bytes (0: none).
bool armed = false;
long counted = 0;
long fail_at = 0;
std::size_t fail_above = 0;

// As the library's own: a failed allocation calls the new handler, which
// may make room and have it tried again, or throw.
void* allocate(std::size_t n)
{
    bool fails = false;
    if (armed) fails = ++counted == fail_at;
    for (;;) {
        if (!fails && !(armed && fail_above > 0 && n > fail_above))
            if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
        const std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) throw std::bad_alloc();
        handler();
        fails = false;
    }
}

}  // namespace

// Every form that the library's own operator delete may free.
void* operator new(std::size_t n) { return allocate(n); }
void* operator new[](std::size_t n) { return allocate(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept
{
    try {
        return allocate(n);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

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
    // The stage named in the failure form, the program's name for a failure
    // outside the stages; empty without a failure.
    std::string stage;
};

// The first line after the failure form's head, without its indent.
std::string failed_stage(const std::string& console, const std::string& form)
{
    const std::size_t at = console.find(form);
    if (at == std::string::npos) return {};
    const std::size_t line = console.find("\n  ", at + form.size() - 1);
    if (line == std::string::npos) return {};
    return console.substr(line + 3, console.find('\n', line + 3) - line - 3);
}

// A run of the data with the JSON and SVG outputs, as the command line
// makes it, beside earlier outputs; allocation k fails (none when k is 0),
// and from the JSON writer on (big_from_json) every one of more than
// 64 KB.
// With a load-case file, its cases too, and their report beside the others.
template <class K>
Outcome run_failing(const std::string& data, long k, const std::string& form, bool big_from_json = false,
                    const std::string& case_file = {})
{
    Outcome o;
    {
        ScriptConsole console({"case"});
        MemFileSystem files;
        files.files["case.dat"] = data;
        for (const char* name : {"case.out", "case.json", "case.svg", "case.cas.out"}) files.files[name] = "earlier";
        if (!case_file.empty()) files.files["case.cases.toml"] = case_file;
        Run<K> run(console, files);
        std::optional<CasesRun<K>> cases;
        if (!case_file.empty()) cases.emplace(run, files, "case.cases.toml");
        run.after_output = [&] {
            if (big_from_json) fail_above = 64 << 10;
            write_run_outputs<K>(run.model, cases ? &cases->cases : nullptr, console, run.outputs(),
                                 {true, true, "program", "1.0.0"});
        };
        counted = 0;
        fail_at = k;
        fail_above = 0;
        armed = true;
        o.status = run.run();
        armed = false;
        o.allocations = counted;
        o.console = console.output;
        o.earlier_kept = files.files["case.out"] == "earlier" && files.files["case.json"] == "earlier" &&
                         files.files["case.svg"] == "earlier" && files.files["case.cas.out"] == "earlier";
    }
    o.stage = failed_stage(o.console, form);
    return o;
}

// Allocation k of a run failed, for a sample of k: the first and the last
// ones, one in every 1/50 of the run, and between two samples whose
// failures name different stages, halves until the change is found, so that
// no stage is passed over. Every failure ends in the failure form; the
// stages named.
template <class K>
std::set<std::string> failing_in_turn(const std::string& data, int status, const std::string& form, const std::string& program,
                                      const std::string& case_file = {})
{
    // Scratch that a thread keeps from one run to the next (the envelopes'
    // by rule) is allocated by the first run of the process only: the runs
    // counted come after one that allocated it.
    run_failing<K>(data, 0, form, false, case_file);
    const Outcome whole = run_failing<K>(data, 0, form, false, case_file);
    EXPECT_EQ(whole.status, 0) << whole.console;
    EXPECT_GT(whole.allocations, 1000);
    std::set<std::string> stages;
    const auto fail = [&](long k) {
        const Outcome o = run_failing<K>(data, k, form, false, case_file);
        EXPECT_EQ(o.status, status) << "allocation " << k << ":\n" << o.console;
        EXPECT_TRUE(o.console.ends_with("  " + program + "\n\n")) << "allocation " << k << ":\n" << o.console;
        EXPECT_FALSE(o.stage.empty()) << "allocation " << k << ":\n" << o.console;
        EXPECT_TRUE(o.earlier_kept) << "allocation " << k;
        stages.insert(o.stage);
        return o.stage;
    };
    const auto between = [&](auto& self, long a, const std::string& at_a, long b, const std::string& at_b) -> void {
        if (b - a < 2 || at_a == at_b) return;
        const long mid = a + (b - a) / 2;
        const std::string at_mid = fail(mid);
        self(self, a, at_a, mid, at_mid);
        self(self, mid, at_mid, b, at_b);
    };
    const long n = whole.allocations;
    const long step = std::max(1L, n / 50);
    long before = 1;
    std::string at_before = fail(1);
    for (long k = 2; k <= n; k = k < 20 || k >= n - 20 ? k + 1 : std::min(k + step, n - 20)) {
        const std::string at_k = fail(k);
        between(between, before, at_before, k, at_k);
        before = k;
        at_before = at_k;
    }
    return stages;
}

// The stages of a run that allocate. On Windows the memory available, which
// preprocessing compares with the band's size, comes from the system without
// an allocation, and preprocessing may then allocate nothing at all.
const std::set<std::string> run_stages{"INPUTDATISTRUTTURA", "INITWORKAREA",
#ifndef _WIN32
                                       "PREPROCESSING",
#endif
                                       "MATRICEELASTICA",    "BANDDEC",      "OUTPUT", "OUTPUTJSON", "OUTPUTSVG"};

// Two beams on soil, a load at the middle node and span loads on both.
std::string two_beams_on_soil()
{
    return data_file({{0.1, 0.01, 5e-3, 1, 3e7, 1.2e7, 5e4}}, {{0, 0, 0, 0, 0, 1, 1, 1}, {4, 0, -10}, {8, 0, 0, 0, 0, 1, 1, 1}},
                     {{1, 2, 1, -2}, {2, 3, 1, -2, 0.5}}, true);
}

TEST(AllocationFailure, AnywhereInATravexRunEndsWithCode203)
{
    const std::set<std::string> stages = failing_in_turn<GrillageBeam>(read_example("examples/travex/two_beams.dat"), 203,
                                                                       "Runtime error 203 at $", "TRAVEX");
    for (const std::string& s : run_stages) EXPECT_EQ(stages.count(s), 1u) << s;
}

// Cases of every kind of load on the two beams, a combination of them and
// envelopes of both kinds.
const char* const two_beams_cases = R"(listing = true
[[case]]
name = "Q"
span = [ { element = 1, pne = -8.0 } ]
point = [ { element = 2, a = 1.5, Fz = -50.0 } ]
patch = [ { element = 1, a = 0.5, b = 2.0, q = -12.0 } ]
nodal = [ { node = 2, Fz = -20.0 } ]
[[case]]
name = "S"
settlement = [ { node = 3, z = -0.010 } ]
[[combination]]
name = "SLU"
factors = { dati = 1.35, Q = 1.5, S = 1.2 }
[[envelope]]
name = "C"
combinations = ["SLU"]
[[envelope]]
name = "R"
permanent = { dati = [1.0, 1.35] }
variable = { Q = 1.5, S = 1.2 }
)";

TEST(AllocationFailure, AnywhereInARunWithLoadCasesEndsWithCode203)
{
    const std::set<std::string> stages = failing_in_turn<GrillageBeam>(read_example("examples/travex/two_beams.dat"), 203,
                                                                       "Runtime error 203 at $", "TRAVEX", two_beams_cases);
    for (const std::string& s : run_stages) EXPECT_EQ(stages.count(s), 1u) << s;
    EXPECT_EQ(stages.count("CASIDICARICO"), 1u);
}

TEST(AllocationFailure, AnywhereInATravexsoilRunEndsInEOutOfMemory)
{
    const std::set<std::string> stages =
        failing_in_turn<WinklerBeam>(two_beams_on_soil(), 217, "EOutOfMemory : Out of memory\n", "TRAVEXSOIL");
    for (const std::string& s : run_stages) EXPECT_EQ(stages.count(s), 1u) << s;
}

// Memory that stays short once it ran out, as under an address-space limit:
// the lists of the JSON document, 5,000 elements long, cannot grow, and the
// document built so far is freed without the memory that freeing it the
// library's way takes.
TEST(AllocationFailure, AJsonDocumentGivenUpForWantOfMemoryIsFreedWithoutIt)
{
    std::string data = data_file({{0.3, 0.02, 0.04, 1.2, 3e7, 1.2e7}}, {{0, 0, 0, 0, 0, 1, 1, 1}, {4, 0, -10}}, {}, false);
    data.replace(data.find("1 2 0\n"), 6, "1 2 5000\n");
    std::string lines;
    for (int n = 1; n <= 5000; ++n) lines += std::to_string(n) + " 1 2 1 0 0\n";
    data.insert(data.find("ELEMENTI\n") + 9, lines);
    const std::string form = "Runtime error 203 at $0000000000000303\n";
    const Outcome o = run_failing<GrillageBeam>(data, 0, form, true);
    EXPECT_EQ(o.status, 203) << o.console;
    EXPECT_EQ(o.stage, "OUTPUTJSON") << o.console;
    EXPECT_TRUE(o.earlier_kept);
}

}  // namespace
}  // namespace tvx::test
