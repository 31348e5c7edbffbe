// The outputs of a run on the host file system: written under short
// temporary names, put in place together or not at all, and removed when a
// signal ends the process while they are written.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <process.h>
#else
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "failure.hpp"
#include "signals.hpp"
#include "textfile.hpp"

namespace tvx {
namespace {

namespace fs = std::filesystem;

class HostOutputs : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        dir = fs::temp_directory_path() / ("tvx_outputs_" + std::to_string(getpid()) + "_" + name);
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    void put(const std::string& name, const std::string& text) const { std::ofstream(dir / name, std::ios::binary) << text; }
    std::string get(const std::string& name) const
    {
        std::ifstream in(dir / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Every name in the folder, sorted.
    std::vector<std::string> names() const
    {
        std::vector<std::string> v;
        for (const auto& e : fs::directory_iterator(dir)) v.push_back(e.path().filename().string());
        std::sort(v.begin(), v.end());
        return v;
    }
    // The names of temporary files in the folder.
    std::vector<std::string> temps() const
    {
        std::vector<std::string> v;
        for (const std::string& n : names())
            if (n.starts_with("tvx-") && n.ends_with(".tmp")) v.push_back(n);
        return v;
    }
    // Begin name in the set with text and commit it.
    static void write(Outputs& set, const std::string& name, const std::string& text)
    {
        std::unique_ptr<OutFile> f = set.create(name);
        f->write(text);
        f->commit();
    }

    fs::path dir;
};

TEST_F(HostOutputs, TakeTheirNamesTogetherWhenTheSetIsCommitted)
{
    put("case.out", "earlier report");
    put("case.json", "earlier json");
    HostFileSystem files(dir.string());
    Outputs set(files);
    write(set, "case.out", "new report");
    write(set, "case.json", "new json");
    write(set, "case.svg", "new drawing");
    // Complete, but under temporary names beside the earlier files.
    EXPECT_EQ(temps().size(), 3u);
    for (const std::string& t : temps()) EXPECT_EQ(t.size(), 14u) << t;
    EXPECT_EQ(get("case.out"), "earlier report");
    EXPECT_EQ(get("case.json"), "earlier json");
    set.commit();
    EXPECT_EQ(names(), (std::vector<std::string>{"case.json", "case.out", "case.svg"}));
    EXPECT_EQ(get("case.out"), "new report");
    EXPECT_EQ(get("case.json"), "new json");
    EXPECT_EQ(get("case.svg"), "new drawing");
#ifndef _WIN32
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(fs::status(dir / "case.out").permissions(), static_cast<fs::perms>(0666 & ~mask));
#endif
}

// Whatever fails, no file of the set changes and no temporary file stays.
TEST_F(HostOutputs, FailureOrDiscardLeavesEveryEarlierFile)
{
    enum class Failing { put_in_place, discarded, never_committed, destroyed };
    for (Failing how : {Failing::put_in_place, Failing::discarded, Failing::never_committed, Failing::destroyed}) {
        SCOPED_TRACE(static_cast<int>(how));
        fs::remove_all(dir);
        fs::create_directories(dir);
        put("case.out", "earlier report");
        HostFileSystem files(dir.string());
        {
            Outputs set(files);
            write(set, "case.out", "new report");
            write(set, "case.svg", "new drawing");
            if (how == Failing::never_committed) {
                std::unique_ptr<OutFile> f = set.create("case.json");
                f->write("half a document");
                set.commit();
                EXPECT_EQ(get("case.out"), "new report");
                EXPECT_FALSE(fs::exists(dir / "case.json"));
                continue;
            }
            write(set, "case.json", "new json");
            if (how == Failing::put_in_place) {
                // The last name becomes a folder with a file in it after its file was begun.
                fs::create_directory(dir / "case.json");
                put("case.json/inside", "x");
                try {
                    set.commit();
                    ADD_FAILURE() << "no failure";
                } catch (const Failure& f) {
                    EXPECT_EQ(f.code(), code::access_denied);
                    EXPECT_EQ(f.site(), Site::report_close);
                }
                set.discard();
                EXPECT_EQ(get("case.json/inside"), "x");
                fs::remove_all(dir / "case.json");
            } else if (how == Failing::discarded) {
                set.discard();
            }
        }
        EXPECT_EQ(names(), (std::vector<std::string>{"case.out"}));
        EXPECT_EQ(get("case.out"), "earlier report");
    }
}

// The temporary name is short: a base name of up to 251 bytes, whose
// NAME.out is a legal name of 255 bytes, gets its file.
TEST_F(HostOutputs, LongestLegalNamesGetTheirFiles)
{
    for (std::size_t base : {242u, 251u}) {
        const std::string name = std::string(base, 'n') + ".out";
        HostFileSystem files(dir.string());
        Outputs set(files);
        write(set, name, "report");
        set.commit();
        EXPECT_EQ(get(name), "report") << base;
    }
    EXPECT_TRUE(temps().empty());
}

#ifndef _WIN32
// A signal that ends the process while outputs are written removes their
// temporary files first; the process still ends by that signal.
TEST_F(HostOutputs, SignalEndingTheProcessRemovesTheTemporaryFiles)
{
    put("case.out", "earlier report");
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM}) {
        SCOPED_TRACE(strsignal(sig));
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            const rlimit no_core{0, 0};
            setrlimit(RLIMIT_CORE, &no_core);
            HostFileSystem files(dir.string());
            Outputs set(files);
            write(set, "case.out", "new report");
            std::unique_ptr<OutFile> f = set.create("case.json");
            f->write("half a document");
            if (std::distance(fs::directory_iterator(dir), fs::directory_iterator()) != 3) _exit(2);
            raise(sig);
            _exit(3);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), sig);
        EXPECT_EQ(names(), (std::vector<std::string>{"case.out"}));
        EXPECT_EQ(get("case.out"), "earlier report");
    }
}

// A signal for the process that comes while a step is held, with a second
// thread to take it (as an idle thread of the factorisation would), waits
// for the step to end: the file created meanwhile is removed too, and the
// process ends by the signal after the hold.
TEST_F(HostOutputs, SignalTakenByAnotherThreadWaitsForTheHeldStep)
{
    put("case.out", "earlier report");
    int marks[2];
    ASSERT_EQ(pipe(marks), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const rlimit no_core{0, 0};
        setrlimit(RLIMIT_CORE, &no_core);
        close(marks[0]);
        HostFileSystem files(dir.string());
        Outputs set(files);
        write(set, "case.out", "new report");
        std::unique_ptr<OutFile> json = set.create("case.json");
        json->write("half a document");
        std::thread([] {
            for (;;) pause();
        }).detach();
        {
            const SignalsHeld hold;
            kill(getpid(), SIGTERM);
            usleep(100000);
            std::unique_ptr<OutFile> svg = set.create("case.svg");
            if (::write(marks[1], "held", 4) != 4) _exit(2);
            static_cast<void>(svg.release());
        }
        for (;;) pause();
    }
    close(marks[1]);
    char mark[8] = {};
    const ssize_t got = read(marks[0], mark, sizeof mark);
    close(marks[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_EQ(std::string(mark, got > 0 ? static_cast<std::size_t>(got) : 0), "held");
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_EQ(names(), (std::vector<std::string>{"case.out"}));
    EXPECT_EQ(get("case.out"), "earlier report");
}
#endif

}  // namespace
}  // namespace tvx
