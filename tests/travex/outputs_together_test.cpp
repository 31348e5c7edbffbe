// The real program with --json --svg (and --cases): its outputs land
// together. A disk that has room for the report but not for the JSON
// document, a signal that ends the process while the outputs are written, or
// an error of the case file, leaves every earlier file as it was and no
// temporary file behind.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "model_text.hpp"
#include "program_run.hpp"

namespace tvx::test {
namespace {

namespace fs = std::filesystem;

std::string read_all(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class OutputsTogether : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        dir = fs::temp_directory_path() / ("tvx_together_" + std::to_string(getpid()) + "_" + name);
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override
    {
        if (mounted) umount(dir.c_str());
        fs::remove_all(dir);
    }
    // The earlier outputs of case: text naming each.
    std::vector<std::string> outputs{".out", ".json", ".svg"};
    void put_earlier() const
    {
        for (const std::string& ext : outputs) std::ofstream(dir / ("case" + ext)) << "earlier " << ext;
    }
    void expect_earlier_and_nothing_else(const std::string& extra = {}) const
    {
        for (const std::string& ext : outputs) EXPECT_EQ(read_all(dir / ("case" + ext)), "earlier " + ext);
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        std::vector<std::string> expected{"case.dat"};
        for (const std::string& ext : outputs) expected.push_back("case" + ext);
        if (!extra.empty()) expected.push_back(extra);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(names, expected);
    }

    // Start the program with args, wait until it writes its temps-th
    // temporary file, then end it with sig; status -1 when it never got there.
    Ended signal_while_writing(const std::vector<std::string>& args, int sig, int temps = 1) const
    {
        const Started started = start_program(TVX_PROGRAM, dir, args);
        if (started.pid <= 0) return {};
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        bool writing = false;
        while (!writing && std::chrono::steady_clock::now() < end) {
            int n = 0;
            for (const auto& e : fs::directory_iterator(dir))
                if (e.path().extension() == ".tmp") ++n;
            writing = n >= temps;
            if (!writing) usleep(500);
        }
        kill(started.pid, writing ? sig : SIGKILL);
        Ended e = finish_program(started);
        if (!writing) e.status = -1;
        return e;
    }

    fs::path dir;
    bool mounted = false;
};

TEST_F(OutputsTogether, DiskWithRoomForTheReportButNotTheJsonChangesNoFile)
{
    const fs::path example = fs::path(TVX_SOURCE_DIR) / "examples/travex/settled_grid";
    // The sizes of the outputs, from a run with room.
    fs::copy_file(example.string() + ".dat", dir / "case.dat");
    ASSERT_EQ(run_program(TVX_PROGRAM, dir, {"--json", "--svg", "case"}).status, 0);
    const std::uintmax_t report = fs::file_size(dir / "case.out");
    const std::uintmax_t json = fs::file_size(dir / "case.json");
    fs::remove_all(dir);
    fs::create_directories(dir);

    if (geteuid() != 0 || mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here";
    mounted = true;
    fs::copy_file(example.string() + ".dat", dir / "case.dat");
    put_earlier();
    // Fill the disk up to the pages that the report needs and one more.
    struct statvfs st {};
    ASSERT_EQ(statvfs(dir.c_str(), &st), 0);
    const std::uintmax_t page = st.f_bsize;
    const std::uintmax_t room = (report + page - 1) / page * page + page;
    ASSERT_GT(json, room) << "the JSON document fits where the report does";
    {
        std::ofstream filler(dir / "filler", std::ios::binary);
        const std::string block(page, 'x');
        for (std::uintmax_t left = st.f_bavail * page - room; left > 0; left -= page)
            filler.write(block.data(), static_cast<std::streamsize>(page));
    }
    const Ended e = run_program(TVX_PROGRAM, dir, {"--json", "--svg", "case"});
    EXPECT_EQ(e.status, 101);
    EXPECT_NE(e.console.find(">>>......................................................>>> Output\n"
                             "Runtime error 101 at $0000000000000502\n  OUTPUTJSON\n  TRAVEX\n\n"),
              std::string::npos)
        << e.console;
    expect_earlier_and_nothing_else("filler");

    // With room again, all three are replaced; the report is the reviewed one.
    fs::remove(dir / "filler");
    ASSERT_EQ(run_program(TVX_PROGRAM, dir, {"--json", "--svg", "case"}).status, 0);
    EXPECT_EQ(read_all(dir / "case.out"), read_all(example.string() + ".out"));
    EXPECT_EQ(fs::file_size(dir / "case.json"), json);
}

// A beam of 5,000 elements on supports at every node: its outputs take a
// while to write.
std::string long_beam()
{
    std::vector<Nd> nodes{{0, 0, 0, 0, 0, 1, 1, 1}};
    std::vector<El> elems;
    for (int i = 1; i <= 5000; ++i) {
        nodes.push_back({4.0 * i, 0, 0, 0, 0, 1, 0, 0});
        elems.push_back({i, i + 1, 1, -2, 1});
    }
    return data_file({{0.3, 0.02, 0.04, 1.2, 3e7, 1.2e7}}, nodes, elems, false);
}

TEST_F(OutputsTogether, SignalWhileTheOutputsAreWrittenLeavesNoTemporaryFile)
{
    std::ofstream(dir / "case.dat", std::ios::binary) << long_beam();
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(strsignal(sig));
        put_earlier();
        const Ended e = signal_while_writing({"--json", "--svg", "case"}, sig);
        EXPECT_EQ(e.status, 1000 + sig) << e.console;
        expect_earlier_and_nothing_else();
    }
}

// With a case file, NAME.cas.out is one of the outputs that land together:
// a signal while it is written (the second temporary file, after the
// report's), or an error of the case file found before the analysis, leaves
// the earlier ones.
TEST_F(OutputsTogether, CasesReportLandsWithTheOthers)
{
    outputs.push_back(".cas.out");
    std::ofstream(dir / "case.dat", std::ios::binary) << long_beam();
    std::ofstream(dir / "cases.toml", std::ios::binary) << "[[case]]\nname = \"Q\"\nspan = [ { element = 7, pne = -3.0 } ]\n";
    put_earlier();
    EXPECT_EQ(signal_while_writing({"--cases", "cases.toml", "--json", "--svg", "case"}, SIGTERM, 2).status, 1000 + SIGTERM);
    expect_earlier_and_nothing_else("cases.toml");

    std::ofstream(dir / "cases.toml", std::ios::binary) << "[[case]]\nname = \"Q\"\nspan = [ { element = 9999, pne = -3.0 } ]\n";
    const Ended e = run_program(TVX_PROGRAM, dir, {"--cases", "cases.toml", "--json", "--svg", "case"});
    EXPECT_EQ(e.status, 106) << e.console;
    EXPECT_NE(e.console.find("elemento 9999 inesistente"), std::string::npos) << e.console;
    expect_earlier_and_nothing_else("cases.toml");
}

}  // namespace
}  // namespace tvx::test
