// Writing the report: a report is replaced only by a complete one; a write
// that fails ends the run in the failure form and leaves the earlier report.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <process.h>
#else
#include <sys/mount.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "grillage_beam.hpp"
#include "grillage_run.hpp"
#include "model_text.hpp"

namespace tvx::test {
namespace {

namespace fs = std::filesystem;

// Three nodes at x = 0, 4 and 8 joined by two elements of one section: the trailing 1, 1, 1 holds
// both end nodes, and the middle node carries -10.
const std::string two_beams =
    data_file({{0.3, 0.02, 0.04, 1.2, 3e7, 1.2e7}}, {{0, 0, 0, 0, 0, 1, 1, 1}, {4, 0, -10}, {8, 0, 0, 0, 0, 1, 1, 1}},
              {{1, 2}, {2, 3}}, false);

// One way for the report to fail: code is both the status run() must return and the number printed
// in the runtime error, and site is the text expected after its "$".
struct FailingWrite {
    const char* name;
    // Bytes the in-memory file system accepts before a write fails; 0 refuses the first one.
    std::size_t fail_after;
    bool fail_commit;
    int code;
    const char* site;
};
// googletest finds this by argument-dependent lookup and prints the case's name in failure
// messages instead of the raw bytes of the struct.
void PrintTo(const FailingWrite& c, std::ostream* os) { *os << c.name; }

class ReportWriteFailure : public ::testing::TestWithParam<FailingWrite> {};

TEST_P(ReportWriteFailure, EndsTheRunAndKeepsTheEarlierReport)
{
    const FailingWrite& c = GetParam();
    ScriptConsole console({"case"});
    MemFileSystem files;
    files.files["case.dat"] = two_beams;
    files.files["case.out"] = "earlier report";
    files.fail_after = c.fail_after;
    files.fail_commit = c.fail_commit;
    tvx::Run<GrillageBeam> run(console, files);
    EXPECT_EQ(run.run(), c.code);
    // The text is searched for as one string, so nothing may be printed between the Output
    // heading, the error and the two routine names below it.
    EXPECT_NE(console.output.find(">>>......................................................>>> Output\nRuntime error " +
                                  std::to_string(c.code) + " at $" + c.site + "\n  OUTPUT\n  TRAVEX\n\n"),
              std::string::npos)
        << console.output;
    EXPECT_EQ(console.output.find(">>> End"), std::string::npos);
    EXPECT_EQ(console.key_waits, 0);
    EXPECT_EQ(files.files["case.out"], "earlier report");
}

// The largest std::size_t lifts the byte limit, so in CloseFails every write succeeds and the
// commit alone fails, giving 102 instead of 101.
INSTANTIATE_TEST_SUITE_P(Cases, ReportWriteFailure,
                         ::testing::Values(FailingWrite{"FullAtOnce", 0, false, 101, "0000000000000502"},
                                           FailingWrite{"FullInTheMiddle", 700, false, 101, "0000000000000502"},
                                           FailingWrite{"CloseFails", static_cast<std::size_t>(-1), true, 102,
                                                        "0000000000000503"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A report larger than the writer's buffer, failing after its first piece.
TEST(ReportWrite, FailureAfterTheFirstPieceOfALargeReport)
{
    std::vector<Nd> nodes{{0, 0, 0, 0, 0, 1, 1, 1}};
    std::vector<El> elems;
    // Element i joins nodes i and i + 1, and the list already holds node 1, so 600 passes give 601
    // nodes: a cantilever held at node 1.
    for (int i = 1; i <= 600; ++i) {
        nodes.push_back({static_cast<double>(i), 0, -1});
        elems.push_back({i, i + 1});
    }
    ScriptConsole console({"case"});
    MemFileSystem files;
    files.files["case.dat"] = data_file({{0.3, 0.02, 0.04, 1.2, 3e7, 1.2e7}}, nodes, elems, false);
    // The report must stay longer than this many bytes: a shorter one would be written whole and
    // the run would not end in 101.
    files.fail_after = 70000;
    tvx::Run<GrillageBeam> run(console, files);
    EXPECT_EQ(run.run(), 101);
    // count() is used because operator[] would insert the missing entry. With no earlier report, a
    // failed run must leave no case.out at all.
    EXPECT_EQ(files.files.count("case.out"), 0u);
}

// A run forms the report's header and input echo on a thread of its own
// while it solves; OUTPUT called alone forms them itself, its tables on
// every thread: the same report either way. The tables are long enough to
// be shared out in several chunks.
TEST(ReportWrite, InputEchoFormedDuringTheSolutionIsTheOneOutputFormsItself)
{
    std::vector<Nd> nodes{{0, 0, 0, 0, 0, 1, 1, 1}};
    std::vector<El> elems;
    for (int i = 1; i <= 2600; ++i) {
        // Ordinates and loads vary from row to row, so table rows put together in the wrong order
        // would show. For i = 8 the node is at (8, 0.5) with load -1 - 2 = -3.
        nodes.push_back({static_cast<double>(i), 0.5 * (i % 7), -1.0 - i % 3, 0.25, -0.5});
        elems.push_back({i, i + 1});
    }
    const std::string data = data_file({{0.3, 0.02, 0.04, 1.2, 3e7, 1.2e7}}, nodes, elems, false);

    ScriptConsole console({"case"});
    MemFileSystem files;
    files.files["case.dat"] = data;
    tvx::Run<GrillageBeam> whole(console, files);
    ASSERT_EQ(whole.run(), 0);

    ScriptConsole alone_console({"case"});
    MemFileSystem alone_files;
    alone_files.files["case.dat"] = data;
    tvx::Run<GrillageBeam> alone(alone_console, alone_files);
    // These steps stand in for run() and must keep this order, each working on what the earlier
    // ones left in the model.
    alone.INPUTDATISTRUTTURA();
    alone.INITWORKAREA();
    alone.PREPROCESSING();
    alone.MATRICEELASTICA();
    alone.FATTORIZZAZIONE();
    ASSERT_TRUE(alone.SOLUZIONE());
    alone.RISPOSTAELASTICA(alone.model.U, alone.model.S);
    alone.OUTPUT();
    // OUTPUT writes the report, but the commit puts it in place; without it there would be no
    // case.out to compare.
    alone.outputs().commit();

    const std::string& report = files.files["case.out"];
    EXPECT_NE(report.find("* DATI ELEMENTI / nodi (i,j), tipo-sezione, lungh, pne, mte\r\n"), std::string::npos);
    // The row of the last element, 2600, from node 2600 to 2601 with section 1, shows that the
    // table reaches its end.
    EXPECT_NE(report.find("\r\n 2600 2600 2601    1"), std::string::npos);
    EXPECT_EQ(report, alone_files.files["case.out"]);
}

// Binary mode keeps the report's \r\n pairs as they are on disk. A file that cannot be opened
// gives an empty string.
std::string slurp(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Gives each test a real folder of its own and runs the program there through HostFileSystem,
// where the tests above use files in memory.
class HostFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Process id and test name together keep tests running at the same time in separate
        // folders.
        dir = fs::temp_directory_path() / ("travex_report_" + std::to_string(getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override
    {
#ifndef _WIN32
        // A mount point cannot be removed while it is mounted, so the unmount comes before
        // remove_all.
        if (mounted) umount(dir.c_str());
#endif
        fs::remove_all(dir);
    }
    // The temporary stream closes at the end of the statement, so the text is in the file before a
    // run reads it.
    void write(const std::string& name, const std::string& text) const { std::ofstream(dir / name, std::ios::binary) << text; }
    int run(const std::string& name)
    {
        ScriptConsole console({name});
        HostFileSystem files(dir.string());
        tvx::Run<GrillageBeam> r(console, files);
        const int status = r.run();
        // The console is local to this call, so its text is copied to the fixture for use after
        // the run.
        output = console.output;
        return status;
    }
    std::vector<std::string> names() const
    {
        std::vector<std::string> v;
        for (const auto& e : fs::directory_iterator(dir)) v.push_back(e.path().filename().string());
        // Directory iteration has no specified order; sorting lets the tests compare the whole
        // listing, which also reveals a leftover temporary file.
        std::sort(v.begin(), v.end());
        return v;
    }
    fs::path dir;
    bool mounted = false;
    std::string output;
};

TEST_F(HostFolder, ExistingReportIsReplacedByTheNewOne)
{
    write("case.dat", two_beams);
    write("case.out", "earlier report");
    EXPECT_EQ(run("case"), 0);
    const std::string report = slurp(dir / "case.out");
    // The first 24 characters are the heading with its \r\n, and the last three are the closing
    // form feed and line end, so a report cut at either end is noticed.
    EXPECT_EQ(report.substr(0, 24), ">>> PROGRAMMA : TRAVEX\r\n");
    EXPECT_EQ(report.substr(report.size() - 3), "\f\r\n");
    EXPECT_EQ(names(), (std::vector<std::string>{"case.dat", "case.out"}));
}

// The disk fills up for real while the report is written: a small tmpfs
// already holding the data file, an earlier report and a filler.
TEST_F(HostFolder, DiskFullLeavesTheEarlierReportAndNoTemporaryFile)
{
#ifdef _WIN32
    GTEST_SKIP() << "needs a tmpfs";
#else
    // Mounting is tried only as root; GTEST_SKIP returns from the test, so mounted stays false and
    // TearDown does not unmount.
    if (geteuid() != 0 || mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=64k") != 0) GTEST_SKIP() << "cannot mount a tmpfs here";
#endif
    mounted = true;
    write("case.dat", two_beams);
    write("case.out", "earlier report");
    {
        std::ofstream filler(dir / "filler", std::ios::binary);
        const std::string block(1024, 'x');
        // Flushing after each 1024-byte block brings the full disk to light at once, where the
        // stream's buffer could hide it; the failed stream ends the loop.
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
        }
    }
    fs::resize_file(dir / "filler", fs::file_size(dir / "filler") - 512);
    EXPECT_EQ(run("case"), 101);
    EXPECT_EQ(slurp(dir / "case.out"), "earlier report");
    EXPECT_EQ(names(), (std::vector<std::string>{"case.dat", "case.out", "filler"}));
}

// The obstacle is a directory bearing the report's own name: the run must end with status 5 and
// leave that directory in place.
TEST_F(HostFolder, ReportIntoAFolderThatCannotBeWrittenIsAccessDenied)
{
    write("case.dat", two_beams);
    fs::create_directory(dir / "case.out");
    EXPECT_EQ(run("case"), 5);
    EXPECT_TRUE(fs::is_directory(dir / "case.out"));
}

}  // namespace
}  // namespace tvx::test
