#include "console.hpp"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "errors.hpp"
#include "failure.hpp"
#include "signals.hpp"

namespace tvx {

void StdConsole::clear()
{
    if (isatty(STDOUT_FILENO)) write("\x1b[H\x1b[2J");
}

void StdConsole::write(std::string_view text)
{
    while (!text.empty()) {
        const ssize_t n = ::write(STDOUT_FILENO, text.data(), text.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            throw Failure(posix::code_for_errno(errno, true), Site::console_write);
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

// Read byte by byte, so that nothing after the line is taken from the input:
// what follows stays there for the key wait to see.
std::string StdConsole::read_line()
{
    std::string line;
    for (;;) {
        char c = 0;
        const ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EBADF) break;  // no standard input: an empty line
            throw Failure(posix::code_for_errno(errno, false), Site::console_read);
        }
        if (n == 0 || c == '\n') break;
        line += c;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

namespace {

// The terminal's mode while a key is awaited in raw mode, restored on every
// way out, a signal that ends the process included.
termios saved_mode;
volatile std::sig_atomic_t raw_mode_on = 0;

void restore_mode()
{
    if (raw_mode_on) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_mode);
        raw_mode_on = 0;
    }
}

}  // namespace

void StdConsole::wait_key()
{
    if (!isatty(STDIN_FILENO)) {
        // Not a terminal: input available, end of input, or no input at all ends the wait.
        pollfd p{STDIN_FILENO, POLLIN, 0};
        while (poll(&p, 1, -1) < 0 && errno == EINTR) {
        }
        return;
    }
    if (tcgetattr(STDIN_FILENO, &saved_mode) != 0) return;
    termios raw = saved_mode;
    // No line editing, no echo, and Ctrl-C is a key like any other.
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    restore_on_signal(restore_mode);
    raw_mode_on = 1;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0) {
        char c = 0;
        while (::read(STDIN_FILENO, &c, 1) < 0 && errno == EINTR) {
        }
    }
    restore_mode();
    restore_on_signal(nullptr);
}

}  // namespace tvx
