// The real program under address-space limits, as `prlimit --as` sets them,
// from too small for anything up to enough, across the whole run: reading
// two million element lines, the assembly and the factorisation, the JSON
// document and the drawing, with the threads of the factorisation. Every run
// ends with a report or in the failure form with code 203 naming the stage
// that ran out; a failed run changes no earlier output and leaves no
// temporary file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "model_text.hpp"
#include "program_run.hpp"

namespace tvx::test {
namespace {

namespace fs = std::filesystem;

// The stages of a run in their order; the program's own name stands for a
// failure before the first, "" for a run that ended with its report, and
// "-" for a limit too small to start the program at all.
const std::vector<std::string> stages{"TRAVEX",  "INPUTDATISTRUTTURA", "INITWORKAREA", "PREPROCESSING", "MATRICEELASTICA",
                                      "BANDDEC", "OUTPUT",             "OUTPUTJSON",   "OUTPUTSVG",     ""};

int stage_index(const std::string& stage)
{
    if (stage == "-") return -1;
    return static_cast<int>(std::find(stages.begin(), stages.end(), stage) - stages.begin());
}

std::string read_all(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A continuous beam of 3,000 spans of 1, on supports at every tenth node
// and clamped at its ends, loaded at every node: 8,700 free equations in a
// narrow band, so that the factorisation's arrays are large.
std::string continuous_beam()
{
    std::vector<Nd> nodes;
    std::vector<El> elems;
    const int spans = 3000;
    for (int n = 0; n <= spans; ++n) {
        const int clamped = n == 0 || n == spans ? 1 : 0;
        nodes.push_back({static_cast<double>(n), 0, -1, 0, 0, clamped || n % 10 == 0, clamped, clamped});
        if (n > 0) elems.push_back({n, n + 1});
    }
    return data_file({{0.18, 0.0054, 0.0032, 5.0 / 6.0, 3e7, 1.25e7}}, nodes, elems, false);
}

// A square grid of bays bays of 2 x 2, its edges clamped and its inner
// nodes loaded: a band wide enough for the factorisation to share among
// threads.
std::string square_grid(int bays)
{
    std::vector<Nd> nodes;
    std::vector<El> elems;
    const auto node = [&](int i, int j) { return i * (bays + 1) + j + 1; };
    for (int i = 0; i <= bays; ++i) {
        for (int j = 0; j <= bays; ++j) {
            const int edge = i == 0 || j == 0 || i == bays || j == bays ? 1 : 0;
            nodes.push_back({2.0 * i, 2.0 * j, edge ? 0 : -1.0, 0, 0, edge, edge, edge});
            if (j < bays) elems.push_back({node(i, j), node(i, j + 1)});
            if (i < bays) elems.push_back({node(i, j), node(i + 1, j)});
        }
    }
    return data_file({{0.18, 0.0054, 0.0032, 5.0 / 6.0, 3e7, 1.25e7}}, nodes, elems, false);
}

// Two nodes joined by two million beams.
std::string two_million_elements()
{
    const std::string head = data_file({{0.3, 0.02, 0.04, 1.2, 3e7, 1.2e7}}, {{0, 0, 0, 0, 0, 1, 1, 1}, {4, 0, -10}}, {}, false);
    std::string t = head.substr(0, head.find("ELEMENTI"));
    t.replace(t.find("1 2 0\n"), 6, "1 2 2000000\n");
    t += "ELEMENTI\n";
    for (int n = 1; n <= 2000000; ++n) t += std::to_string(n) + " 1 2 1 0 0\n";
    return t;
}

class MemoryLimit : public ::testing::Test {
protected:
    void SetUp() override
    {
#if defined(__SANITIZE_ADDRESS__)
        GTEST_SKIP() << "the address sanitizer's shadow memory needs more address space than any limit here";
#endif
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        dir = fs::temp_directory_path() / ("tvx_memory_limit_" + std::to_string(getpid()) + "_" + name);
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    void put_earlier() const
    {
        for (const char* ext : {".out", ".json", ".svg"}) std::ofstream(dir / ("case" + std::string(ext))) << "earlier " << ext;
    }

    // One run under limit; the stage that ran out, "" after a report.
    std::string probe(std::uint64_t limit, const std::vector<std::string>& options)
    {
        std::vector<std::string> args = options;
        args.push_back("case");
        const Ended e = run_program(TVX_PROGRAM, dir, args, limit);
        std::string stage;
        if (e.status == 127 && e.console.empty()) {
            // Too little even to load the program's libraries: no run.
            stage = "-";
        } else if (e.status != 0) {
            const std::string form = "Runtime error 203 at $";
            const std::size_t at = e.console.find(form);
            const std::size_t line = e.console.find('\n', at);
            if (e.status == 203 && at != std::string::npos && line != std::string::npos)
                stage = e.console.substr(line + 3, e.console.find('\n', line + 1) - line - 3);
            EXPECT_EQ(e.status, 203) << "limit " << limit << ":\n" << e.console;
            EXPECT_LT(stage_index(stage), stage_index("")) << "limit " << limit << ":\n" << e.console;
            for (const char* ext : {".out", ".json", ".svg"})
                EXPECT_EQ(read_all(dir / ("case" + std::string(ext))), "earlier " + std::string(ext)) << "limit " << limit;
        }
        for (const auto& f : fs::directory_iterator(dir))
            EXPECT_NE(f.path().extension(), ".tmp") << "limit " << limit << ": " << f.path();
        put_earlier();
        seen.insert(stage);
        return stage;
    }

    // Bisect, to step bytes, for the smallest limit whose run gets past the
    // stage `past` (to its report for ""); the stage that ran out just below.
    std::string last_failure_below(const std::string& past, const std::vector<std::string>& options, std::uint64_t step)
    {
        const auto gets_past = [&](const std::string& s) {
            return past.empty() ? s.empty() : stage_index(s) > stage_index(past);
        };
        std::uint64_t lo = std::uint64_t{8} << 20;
        std::uint64_t hi = std::uint64_t{256} << 20;
        std::string below = probe(lo, options);
        EXPECT_FALSE(gets_past(below)) << "with " << lo << " bytes";
        EXPECT_TRUE(gets_past(probe(hi, options))) << "with " << hi << " bytes";
        while (hi - lo > step) {
            const std::uint64_t mid = lo + (hi - lo) / 2;
            const std::string s = probe(mid, options);
            if (gets_past(s)) {
                hi = mid;
            } else {
                lo = mid;
                below = s;
            }
        }
        return below;
    }

    fs::path dir;
    std::set<std::string> seen;
};

// Threads whose stacks the limit has no room for are not started: a thread
// that cannot start ends the process outside the run.
TEST_F(MemoryLimit, TheFactorisationStartsNoMoreThreadsThanTheLimitHasRoomFor)
{
    // As many threads as asked for, on a busy machine too.
    setenv("OMP_DYNAMIC", "false", 1);
    put_earlier();
    std::ofstream(dir / "case.dat", std::ios::binary) << square_grid(50);
    // The threads start with the band matrix: limits about its size.
    last_failure_below("MATRICEELASTICA", {"--threads", "4", "--json"}, 1 << 20);
    unsetenv("OMP_DYNAMIC");
}

TEST_F(MemoryLimit, EveryStageThatRunsOutEndsWithCode203AndKeepsTheEarlierOutputs)
{
    put_earlier();
    std::ofstream(dir / "case.dat", std::ios::binary) << two_million_elements();
    EXPECT_EQ(probe(std::uint64_t{128} << 20, {}), "INPUTDATISTRUTTURA");

    std::ofstream(dir / "case.dat", std::ios::binary) << continuous_beam();
    // Just below what each run needs, its last and largest step runs out.
    EXPECT_EQ(last_failure_below("", {"--json"}, 1 << 20), "OUTPUTJSON");
    EXPECT_EQ(last_failure_below("", {"--svg"}, 1 << 20), "OUTPUTSVG");
    // Between the band matrix and the report: the factorisation's own arrays.
    last_failure_below("MATRICEELASTICA", {}, 64 << 10);
    for (const char* stage : {"INPUTDATISTRUTTURA", "MATRICEELASTICA", "BANDDEC", "OUTPUTJSON", "OUTPUTSVG"})
        EXPECT_EQ(seen.count(stage), 1u) << stage;
}

}  // namespace
}  // namespace tvx::test
