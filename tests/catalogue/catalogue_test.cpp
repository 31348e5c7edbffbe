// The catalogue of bad inputs: every way the data or the files of a run can
// be malformed or meaningless, each run whole in a fresh folder on the host
// file system, with the exact console text after the prompt, the exit
// status, and whether a report is left. Large inputs are made here, at run
// time.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <process.h>
#else
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <type_traits>
#include <string>
#include <vector>

#include "cases_run.hpp"
#include "grillage_beam.hpp"
#include "grillage_run.hpp"
#include "model_text.hpp"
#include "winkler_beam.hpp"
#include "winkler_run.hpp"

namespace tvx::test {
namespace {

namespace fs = std::filesystem;

// Turns rows of a table into runs of the two programs and compares what each run leaves with the
// row. For each Bad row the fixture makes a folder of its own, the test body writes the data file
// or what the Setup puts in its place, and run_in plays the typed name to the program and returns
// exit status and console. The body then checks the status, the text after the prompt and the list
// of files left. The helpers in between build model texts and expected messages, so their line
// numbers must agree with each other. Permissions and mounts changed on the way are undone by
// TearDown before the folder is deleted.
enum class Program { travex, travexsoil };

// What the folder holds besides the data file, when that is not all.
enum class Setup {
    // The data file is written under the typed name, with the folders in that name created first,
    // and nothing else in the folder is altered.
    none,
    // Folders in the typed name are not created either, so "nofolder/case" meets a missing folder
    // (code 3) while "nothere" meets a missing file (code 2).
    no_data_file,      // nothing under the typed name
    data_is_folder,    // NAME.dat is a folder
    data_unreadable,   // NAME.dat has no read permission
    // A read from the start of /proc/self/mem asks for address 0, which is not mapped: the open
    // succeeds and the first read fails, which is how code 100 is told apart from the open errors
    // 2, 3 and 5.
    data_read_fails,   // NAME.dat opens but cannot be read (a link to /proc/self/mem)
    data_zeros,        // NAME.dat is an endless stream of NUL bytes (a link to /dev/zero)
    report_is_folder,  // NAME.out is a folder
    // Root is not bound by permission bits, so run_in gives up root for this setup and for
    // data_unreadable.
    folder_read_only,  // the folder of NAME.dat cannot be written
    // Mounting needs root; where it is refused the case is skipped, not failed.
    disk_full,         // the folder is a tmpfs with no room for the report
};

// One row of the catalogue. The rows are written as positional aggregates, so the order of the
// fields matters, and a row that sets cases must also give memory_limit before it.
struct Bad {
    // Used as the test's name through the generator at the end of each suite: letters, digits and
    // underscores, with no name repeated inside a suite. The pointer is kept as it is, so it must
    // point to text that outlives the row, as a literal does.
    const char* name;
    Program program;
    // A function and not a string, so that a large text such as the 10 MB title is made when its
    // own test runs. It is not called for the setups that put no regular data file in the folder.
    std::function<std::string()> data;
    // What the user types, without extension: the test adds ".dat" for the data and ".out" for the
    // report. It may hold a folder, as in "ro/case".
    std::string typed;
    Setup setup;
    // For travex a fatal error's status is the number after "Runtime error"; for travexsoil it is
    // 217 whatever the error. A run that finishes gives 0, or 1 when it warned.
    int status;
    // The console after the prompt: all of it when exact, else a part of it.
    std::string console;
    // False where the text of interest comes after the headings of earlier stages, or where later
    // output does not matter; the test then looks for console as a substring.
    bool exact;
    // Checked both ways: a report missing when true, or one left behind when false, fails the
    // comparison of the file lists.
    bool report;  // a report NAME.out is left
    // In bytes, handed to RunOptions as it stands. The two band cases give 1 << 20 = 1,048,576,
    // less than the renumbered band needs.
    std::uint64_t memory_limit = 0;
    // A load-case file cases.toml beside the data file, read by the run.
    std::string cases = {};
};
// googletest finds this by argument-dependent lookup, so it must stay in the namespace of Bad.
// Without it a failing case would be described by a dump of the object's bytes instead of its
// name.
void PrintTo(const Bad& c, std::ostream* os) { *os << c.name; }

// The values stand in the order AN, JF, JT, XHI, E, G, the order that negative_section's field
// numbers follow.
const ETYPE sec{0.3, 0.02, 0.04, 1.2, 3e7, 1.2e7};
// The seventh value is KF, the soil coefficient, which sec leaves at its default; data built from
// it is written with the last argument of data_file true.
const ETYPE soil{0.1, 0.01, 5e-3, 1, 3e7, 1.2e7, 5e4};
// Both coordinates and the three loads are 0, and the last three values hold z, rotx and roty.
const Nd clamped{0, 0, 0, 0, 0, 1, 1, 1};
// Nodes at x = 0, 4 and 8 with both ends held and a load of -10 at the middle one, so each of the
// two elements is 4 long. The load-case errors rely on it: a point load at a = 4.5 lies outside
// the range 0..4.
const std::vector<Nd> three{clamped, {4, 0, -10}, {8, 0, 0, 0, 0, 1, 1, 1}};

std::string two_beams() { return data_file({sec}, three, {{1, 2}, {2, 3}}, false); }
// Same layout as two_beams, so line numbers carry over; only the section line is longer, by KF.
std::string two_soil_beams() { return data_file({soil}, three, {{1, 2}, {2, 3}}, true); }

// two_beams with one token of line `line` (from 1) replaced.
std::string with_token(int line, int token, const std::string& text, const std::string& data = two_beams())
{
    std::vector<std::string> lines;
    // The data must end with a newline. On a last line without one, find gives npos, e + 1 wraps
    // to 0 and the loop would start again from the top.
    for (std::size_t p = 0; p < data.size();) {
        const std::size_t e = data.find('\n', p);
        lines.push_back(data.substr(p, e - p));
        p = e + 1;
    }
    // Lines are numbered from 1 as in the messages of the programs, hence the - 1; the line must
    // exist.
    std::string& l = lines[static_cast<std::size_t>(line - 1)];
    std::size_t b = 0;
    // Tokens count from 0 and are parted by single blanks: each step moves b just past the next
    // blank. For token 3 of node 2's line it skips the number, x and y and stops at the load. The
    // token must exist, because past the last blank find gives npos and b would go back to 0.
    for (int k = 0; k < token; ++k) b = l.find(' ', b) + 1;
    const std::size_t e = l.find(' ', b);
    // The last token has no blank after it, so the replacement runs to the end of the line.
    // Replacing it with "" leaves the record one value short, which is how RecordCutShort makes
    // the reader go on to FINE.
    l.replace(b, e == std::string::npos ? std::string::npos : e - b, text);
    std::string out;
    for (const std::string& s : lines) out += s + "\n";
    return out;
}

// The text that both programs print up to the prompt. The typed name is not echoed in the captured
// console, so the expected texts begin right after the last blank here.
const char* const banners =
    ">>>>.....................................>>>>>>>>>> PROGRAMMA TRAVEX\n"
    ">>> Lettura Dati ........................................>>>  Input\n"
    "    Nome del file dati ....... ";
// The line of a variable that nothing holds.
std::string labile(int node, const char* var)
{
    // One line per variable, the node counted from 1. A node that is wholly free gives three of
    // them, in the order z, rotx, roty, and the cases join them in that order.
    return "Attenzione: struttura labile, nodo " + std::to_string(node) + ", variabile " + var +
           ": nulla la trattiene, o solo una rigidezza sotto 1e-11 di quella che vi concorre\n";
}
const std::string titled = "    Titolo struttura : test model\n";
// What the console shows when an error is found after reading and before the matrix is assembled:
// data errors and load-case errors both start from it.
const std::string preprocessing = titled + ">>> Preprocessing Dati\n";

std::string travex_data_error(const std::string& line)
{
    // Below the error come the message, the stage and the program, each indented by two blanks,
    // then an empty line. Cases using this expect status 106.
    return preprocessing + "Runtime error 106 at $0000000000000401\n  " + line + "\n  PREPROCESSING\n  TRAVEX\n\n";
}
std::string soil_data_error(const std::string& line)
{
    // The travexsoil form of the same failure: the site code is unchanged, but the error is shown
    // as an unhandled exception with its class, and the status is 217 in place of 106.
    return preprocessing + "An unhandled exception occurred at $0000000000000401 :\nEDataError : Invalid input\n  " + line +
           "\n  PREPROCESSING\n  TRAVEXSOIL\n\n";
}
// A malformed value: the reader's line names the file, the line and the token.
std::string read_error(const std::string& site, const std::string& line, const std::string& before = titled)
{
    return before + "Runtime error 106 at $" + site + "\n  " + line + "\n  INPUTDATISTRUTTURA\n  TRAVEX\n\n";
}

// What the test compares. The status stays -1, which no row expects, when the pipe cannot be made
// or the child ends on a signal, so such a run cannot pass.
struct Outcome {
    int status = -1;
    std::string console;
};

// One run in dir as the typed name; in a child process without the
// privileges of root when the case needs permissions to hold.
Outcome run_in(const fs::path& dir, const Bad& c)
{
    // Kept as a lambda because it runs in one of two places, in this process or in the forked
    // child, with the same console, files and options.
    const auto body = [&]() {
        ScriptConsole console({c.typed});
        HostFileSystem files(dir.string());
        RunOptions options;
        options.memory_limit = c.memory_limit;
        Outcome o;
        // Generic because the two Run types differ; the kind of beam for CasesRun is taken from
        // the run itself.
        const auto with_cases = [&](auto& run) {
            using R = std::remove_reference_t<decltype(run)>;
            // The cases are attached before run() starts and live in this scope until it has
            // returned, since the run works with them. Without a load-case file the optional stays
            // empty and the run is a plain one.
            std::optional<CasesRun<typename R::kind>> cases;
            if (!c.cases.empty()) cases.emplace(run, files, "cases.toml");
            return run.run();
        };
        if (c.program == Program::travex) {
            Run<GrillageBeam> run(console, files, options);
            o.status = with_cases(run);
        } else {
            Run<WinklerBeam> run(console, files, options);
            o.status = with_cases(run);
        }
        o.console = console.output;
        return o;
    };
#ifdef _WIN32
    return body();
#else
    const bool needs_permissions = c.setup == Setup::data_unreadable || c.setup == Setup::folder_read_only;
    // An ordinary user is already bound by the permissions, so the run can stay in this process;
    // the fork is needed for root alone.
    if (!needs_permissions || geteuid() != 0) return body();
    int out[2];
    // Gives an Outcome with status -1 and an empty console, which then fails on the status and on
    // the banner.
    if (pipe(out) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(out[0]);
        // The answer when dropping root or sending the console back fails. No row expects 255, so
        // the failure shows up as a wrong status.
        int code = 255;
        // The group goes first: once the user id is no longer root, the process may not change its
        // group any more.
        if (setgid(65534) == 0 && setuid(65534) == 0) {
            const Outcome o = body();
            // The console goes through the pipe and the status through the exit code. An exit code
            // keeps 8 bits, which is enough for the largest status expected here, 217.
            if (write(out[1], o.console.data(), o.console.size()) == static_cast<ssize_t>(o.console.size())) code = o.status;
        }
        // _exit and not exit: the child is a copy of the test program, and a normal exit would
        // flush the parent's buffered output a second time and run its exit handlers.
        _exit(code);
    }
    // The parent's own copy of the write end must be closed, or read would not see the end of the
    // stream after the child has gone, and the loop below would hang.
    close(out[1]);
    Outcome o;
    char buf[4096];
    // Read to the end before waiting for the child. In the other order a console larger than the
    // pipe's buffer would block the child in write while the parent waited for it to finish.
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) o.console.append(buf, static_cast<std::size_t>(n));
    close(out[0]);
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    // A child killed by a signal has no exit status; -1 stands for it.
    o.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    return o;
#endif
}

// Gives each case an empty folder and takes it away afterwards, also when the test fails early or
// is skipped.
class Catalogue : public ::testing::TestWithParam<Bad> {
protected:
    void SetUp() override
    {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // The name of a parameterized test holds a slash, as in
        // EndsInAReportOrAClearMessage/EmptyName, which would otherwise split the path into a
        // folder and a sub-folder.
        std::replace(name.begin(), name.end(), '/', '_');
        // The process id keeps test processes that run side by side out of each other's folders.
        dir = fs::temp_directory_path() / ("tvx_catalogue_" + std::to_string(getpid()) + "_" + name);
        // A run that was killed may have left a folder of the same name, and the exact list of
        // files checked at the end would then include its remains.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override
    {
#ifndef _WIN32
        // Must come before the removal: the folder is a mount point until then and cannot be
        // deleted.
        if (mounted) umount(dir.c_str());
#endif
        // Permissions come back before anything is deleted, since a folder without write
        // permission does not let an ordinary user remove what is in it.
        fs::permissions(dir, fs::perms::owner_all);
        // Links are passed over because fs::permissions follows them and would try to change
        // /proc/self/mem or /dev/zero. Each folder gets its permissions back before the iterator
        // steps into it.
        for (const auto& e : fs::recursive_directory_iterator(dir))
            if (!e.is_symlink()) fs::permissions(e.path(), fs::perms::owner_all);
        // Deletes the links themselves, not what they point to.
        fs::remove_all(dir);
    }
    // Every file left in the folder and its sub-folders, by path from the folder.
    std::vector<std::string> left() const
    {
        // Folders are left out, so a NAME.out that is a folder does not count as a report. Links
        // are taken in explicitly, because the targets used here are not regular files.
        std::vector<std::string> v;
        for (const auto& e : fs::recursive_directory_iterator(dir))
            if (e.is_regular_file() || e.is_symlink()) v.push_back(e.path().lexically_relative(dir).string());
        // The order in which a directory is listed is unspecified; the expected list is sorted as
        // well.
        std::sort(v.begin(), v.end());
        return v;
    }
    fs::path dir;
    // Set once the mount has succeeded, so that TearDown does not unmount a folder that was
    // skipped.
    bool mounted = false;
};

// The order of the steps matters: mount first, since files written earlier would be hidden under
// the tmpfs; then data and cases; then the filler; permissions last, since they would stop the
// test's own writing.
TEST_P(Catalogue, EndsInAReportOrAClearMessage)
{
    const Bad& c = GetParam();
#ifdef _WIN32
    if (c.setup == Setup::data_unreadable || c.setup == Setup::folder_read_only || c.setup == Setup::data_read_fails ||
        c.setup == Setup::data_zeros || c.setup == Setup::disk_full)
        GTEST_SKIP() << "needs POSIX permissions, /proc, /dev/zero or a tmpfs";
#else
    if (c.setup == Setup::disk_full) {
        // The 8 KB have to hold the data file and leave the rest to the filler.
        if (geteuid() != 0 || mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=8k") != 0)
            GTEST_SKIP() << "cannot mount a tmpfs here";
        mounted = true;
    }
#endif
    // The extension is added even to an empty name, giving ".dat", and to a name that already has
    // it, giving "nothere.dat.dat".
    const fs::path data = dir / (c.typed + ".dat");
    // Creates "ro" for "ro/case". It is skipped for no_data_file, or MissingFolder would find its
    // folder and end with code 2 instead of 3.
    if (c.setup != Setup::no_data_file) fs::create_directories(data.parent_path());
    if (c.setup == Setup::data_is_folder) {
        fs::create_directory(data);
    } else if (c.setup == Setup::data_read_fails) {
        fs::create_symlink("/proc/self/mem", data);
    } else if (c.setup == Setup::data_zeros) {
        fs::create_symlink("/dev/zero", data);
    } else if (c.setup != Setup::no_data_file) {
        // Binary mode keeps line ends, NUL bytes and UTF-16 exactly as the row made them on each
        // platform.
        std::ofstream(data, std::ios::binary) << c.data();
    }
    if (!c.cases.empty()) std::ofstream(dir / "cases.toml", std::ios::binary) << c.cases;
    if (c.setup == Setup::disk_full) {
        // Fill what is left of the tmpfs.
        std::ofstream filler(dir / "filler", std::ios::binary);
        // Small blocks, so that the filler stops close to the point where nothing more fits.
        const std::string block(512, 'x');
        // The flush after each block sends it to the file system; without it the stream would hold
        // data back and the loop would not see the disk fill at once. The loop ends on the first
        // write or flush that fails.
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
        }
    }
    // Replaces the whole mode, so write permission for the owner is what remains and opening the
    // file for reading is refused with code 5.
    if (c.setup == Setup::data_unreadable) fs::permissions(data, fs::perms::owner_write);
    // A folder already holds the report's name, so the report cannot be put there.
    if (c.setup == Setup::report_is_folder) fs::create_directory(dir / (c.typed + ".out"));
    if (c.setup == Setup::folder_read_only) {
        // The outer folder is opened to everybody first, so that the child without root privileges
        // can reach the data in it.
        fs::permissions(dir, fs::perms::all);
        // Read and enter, but not write, for owner, group and others: the data file can still be
        // read, and creating the report beside it fails. The case therefore gets through the
        // analysis and ends at the output stage.
        fs::permissions(data.parent_path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    }

    const Outcome o = run_in(dir, c);
    EXPECT_EQ(o.status, c.status);
    // An ASSERT because the next line cuts at this length: on a console shorter than the banners,
    // substr would throw.
    ASSERT_EQ(o.console.compare(0, std::string(banners).size(), banners), 0) << o.console;
    const std::string after = o.console.substr(std::string(banners).size());
    if (c.exact) {
        EXPECT_EQ(after, c.console);
    } else {
        EXPECT_NE(after.find(c.console), std::string::npos) << after;
    }
    const std::string report = c.typed + ".out";
    // The list is exact, so a temporary file or a half-written report left by the run fails the
    // test as much as a missing report does.
    std::vector<std::string> expected;
    // A data name that is a folder does not appear, as left() lists files and links alone.
    if (c.setup != Setup::no_data_file && c.setup != Setup::data_is_folder) expected.push_back(c.typed + ".dat");
    if (c.report) expected.push_back(report);
    if (c.setup == Setup::disk_full) expected.push_back("filler");
    if (!c.cases.empty()) expected.push_back("cases.toml");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left(), expected);
}

// text in UTF-16, little-endian with its byte order mark or big-endian without.
std::string utf16(const std::string& text, bool little_endian)
{
    // Each byte becomes one 16-bit unit with a zero half, which is right for ASCII text. "A" gives
    // 41 00 in little-endian and 00 41 in big-endian, so without the mark the very first byte is
    // NUL.
    std::string s = little_endian ? "\xFF\xFE" : "";
    for (const char c : text) s += little_endian ? std::string{c, '\0'} : std::string{'\0', c};
    return s;
}

// The part of the message shared by the UTF-16 and NUL-byte cases; each case puts the file and the
// line where reading stopped in front of it.
const std::string not_text = "il file non e' testo (UTF-16 o byte nulli): salvarlo come testo";

std::string ten_megabyte_title()
{
    const std::string data = two_beams();
    const std::size_t title = data.find('\n') + 1;
    return data.substr(0, title) + std::string(10 << 20, 'x') + data.substr(data.find('\n', title));
}

std::string binary_junk()
{
    std::string s;
    std::uint32_t x = 12345;
    for (int i = 0; i < 4096; ++i) {
        x = x * 1103515245u + 12345u;
        // The top byte is taken because the low bits of such a generator repeat after very few
        // steps.
        s += static_cast<char>(x >> 24);
    }
    return s;
}

// 20,000 free nodes and one element, 1 long, from the first to the last: a
// band 60,000 equations wide, 6 once the nodes are renumbered.
std::string widest_band(bool with_kf)
{
    std::vector<Nd> nodes;
    // Nodes 1 to 19,999 lie on y = 0 at x = 0, 1, 2 and so on; the last node is put at (0, 1),
    // above node 1, which makes the element 1 long. At 3 equations a node the model has 60,000,
    // and the two joined nodes are as far apart in the numbering as they can be.
    for (int i = 0; i < 19999; ++i) nodes.push_back({static_cast<double>(i), 0});
    nodes.push_back({0, 1});
    return data_file({with_kf ? soil : sec}, nodes, {{1, 20000}}, with_kf);
}

// Two sections, the second with value `field` (0 AN .. 5 G) negative (and
// XHI with it when both), used by the second of two elements.
std::string negative_section(int field, bool xhi_too = false, bool with_kf = false)
{
    ETYPE bad = with_kf ? soil : sec;
    // Pointers into the copy, so that a field number picks the member to turn negative: 0 gives AN
    // = -0.3, 4 gives E = -3e7. field must lie in 0..5.
    double* values[] = {&bad.AN, &bad.JF, &bad.JT, &bad.XHI, &bad.E, &bad.G};
    *values[field] = -*values[field];
    // Not to be combined with field 3, which is XHI already: two changes of sign would restore it.
    if (xhi_too) bad.XHI = -bad.XHI;
    return data_file({with_kf ? soil : sec, bad}, three, {{1, 2}, {2, 3, 2}}, with_kf);
}

const std::string analysed = preprocessing + ">>> Assemblaggio .............................>>>  Matrice Elastica\n";
// The same when the band did not fit and the nodes were renumbered: the
// widest band's renumbered 6 diagonals take 2.9 MB, more than the 1 MB given.
const std::string renumbered_analysed = preprocessing + "    Nodi rinumerati per la soluzione: banda 60000 -> 6\n" +
                                        ">>> Assemblaggio .............................>>>  Matrice Elastica\n";

// Failures of the file system, told apart by code: 2 and 3 for a missing file or folder, 5 for
// access refused, 100 and 101 for a read or write that fails. Errors on opening the data end
// before the title is printed; errors on the report come after the analysis, so those rows look
// for a part of the console.
INSTANTIATE_TEST_SUITE_P(
    Files, Catalogue,
    ::testing::Values(
        Bad{"MissingDataFile", Program::travex, two_beams, "nothere", Setup::no_data_file, 2,
            "Runtime error 2 at $0000000000000201\n  apertura del file dati \"nothere.dat\"\n  INPUTDATISTRUTTURA\n  TRAVEX\n\n",
            true, false},
        // Typed with its ".dat" and neither file there: NAME.dat is the one named.
        Bad{"TypedWithDatAndNeitherExists", Program::travex, two_beams, "nothere.dat", Setup::no_data_file, 2,
            "Runtime error 2 at $0000000000000201\n  apertura del file dati \"nothere.dat.dat\"\n  INPUTDATISTRUTTURA\n  "
            "TRAVEX\n\n",
            true, false},
        Bad{"EmptyName", Program::travex, two_beams, "", Setup::no_data_file, 2,
            "Runtime error 2 at $0000000000000201\n  apertura del file dati \".dat\"\n  INPUTDATISTRUTTURA\n  TRAVEX\n\n", true,
            false},
        Bad{"MissingFolder", Program::travex, two_beams, "nofolder/case", Setup::no_data_file, 3,
            "Runtime error 3 at $0000000000000201\n  apertura del file dati \"nofolder/case.dat\"\n  INPUTDATISTRUTTURA\n  "
            "TRAVEX\n\n",
            true, false},
        Bad{"DataNameIsAFolder", Program::travex, two_beams, "case", Setup::data_is_folder, 5,
            "Runtime error 5 at $0000000000000201\n  apertura del file dati \"case.dat\"\n  INPUTDATISTRUTTURA\n  TRAVEX\n\n",
            true, false},
        Bad{"UnreadableDataFile", Program::travex, two_beams, "case", Setup::data_unreadable, 5,
            "Runtime error 5 at $0000000000000201\n  apertura del file dati \"case.dat\"\n  INPUTDATISTRUTTURA\n  TRAVEX\n\n",
            true, false},
        Bad{"DataFileReadFails", Program::travex, two_beams, "case", Setup::data_read_fails, 100,
            "Runtime error 100 at $0000000000000202\n  file \"case.dat\", riga 1: errore di lettura\n  INPUTDATISTRUTTURA\n  "
            "TRAVEX\n\n",
            true, false},
        Bad{"NameWithBlanks", Program::travex, two_beams, "two beams", Setup::none, 0,
            ">>>....................................................>>>>>>>> End\n", false, true},
        // NAME.out of 255 bytes, the longest legal name: the report is written.
        Bad{"NameOf251Bytes", Program::travex, two_beams, std::string(251, 'n'), Setup::none, 0,
            ">>>....................................................>>>>>>>> End\n", false, true},
        Bad{"ReportFolderCannotBeWritten", Program::travex, two_beams, "ro/case", Setup::folder_read_only, 5,
            ">>>......................................................>>> Output\nRuntime error 5 at $0000000000000501\n  "
            "OUTPUT\n  TRAVEX\n\n",
            false, false},
        Bad{"ReportNameIsAFolder", Program::travex, two_beams, "case", Setup::report_is_folder, 5,
            ">>>......................................................>>> Output\nRuntime error 5 at $0000000000000501\n  "
            "OUTPUT\n  TRAVEX\n\n",
            false, false},
        Bad{"DiskFull", Program::travex, two_beams, "case", Setup::disk_full, 101,
            ">>>......................................................>>> Output\nRuntime error 101 at $0000000000000502\n  "
            "OUTPUT\n  TRAVEX\n\n",
            false, false},
        Bad{"SoilMissingDataFile", Program::travexsoil, two_soil_beams, "nothere", Setup::no_data_file, 217,
            "An unhandled exception occurred at $0000000000000201 :\nEInputOutputError : File not found\n  apertura del file "
            "dati "
            "\"nothere.dat\"\n  INPUTDATISTRUTTURA\n  TRAVEXSOIL\n\n",
            true, false}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Reading, Catalogue,
    ::testing::Values(
        // Every count past the end of the file reads as 0: an empty model, reported.
        Bad{"EmptyFile", Program::travex, [] { return std::string(); }, "case", Setup::none, 0, "    Titolo struttura : \n",
            false, true},
        // Junk holds NUL bytes: not text, refused at the first one met.
        Bad{"BinaryJunk", Program::travex, binary_junk, "case", Setup::none, 106,
            read_error("0000000000000205", "file \"case.dat\", riga 2: " + not_text, ""), true, false},
        Bad{"TenMegabyteTitle", Program::travex, ten_megabyte_title, "case", Setup::none, 0,
            "    Titolo struttura : " + std::string(60, 'x') + "\n", false, true},
        // 75 characters of two bytes each: 60 characters kept, none split.
        Bad{"LongUtf8Title", Program::travex,
            [] {
                // 75 times the two bytes C3 A8 makes 150 bytes, so a cut counted in bytes would
                // stop after 30 characters instead of 60.
                std::string title;
                for (int i = 0; i < 75; ++i) title += "\xC3\xA8";
                return data_file({sec}, three, {{1, 2}, {2, 3}}, false, title);
            },
            "case", Setup::none, 0, "    Titolo struttura : " + [] {
                // The line end and the next heading follow in the expected text, so a title of 61
                // characters, or half a character after the 60th, does not match.
                std::string title;
                for (int i = 0; i < 60; ++i) title += "\xC3\xA8";
                return title;
            }() + "\n>>> Preprocessing",
            false, true},
        Bad{"CountOfTwoBillionWithThreeRecords", Program::travex, [] { return with_token(4, 1, "2000000000"); }, "case",
            Setup::none, 106, read_error("0000000000000203", "file \"case.dat\", riga 11: valore intero non valido \"ELEMENTI\""),
            true, false},
        Bad{"DecimalComma", Program::travex, [] { return with_token(6, 1, "0,3"); }, "case", Setup::none, 106,
            read_error("0000000000000204", "file \"case.dat\", riga 6: valore reale non valido \"0,3\""), true, false},
        Bad{"PointInAnInteger", Program::travex, [] { return with_token(4, 0, "1.0"); }, "case", Setup::none, 106,
            read_error("0000000000000203", "file \"case.dat\", riga 4: valore intero non valido \"1.0\""), true, false},
        Bad{"IntegerBeyond32Bits", Program::travex, [] { return with_token(4, 1, "3000000000"); }, "case", Setup::none, 106,
            read_error("0000000000000203", "file \"case.dat\", riga 4: valore intero non valido \"3000000000\""), true, false},
        Bad{"LetterForAReal", Program::travex, [] { return with_token(8, 1, "x"); }, "case", Setup::none, 106,
            read_error("0000000000000204", "file \"case.dat\", riga 8: valore reale non valido \"x\""), true, false},
        Bad{"NaNWrittenAsANumber", Program::travex, [] { return with_token(9, 3, "NaN"); }, "case", Setup::none, 106,
            read_error("0000000000000204", "file \"case.dat\", riga 9: valore reale non valido \"NaN\""), true, false},
        Bad{"InfinityWrittenAsANumber", Program::travex, [] { return with_token(9, 3, "inf"); }, "case", Setup::none, 106,
            read_error("0000000000000204", "file \"case.dat\", riga 9: valore reale non valido \"inf\""), true, false},
        Bad{"RealBeyondTheDoubleRange", Program::travex, [] { return with_token(9, 3, "1e999"); }, "case", Setup::none, 106,
            read_error("0000000000000204", "file \"case.dat\", riga 9: valore reale non valido \"1e999\""), true, false},
        Bad{"Utf16WithByteOrderMark", Program::travex, [] { return utf16(two_beams(), true); }, "case", Setup::none, 106,
            read_error("0000000000000205", "file \"case.dat\", riga 1: " + not_text, ""), true, false},
        Bad{"SoilUtf16WithoutByteOrderMark", Program::travexsoil, [] { return utf16(two_soil_beams(), false); }, "case",
            Setup::none, 217,
            "An unhandled exception occurred at $0000000000000205 :\nEDataError : Invalid input\n  file \"case.dat\", riga 1: " +
                not_text + "\n  INPUTDATISTRUTTURA\n  TRAVEXSOIL\n\n",
            true, false},
        Bad{"NulByteInAHeading", Program::travex, [] { return with_token(5, 0, std::string("SEZ\0IONI", 8)); }, "case",
            Setup::none, 106, read_error("0000000000000205", "file \"case.dat\", riga 5: " + not_text), true, false},
        // An endless stream of NUL bytes ends at its first byte.
        Bad{"EndlessZeros", Program::travex, two_beams, "case", Setup::data_zeros, 106,
            read_error("0000000000000205", "file \"case.dat\", riga 1: " + not_text, ""), true, false},
        Bad{"Utf8ByteOrderMarkIsText", Program::travex, [] { return "\xEF\xBB\xBF" + two_beams(); }, "case", Setup::none, 0,
            ">>>>>>>> End\n", false, true},
        // The last element line lacks its last value: the reader finds FINE
        // on the next line, and names the element and its line.
        Bad{"RecordCutShort", Program::travex, [] { return with_token(13, 5, ""); }, "case", Setup::none, 106,
            read_error("0000000000000204",
                       "file \"case.dat\", riga 14: valore reale non valido \"FINE\" (elemento 2, iniziato alla riga 13)"),
            true, false},
        Bad{"FileEndsBeforeTheElements", Program::travex, [] { return two_beams().substr(0, two_beams().find("ELEMENTI")); },
            "case", Setup::none, 106,
            read_error("0000000000000204", "file \"case.dat\", riga 10: manca un valore reale, il file e' finito"), true, false}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Data, Catalogue,
    ::testing::Values(
        Bad{"NodeOutsideTheTable", Program::travex,
            [] {
                // The element joins nodes 1 and 4 while the table ends at 3.
                return data_file({sec}, three, {{1, 4}}, false);
            },
            "case", Setup::none, 106, travex_data_error("Errore nei dati: elemento 1 (riga 12): nodo 4 inesistente (nodi 1..3)"),
            true, false},
        Bad{"SectionOutsideTheTable", Program::travex,
            [] {
                // The third value of an element is its section, counted from 1, so 0 is as invalid
                // as 2 would be with one section.
                return data_file({sec}, three, {{1, 2, 0}}, false);
            },
            "case", Setup::none, 106,
            travex_data_error("Errore nei dati: elemento 1 (riga 12): tipo sezione 0 inesistente (tipi 1..1)"), true, false},
        Bad{"ZeroLength", Program::travex,
            [] {
                // The same node at both ends. Stiffness terms divide by the length, so this has to
                // be refused before they are formed.
                return data_file({sec}, three, {{2, 2}}, false);
            },
            "case", Setup::none, 106, travex_data_error("Errore nei dati: elemento 1 (riga 12): lunghezza nulla, nodi 2 e 2"),
            true, false},
        Bad{"LengthOverflows", Program::travex,
            [] {
                // Each coordinate is finite, but their difference, 2e308, is above the largest
                // double, about 1.8e308, and becomes infinite.
                return data_file({sec}, {{-1e308, 0, 0, 0, 0, 1, 1, 1}, {1e308, 0}}, {{1, 2}}, false);
            },
            "case", Setup::none, 106,
            travex_data_error("Errore nei dati: elemento 1 (riga 11): lunghezza non finita, nodi 1 e 2"), true, false},
        Bad{"NoShearRigidity", Program::travex,
            [] {
                // XHI = 0 makes the product G*XHI*AN zero; the value is not negative, so the
                // checks of sign do not catch it.
                return data_file({{0.3, 0.02, 0.04, 0, 3e7, 1.2e7}}, three, {{1, 2}}, false);
            },
            "case", Setup::none, 106,
            travex_data_error("Errore nei dati: elemento 1 (riga 12): rigidezza a taglio G*XHI*AN nulla (tipo sezione 1)"), true,
            false},
        // A negative section value, named with the section's line: the
        // second section, on line 7, used by the second element.
        Bad{"NegativeArea", Program::travex, [] { return negative_section(0); }, "case", Setup::none, 106,
            travex_data_error("Errore nei dati: tipo sezione 2 (riga 7): area AN negativa"), true, false},
        Bad{"NegativeFlexuralInertia", Program::travex, [] { return negative_section(1); }, "case", Setup::none, 106,
            travex_data_error("Errore nei dati: tipo sezione 2 (riga 7): momento d'inerzia flessionale JF negativo"), true,
            false},
        Bad{"NegativeTorsionalInertia", Program::travex, [] { return negative_section(2); }, "case", Setup::none, 106,
            travex_data_error("Errore nei dati: tipo sezione 2 (riga 7): momento d'inerzia torsionale JT negativo"), true,
            false},
        Bad{"NegativeShearFactor", Program::travex, [] { return negative_section(3); }, "case", Setup::none, 106,
            travex_data_error("Errore nei dati: tipo sezione 2 (riga 7): fattore di taglio XHI negativo"), true, false},
        Bad{"NegativeYoungModulus", Program::travex, [] { return negative_section(4); }, "case", Setup::none, 106,
            travex_data_error("Errore nei dati: tipo sezione 2 (riga 7): modulo di Young E negativo"), true, false},
        // G and XHI both negative give a positive G*XHI*AN, refused all the same.
        Bad{"NegativeShearModulus", Program::travex, [] { return negative_section(5, true); }, "case", Setup::none, 106,
            travex_data_error("Errore nei dati: tipo sezione 2 (riga 7): fattore di taglio XHI negativo"), true, false},
        Bad{"SoilNegativeTorsionalInertia", Program::travexsoil, [] { return negative_section(2, false, true); }, "case",
            Setup::none, 217, soil_data_error("Errore nei dati: tipo sezione 2 (riga 7): momento d'inerzia torsionale JT negativo"),
            true, false},
        Bad{"StiffnessOverflows", Program::travex,
            [] {
                // E*JF = 1e300 * 1e300 overflows, while G*XHI*AN = 1 gets past the check on the
                // shear rigidity.
                return data_file({{1, 1e300, 1e300, 1, 1e300, 1}}, three, {{1, 2}}, false);
            },
            "case", Setup::none, 106, travex_data_error("Errore nei dati: elemento 1 (riga 12): matrice di rigidezza non finita"),
            true, false},
        Bad{"SpanLoadOverflows", Program::travex,
            [] {
                // The load is finite, but 1e308 over a length of 4 puts half of 4e308 on each end,
                // 2e308, beyond the range of a double.
                return data_file({sec}, three, {{1, 2, 1, 1e308}}, false);
            },
            "case", Setup::none, 106,
            travex_data_error("Errore nei dati: elemento 1 (riga 12): carichi nodali equivalenti non finiti"), true, false},
        // 1.7e308 at node 2 and 8e307 from the span load of element 1.
        Bad{"LoadsAddUpBeyondTheRange", Program::travex,
            [] {
                // Half of 1.6e308 over a length of 1 is 8e307, finite by itself; added to 1.7e308
                // it gives 2.5e308. The overflow appears in the sum at the node, so the message
                // names the node, not the element.
                return data_file({sec}, {clamped, {1, 0, 1.7e308}, {2, 0, 0, 0, 0, 1, 1, 1}}, {{1, 2, 1, 1.6e308}, {2, 3}},
                                 false);
            },
            "case", Setup::none, 106, travex_data_error("Errore nei dati: nodo 2 (riga 9): carico non finito"), true, false},
        Bad{"BandBeyondTheMemory", Program::travex, [] { return widest_band(false); }, "case", Setup::none, 203,
            renumbered_analysed + "Runtime error 203 at $0000000000000302\n  MATRICEELASTICA\n  TRAVEX\n\n", true, false,
            std::uint64_t{1} << 20},
        Bad{"SoilBandBeyondTheMemory", Program::travexsoil, [] { return widest_band(true); }, "case", Setup::none, 217,
            renumbered_analysed +
                "An unhandled exception occurred at $0000000000000302 :\nEOutOfMemory : Out of memory\n  MATRICEELASTICA\n  "
                "TRAVEXSOIL\n\n",
            true, false, std::uint64_t{1} << 20},
        Bad{"SoilCoefficientNegative", Program::travexsoil,
            [] {
                return data_file({{0.1, 0.01, 5e-3, 1, 3e7, 1.2e7, -1}}, three, {{1, 2}}, true);
            },
            "case", Setup::none, 217,
            soil_data_error("Errore nei dati: elemento 1 (riga 12): coefficiente di Winkler KF negativo (tipo sezione 1)"), true,
            false},
        Bad{"SoilFlexuralRigidityNotPositive", Program::travexsoil,
            [] {
                // JF is zero, not negative, so it passes the check of sign; the soil beam still
                // needs E*JF above zero, because its ALPHA divides by it.
                return data_file({{0.1, 0, 5e-3, 1, 3e7, 1.2e7, 5e4}}, three, {{1, 2}}, true);
            },
            "case", Setup::none, 217,
            soil_data_error("Errore nei dati: elemento 1 (riga 12): rigidezza flessionale E*JF non positiva (tipo sezione 1)"),
            true, false},
        Bad{"SoilBeamTooLong", Program::travexsoil,
            [] {
                // ALPHA is the fourth root of KF / (4*E*JF): 1e9 / 4e-6 = 2.5e14, whose root is
                // about 3976.35, and times the length 4 it gives the 15905.41 of the message.
                // Hyperbolic functions of a double overflow from about 710 on.
                return data_file({{0.1, 1e-6, 5e-3, 1, 1, 1.2e7, 1e9}}, three, {{1, 2}}, true);
            },
            "case", Setup::none, 217,
            soil_data_error("Errore nei dati: elemento 1 (riga 12): elemento troppo lungo per il suolo: funzioni iperboliche non "
                            "finite (ALPHA*LE = 15905.41)"),
            true, false},
        Bad{"SoilSpanLoadOverflows", Program::travexsoil,
            [] {
                return data_file({soil}, three, {{1, 2, 1, 1e308}}, true);
            },
            "case", Setup::none, 217,
            soil_data_error("Errore nei dati: elemento 1 (riga 12): carichi nodali equivalenti non finiti"), true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Runs that go on after a warning and end with status 1. They leave a report, apart from the cases
// that stop: records miscounted so that reading or a later stage fails, and a solution that does
// not converge. ZerosAfterTheElementsAreSilent is the counterpart, with no warning and status 0.
INSTANTIATE_TEST_SUITE_P(
    Warnings, Catalogue,
    ::testing::Values(
        Bad{"NodeNothingHolds", Program::travex,
            [] {
                // Node 4 belongs to no element and is not held, so its three variables have no
                // stiffness at all and each gets its line.
                return data_file({sec}, {clamped, {4, 0, -10}, {8, 0, 0, 0, 0, 1, 1, 1}, {12, 5}}, {{1, 2}, {2, 3}}, false);
            },
            "case", Setup::none, 1,
            labile(4, "z") + labile(4, "rotx") + labile(4, "roty") + ">>>",
            false, true},
        // Records count by position; a number that differs is said once per table.
        Bad{"NodesOutOfOrder", Program::travex, [] { return with_token(9, 0, "1", with_token(8, 0, "2")); }, "case",
            Setup::none, 1,
            titled + "Attenzione: il nodo alla riga 8 porta il numero 2 ma e' il 1-esimo (vale la posizione)\n>>> Preprocessing",
            false, true},
        Bad{"SectionNumberedFromZero", Program::travex, [] { return with_token(6, 0, "0"); }, "case", Setup::none, 1,
            titled + "Attenzione: il tipo sezione alla riga 6 porta il numero 0 ma e' il 1-esimo (vale la posizione)\n>>> "
                     "Preprocessing",
            false, true},
        Bad{"ElementsNumberedByTens", Program::travex, [] { return with_token(13, 0, "20", with_token(12, 0, "10")); }, "case",
            Setup::none, 1,
            titled + "Attenzione: l'elemento alla riga 12 porta il numero 10 ma e' il 1-esimo (vale la posizione)\n>>> "
                     "Preprocessing",
            false, true},
        // Records beyond a table's count: the line skipped after the table
        // (or, after the elements, the line after it) holds record count + 1.
        Bad{"ElementBeyondTheCount", Program::travex, [] { return with_token(4, 2, "1"); }, "case", Setup::none, 1,
            titled + "Attenzione: la riga 13 sembra un altro elemento (numero 2), ma ne sono contati 1: non e' letta\n>>> "
                     "Preprocessing",
            false, true},
        Bad{"ElementAfterTheClosingLine", Program::travex,
            [] {
                std::string data = with_token(4, 2, "1");
                const std::size_t e2 = data.find("2 2 3 1 0 0\nFINE\n");
                return data.replace(e2, std::string::npos, "FINE\n2 2 3 1 0 0\n");
            },
            "case", Setup::none, 1,
            titled + "Attenzione: la riga 14 sembra un altro elemento (numero 2), ma ne sono contati 1: non e' letta\n>>> "
                     "Preprocessing",
            false, true},
        // The third node is read as the heading, the heading as an element.
        Bad{"NodeBeyondTheCount", Program::travex, [] { return with_token(4, 1, "2"); }, "case", Setup::none, 106,
            read_error("0000000000000203", "file \"case.dat\", riga 11: valore intero non valido \"ELEMENTI\"",
                       titled + "Attenzione: la riga 10 sembra un altro nodo (numero 3), ma ne sono contati 2: non e' letta\n"),
            true, false},
        Bad{"SoilSectionBeyondTheCount", Program::travexsoil,
            [] { return with_token(4, 0, "1", data_file({soil, soil}, three, {{1, 2}, {2, 3}}, true)); }, "case", Setup::none,
            217, "Attenzione: la riga 7 sembra un altro tipo sezione (numero 2), ma ne sono contati 1: non e' letta\n", false,
            false},
        // A closing line of zeros, or of a record numbered other than count + 1, is silent.
        Bad{"ZerosAfterTheElementsAreSilent", Program::travex,
            [] {
                std::string data = two_beams();
                return data.replace(data.find("FINE\n"), std::string::npos, "0 0 0 0 0 0\n5 1 2 1 0 0\n");
            },
            "case", Setup::none, 0, "    Titolo struttura : test model\n>>> Preprocessing Dati\n>>>", false, true},
        // A shear stiffness G*XHI*AN 1e18 times below the bending one: the
        // element's stiffness is lost in rounding, and the displacements do
        // not satisfy the equations they solve.
        Bad{"InaccurateSolution", Program::travex,
            [] {
                return data_file({{0.3, 0.02, 0.04, 1.2, 3e7, 3e-11}}, {clamped, {4, 0, -1}}, {{1, 2}}, false);
            },
            "case", Setup::none, 1, labile(2, "z") + "Attenzione: soluzione poco accurata (residuo relativo 2.67E-005)\n>>>",
            false, true},
        // G 1e16 times below E: the beam's stiffness against deflection is
        // the rounding of terms that cancel, a pivot far below them.
        Bad{"ShearStiffnessLostInRounding", Program::travex,
            [] {
                return data_file({{0.3, 0.02, 0.04, 1.2, 3e7, 3e-9}}, {clamped, {4, 0, -1}}, {{1, 2}}, false);
            },
            "case", Setup::none, 1, labile(2, "z") + ">>>", false, true},
        Bad{"ResultsOverflow", Program::travex,
            [] {
                // A moment of 1e308 is finite and passes the data check; the overflow arises in
                // the results of element 1. That is a warning, so the report is still written.
                return data_file({sec}, {clamped, {4, 0, 0, 1e308}, {8, 0, 0, 0, 0, 1, 1, 1}}, {{1, 2}, {2, 3}}, false);
            },
            "case", Setup::none, 1, "Attenzione: risultati non finiti, elemento 1\n>>>", false, true},
        // A cantilever bent at a right angle and hinged by JT = 0: the leg
        // turns as a rigid body, and dividing by the rounding left in its
        // pivot keeps the refinement from settling.
        Bad{"NoConvergence", Program::travex,
            [] {
                // Unlike the other warnings that end with status 1, this one leaves no report.
                return data_file({{0.3, 0.02, 0, 1.2, 3e7, 1.2e7}}, {clamped, {4, 0, -1}, {4, 4, -1}}, {{1, 2}, {2, 3}}, false);
            },
            "case", Setup::none, 1,
            "Attenzione il loop non converge!\n" + labile(3, "rotx") + labile(3, "roty"),
            false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The load-case file: every error names the file, the line and the column,
// and ends the run before any analysis with code 106.
std::string case_error(const std::string& line, const std::string& program = "TRAVEX")
{
    // One site for every error of the load-case file, in both programs; the message after it tells
    // them apart.
    const std::string site = "0000000000000402";
    const std::string head = program == "TRAVEX" ? "Runtime error 106 at $" + site + "\n"
                                                 : "An unhandled exception occurred at $" + site + " :\nEDataError : Invalid input\n";
    // The file is read after the preprocessing heading has been printed, so that heading comes
    // before the error. line starts with the bare line number, as in "3, colonna 23: ...", because
    // "riga " is added here.
    return preprocessing + head + "  file \"cases.toml\", riga " + line + "\n  CASIDICARICO\n  " + program + "\n\n";
}
Bad bad_cases(const char* name, std::string toml, const std::string& line)
{
    // Stands for travex on the two beams with a good data file, so the load-case file is the one
    // thing wrong. The 0 is memory_limit, which has to be given to reach cases.
    return Bad{name, Program::travex, two_beams, "case", Setup::none, 106, case_error(line), true, false, 0, std::move(toml)};
}
const std::string g2 = "[[case]]\nname = \"G2\"\n";
const std::string lane = "[[lane]]\nname = \"L\"\npath = [ [0.0, 0.0], [8.0, 0.0] ]\n";
const std::string truck = "[[vehicle]]\nname = \"T\"\nwheels = [ { Fz = -100.0 } ]\n";

// One row per rule of the load-case file, each compared with the exact message. Names must be
// defined, not repeated and without control characters; positions must lie on the model; numbers
// must be finite. "Already defined" messages also give the line of the first definition. The last
// two rows run travexsoil, where the error takes its own form and status 217.
INSTANTIATE_TEST_SUITE_P(
    CaseFile, Catalogue,
    ::testing::Values(
        bad_cases("TomlSyntax", g2 + "nodal = [ { node = 2, Fz = -1.0 }\n", "3, colonna 35: sintassi TOML: Error while parsing array: encountered end-of-file"),
        bad_cases("UnknownKey", g2 + "nodal = [ { node = 2, Fx = -1.0 } ]\n", "3, colonna 23: chiave sconosciuta \"Fx\""),
        bad_cases("UnknownTopLevelKey", "[[cases]]\nname = \"G2\"\n", "1, colonna 3: chiave sconosciuta \"cases\""),
        bad_cases("CaseNamedDati", "[[case]]\nname = \"dati\"\n", "2, colonna 8: il nome \"dati\" e' dei carichi del file dati"),
        // A name is written raw into the reports: a control character would
        // end its line (CR, LF), the report (a form feed) or put NUL bytes in.
        bad_cases("NameWithALineEnd", "[[case]]\nname = \"a\\r\\nb\\f\"\n",
                  "2, colonna 8: il nome contiene un carattere di controllo (U+000D)"),
        bad_cases("NameWithANul", "[[combination]]\nname = \"C\\u0000x\"\nfactors = { dati = 1 }\n",
                  "2, colonna 8: il nome contiene un carattere di controllo (U+0000)"),
        bad_cases("NameWithDel", truck + "[[moving]]\nname = \"M\\u007F\"\nvehicles = [\"T\"]\nlanes = []\n",
                  "5, colonna 8: il nome contiene un carattere di controllo (U+007F)"),
        bad_cases("NameWithANextLine", "[[lane]]\nname = \"L\\u0085\"\npath = [ [0.0, 0.0], [8.0, 0.0] ]\n",
                  "2, colonna 8: il nome contiene un carattere di controllo (U+0085)"),
        bad_cases("CaseTwice", g2 + g2, "4, colonna 8: caso \"G2\" gia' definito alla riga 2"),
        bad_cases("CaseUnknownInACombination", g2 + "[[combination]]\nname = \"C\"\nfactors = { dati = 1.0, Q1 = 1.5 }\n",
                  "5, colonna 25: caso \"Q1\" inesistente"),
        bad_cases("CombinationTwice",
                  "[[combination]]\nname = \"C\"\nfactors = { dati = 1 }\n[[combination]]\nname = \"C\"\nfactors = { dati = 2 }\n",
                  "5, colonna 8: combinazione \"C\" gia' definita alla riga 2"),
        bad_cases("CombinationUnknownInAnEnvelope",
                  "[[combination]]\nname = \"C\"\nfactors = { dati = 1 }\n[[envelope]]\nname = \"E\"\ncombinations = [\"C\", \"D\"]\n",
                  "6, colonna 22: combinazione \"D\" inesistente"),
        bad_cases("NodeOutsideTheModel", g2 + "nodal = [ { node = 4, Fz = -1.0 } ]\n", "3, colonna 11: nodo 4 inesistente (nodi 1..3)"),
        bad_cases("ElementOutsideTheModel", g2 + "span = [ { element = 0, pne = -1.0 } ]\n",
                  "3, colonna 10: elemento 0 inesistente (elementi 1..2)"),
        bad_cases("SettlementOnAFreeVariable", g2 + "settlement = [ { node = 2, z = -0.01 } ]\n",
                  "3, colonna 16: cedimento su una variabile libera: nodo 2, variabile z"),
        bad_cases("PointBeyondTheElement", g2 + "point = [ { element = 1, a = 4.5, Fz = -1.0 } ]\n",
                  "3, colonna 11: carico concentrato ad a = 4.5000 fuori dall'elemento 1 (0..4.0000)"),
        bad_cases("PatchBeforeTheElement", g2 + "patch = [ { element = 2, a = -0.5, b = 1.0, q = -1.0 } ]\n",
                  "3, colonna 11: carico ripartito da a = -0.5000 fuori dall'elemento 2 (0..4.0000)"),
        bad_cases("NotFinite", g2 + "nodal = [ { node = 2, Fz = inf } ]\n", "3, colonna 28: \"Fz\" non e' un numero finito"),
        bad_cases("GroupNamesACaseTwice",
                  "[[case]]\nname = \"Q1\"\n[[case]]\nname = \"Q2\"\n[[envelope]]\nname = \"E\"\npermanent = { dati = [1.0, 1.35] }\n"
                  "variable = { Q1 = 1.5, Q2 = 1.5 }\nexclusive = [ [\"Q1\", \"Q2\"], [\"Q2\"] ]\n",
                  "9, colonna 30: il caso \"Q2\" compare due volte nei gruppi esclusivi"),
        bad_cases("EmptyVehicle", "[[vehicle]]\nname = \"T\"\nwheels = []\n",
                  "2, colonna 8: veicolo vuoto: nessuna ruota (wheels) ne' carico di corsia"),
        bad_cases("LaneStepNotPositive", lane + "step = 0.0\n", "4, colonna 8: passo della corsia non positivo"),
        bad_cases("LaneStepTooSmall", lane + "step = 1e-9\n", "4, colonna 8: passo della corsia troppo piccolo: piu' di 100000 passi lungo il percorso"),
        bad_cases("LaneStepSubnormal", lane + "step = 5e-324\n",
                  "4, colonna 8: passo della corsia troppo piccolo: piu' di 100000 passi lungo il percorso"),
        bad_cases("LaneOffTheDeck", "[[lane]]\nname = \"L\"\npath = [ [0.0, 0.0], [8.0, 0.5] ]\n",
                  "3, colonna 22: corsia \"L\" fuori dall'impalcato nel punto (8.0000, 0.5000)"),
        bad_cases("LaneUnknownInAMoving",
                  lane + "[[vehicle]]\nname = \"T\"\nwheels = [ { Fz = -100.0 } ]\n[[moving]]\nname = \"M\"\nvehicles = [\"T\"]\n"
                         "lanes = [\"L\", \"L2\"]\n",
                  "10, colonna 15: corsia \"L2\" inesistente"),
        bad_cases("PerLaneLaneNotOfTheMoving",
                  lane + truck + "[[moving]]\nname = \"M\"\nvehicles = [\"T\"]\nlanes = [\"L\"]\nper_lane = [ { lane = \"L2\", factor = 0.8 } ]\n",
                  "11, colonna 23: la corsia \"L2\" non e' tra le corsie del carico mobile"),
        bad_cases("PerLaneLaneTwice", lane + truck + "[[moving]]\nname = \"M\"\nvehicles = [\"T\"]\nlanes = [\"L\"]\nper_lane = [ { lane = \"L\", factor = 0.8 }, { lane = \"L\", factor = 0.9 } ]\n",
                  "11, colonna 53: corsia \"L\" ripetuta in \"per_lane\""),
        bad_cases("PerLaneWithoutLane", lane + truck + "[[moving]]\nname = \"M\"\nvehicles = [\"T\"]\nlanes = [\"L\"]\nper_lane = [ { factor = 0.8 } ]\n", "11, colonna 14: manca \"lane\""),
        bad_cases("PerLaneLaneNotAName", lane + truck + "[[moving]]\nname = \"M\"\nvehicles = [\"T\"]\nlanes = [\"L\"]\nper_lane = [ { lane = 1 } ]\n", "11, colonna 23: \"lane\" deve essere il nome di una corsia"),
        bad_cases("PerLaneWithoutVehicleNames", lane + truck + "[[moving]]\nname = \"M\"\nvehicles = [\"T\"]\nlanes = [\"L\"]\nper_lane = [ { lane = \"L\", vehicles = [] } ]\n",
                  "11, colonna 39: mancano i nomi di \"vehicles\" = [\"...\"]"),
        bad_cases("PerLaneUnknownVehicle",
                  lane + truck + "[[moving]]\nname = \"M\"\nvehicles = [\"T\"]\nlanes = [\"L\"]\nper_lane = [ { lane = \"L\", vehicles = [\"X\"] } ]\n",
                  "11, colonna 40: veicolo \"X\" inesistente"),
        bad_cases("SimultaneousLaneTwice",
                  lane + truck + "[[moving]]\nname = \"M\"\nvehicles = [\"T\"]\nlanes = [\"L\", \"L\"]\nsimultaneous = true\n",
                  "10, colonna 15: corsia \"L\" ripetuta: caricate insieme, ogni corsia porta un veicolo"),
        bad_cases("SimultaneousNotABoolean",
                  lane + truck + "[[moving]]\nname = \"M\"\nvehicles = [\"T\"]\nlanes = [\"L\"]\nsimultaneous = 1\n",
                  "11, colonna 16: \"simultaneous\" vale true oppure false"),
        bad_cases("AdverseOnlyOneVehicleAtATime",
                  lane + truck + "[[moving]]\nname = \"M\"\nvehicles = [\"T\"]\nlanes = [\"L\"]\nadverse_only = true\n",
                  "11, colonna 16: \"adverse_only\" vale solo con le corsie caricate insieme (simultaneous = true)"),
        bad_cases("ConvoyGapNegative", truck + "[[vehicle]]\nname = \"C\"\nconvoy = { vehicles = [\"T\", \"T\"], gap = -1.0 }\n",
                  "6, colonna 41: distanza fra i veicoli del convoglio negativa"),
        bad_cases("ConvoyGapNotFinite", truck + "[[vehicle]]\nname = \"C\"\nconvoy = { vehicles = [\"T\"], gap = nan }\n",
                  "6, colonna 36: \"gap\" non e' un numero finito"),
        bad_cases("ConvoyWithoutVehicles", truck + "[[vehicle]]\nname = \"C\"\nconvoy = { vehicles = [], gap = 1.0 }\n",
                  "6, colonna 10: mancano i veicoli del convoglio (vehicles = [\"...\"])"),
        bad_cases("ConvoyWithoutGap", truck + "[[vehicle]]\nname = \"C\"\nconvoy = { vehicles = [\"T\"] }\n", "6, colonna 10: manca \"gap\""),
        bad_cases("ConvoyUnknownVehicle", truck + "[[vehicle]]\nname = \"C\"\nconvoy = { vehicles = [\"T\", \"X\"], gap = 1.0 }\n",
                  "6, colonna 29: veicolo \"X\" inesistente"),
        bad_cases("ConvoyOfAConvoy",
                  truck + "[[vehicle]]\nname = \"C\"\nconvoy = { vehicles = [\"T\"], gap = 1.0 }\n[[vehicle]]\nname = \"D\"\n"
                          "convoy = { vehicles = [\"C\"], gap = 1.0 }\n",
                  "9, colonna 24: il convoglio comprende il convoglio \"C\""),
        bad_cases("ConvoyMemberWithALaneLoad",
                  "[[vehicle]]\nname = \"Q\"\nlane_load = { q = -9.0, width = 3.0 }\n[[vehicle]]\nname = \"C\"\n"
                  "convoy = { vehicles = [\"Q\"], gap = 1.0 }\n",
                  "6, colonna 24: il veicolo \"Q\" del convoglio ha un carico di corsia: va dato al convoglio"),
        bad_cases("ConvoyWithWheels",
                  truck + "[[vehicle]]\nname = \"C\"\nwheels = [ { Fz = -1.0 } ]\nconvoy = { vehicles = [\"T\"], gap = 1.0 }\n",
                  "6, colonna 10: un convoglio ha le ruote dei suoi veicoli: \"wheels\" o \"convoy\""),
        bad_cases("UnknownQuantity", "[[influence]]\nname = \"I\"\nquantity = \"bending\"\nelement = 1\ns = 1.0\n",
                  "3, colonna 12: grandezza sconosciuta: \"quantity\" vale z, rotx, roty, reaction, moment, shear oppure torque"),
        Bad{"SoilSettlementOnAFreeVariable", Program::travexsoil, two_soil_beams, "case", Setup::none, 217,
            case_error("3, colonna 16: cedimento su una variabile libera: nodo 2, variabile roty", "TRAVEXSOIL"), true, false, 0,
            g2 + "settlement = [ { node = 2, roty = 0.001 } ]\n"},
        Bad{"SoilInfluenceSurface", Program::travexsoil, two_soil_beams, "case", Setup::none, 217,
            case_error("2, colonna 8: superfici di influenza solo in travex", "TRAVEXSOIL"), true, false, 0,
            "[[influence]]\nname = \"I\"\nquantity = \"z\"\nnode = 1\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tvx::test
