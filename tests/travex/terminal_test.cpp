// The real program in a terminal: the console is cleared, the name is typed
// at the prompt, and the closing key is taken in raw mode, consumed, and the
// terminal's mode restored, also when the key is Ctrl-C, and also when a
// signal from outside ends the program at the key wait.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Runs the program as a child on a new pseudo-terminal: the test types and reads the screen
// through the master, and keeps the slave open to inspect the terminal's mode even after the child
// has ended. Each round calls start(), waits with read_until() for the prompt, types the name,
// waits for the end line, then sends a key or signal and collects the result with wait_exit(). The
// text read gathers in screen, which a new round must clear, or old text would satisfy
// read_until().
class Terminal : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("travex_terminal_" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::copy_file(fs::path(TVX_SOURCE_DIR) / "examples/travex/two_beams.dat", dir / "two_beams.dat");
    }
    void TearDown() override
    {
        // Still open only when a failed assertion left a round early; a finished round sets both
        // to -1.
        if (master >= 0) close(master);
        if (slave >= 0) close(slave);
        fs::remove_all(dir);
    }

    void start()
    {
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // A new session has no controlling terminal, which TIOCSCTTY requires; with one,
            // Ctrl-C in cooked mode would raise SIGINT in the child.
            setsid();
            ioctl(slave, TIOCSCTTY, 0);
            dup2(slave, 0);
            dup2(slave, 1);
            dup2(slave, 2);
            // SIGQUIT dumps core by default; a zero limit prevents the file.
            const rlimit no_core{0, 0};
            setrlimit(RLIMIT_CORE, &no_core);
            // _exit skips the test runner's exit handlers copied by fork; 120 and 121 tell a
            // failed chdir from a failed exec in wait_exit().
            if (chdir(dir.c_str()) != 0) _exit(120);
            execl(TVX_PROGRAM, TVX_PROGRAM, static_cast<char*>(nullptr));
            _exit(121);
        }
    }

    // Read what the program writes until text appears (or 10 s pass).
    bool read_until(const std::string& text)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (screen.find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() > end) return false;
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, 100) > 0) {
                char buf[4096];
                const ssize_t n = read(master, buf, sizeof buf);
                if (n <= 0) return false;
                screen.append(buf, static_cast<std::size_t>(n));
            }
        }
        return true;
    }

    void type(const std::string& keys) const
    {
        ASSERT_EQ(write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }

    tcflag_t lflag() const
    {
        termios t{};
        tcgetattr(slave, &t);
        return t.c_lflag;
    }

    // Exit codes stay below 256, so adding 1000 keeps signals distinct: SIGTERM (15) gives 1015.
    // After 100 waits of 0.1 s the child is killed and reaped, and the result is -1.
    int wait_exit()
    {
        int status = 0;
        for (int i = 0; i < 100; ++i) {
            if (waitpid(child, &status, WNOHANG) == child)
                return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
            usleep(100000);
        }
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        return -1;
    }

    fs::path dir;
    int master = -1;
    int slave = -1;
    pid_t child = -1;
    std::string screen;
};

TEST_F(Terminal, KeyTakenInRawModeConsumedAndModeRestored)
{
    for (const char* key : {"x", "\x03"}) {
        SCOPED_TRACE(key[0] == 'x' ? "key x" : "Ctrl-C");
        screen.clear();
        start();
        ASSERT_TRUE(read_until("    Nome del file dati ....... ")) << screen;
        // Cursor home (3 bytes) and erase display (4 bytes) must come before any other output.
        EXPECT_EQ(screen.substr(0, 7), "\x1b[H\x1b[2J");
        const tcflag_t cooked = lflag();
        type("two_beams\r");
        ASSERT_TRUE(read_until(">>>....................................................>>>>>>>> End")) << screen;
        // The wait puts the terminal in raw mode: no line editing, no echo, no signals.
        for (int i = 0; i < 500 && (lflag() & ICANON); ++i) usleep(20000);
        // The wait above also ends after 500 x 20 ms = 10 s, so this check decides whether raw
        // mode was reached.
        EXPECT_EQ(lflag() & (ICANON | ECHO | ISIG), 0u);
        type(key);
        // With ISIG still on, Ctrl-C would end the child by SIGINT and give 1002 instead of 0.
        EXPECT_EQ(wait_exit(), 0) << screen;
        EXPECT_EQ(lflag(), cooked);
        pollfd p{slave, POLLIN, 0};
        EXPECT_EQ(poll(&p, 1, 50), 0) << "the key was left for the shell";
        EXPECT_TRUE(fs::exists(dir / "two_beams.out"));
        // Closed only now, since lflag() and the poll need the slave; -1 stops TearDown() closing
        // the same numbers again.
        close(master);
        close(slave);
        master = slave = -1;
    }
}

TEST_F(Terminal, SignalEndingTheProgramAtTheKeyWaitRestoresTheMode)
{
    for (int sig : {SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGTERM, SIGHUP, SIGPROF}) {
        SCOPED_TRACE(strsignal(sig));
        screen.clear();
        start();
        ASSERT_TRUE(read_until("    Nome del file dati ....... ")) << screen;
        const tcflag_t cooked = lflag();
        type("two_beams\r");
        ASSERT_TRUE(read_until(">>>....................................................>>>>>>>> End")) << screen;
        for (int i = 0; i < 500 && (lflag() & ICANON); ++i) usleep(20000);
        // A signal sent before raw mode would prove nothing, as there would be no changed mode to
        // restore.
        ASSERT_EQ(lflag() & (ICANON | ECHO | ISIG), 0u);
        kill(child, sig);
        // The program must still die of the signal itself after restoring the mode; a normal exit
        // would give a value below 256.
        EXPECT_EQ(wait_exit(), 1000 + sig) << screen;
        EXPECT_EQ(lflag(), cooked);
        close(master);
        close(slave);
        master = slave = -1;
    }
}

}  // namespace
