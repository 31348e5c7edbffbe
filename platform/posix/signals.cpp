#include "signals.hpp"

#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>

namespace tvx {

namespace {

std::array<std::atomic<const char*>, 16> temp_files{};
std::atomic<void (*)()> terminal_restore{nullptr};

// Signals whose default is not to end the process, and the two that cannot
// be caught.
bool ends_the_process(int sig)
{
    switch (sig) {
    case SIGCHLD:
    case SIGCONT:
    case SIGURG:
    case SIGWINCH:
    case SIGTSTP:
    case SIGTTIN:
    case SIGTTOU:
    case SIGSTOP:
    case SIGKILL: return false;
    default: return true;
    }
}

extern "C" void end_on_signal(int sig)
{
    for (std::atomic<const char*>& f : temp_files)
        if (const char* path = f.load()) ::unlink(path);
    if (void (*restore)() = terminal_restore.load()) restore();
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
    // Delivered, with the default action, once the handler returns.
    raise(sig);
}

// Take over every signal that would end the process by default; one that
// is ignored (nohup, SIGPIPE) or handled elsewhere (a sanitizer) is left so.
void take_over_signals()
{
    static bool done = false;
    if (done) return;
    done = true;
    for (int sig = 1; sig <= SIGRTMAX; ++sig) {
        if (!ends_the_process(sig)) continue;
        struct sigaction old {};
        if (sigaction(sig, nullptr, &old) != 0 || (old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL) continue;
        struct sigaction act {};
        act.sa_handler = end_on_signal;
        sigemptyset(&act.sa_mask);
        act.sa_flags = SA_RESTART;
        sigaction(sig, &act, nullptr);
    }
}

int held = 0;
sigset_t held_from;

}  // namespace

int remove_on_signal(const char* path)
{
    take_over_signals();
    for (std::size_t i = 0; i < temp_files.size(); ++i) {
        const char* expected = nullptr;
        if (temp_files[i].compare_exchange_strong(expected, path)) return static_cast<int>(i);
    }
    return -1;
}

void release_on_signal(int slot)
{
    if (slot >= 0) temp_files[static_cast<std::size_t>(slot)].store(nullptr);
}

void restore_on_signal(void (*restore)())
{
    if (restore) take_over_signals();
    terminal_restore.store(restore);
}

SignalsHeld::SignalsHeld()
{
    if (held++ > 0) return;
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &held_from);
}

SignalsHeld::~SignalsHeld()
{
    if (--held > 0) return;
    sigprocmask(SIG_SETMASK, &held_from, nullptr);
}

}  // namespace tvx
