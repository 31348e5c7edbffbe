#include "signals.hpp"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>

namespace tvx {

namespace {

std::array<std::atomic<const char*>, 16> temp_files{};
std::atomic<void (*)()> terminal_restore{nullptr};

// A signal for the process goes to any of its threads that does not block
// it: while the thread that holds signals blocks them, another one (a
// thread of the factorisation, idle) may take it. So a hold is also said
// here, and so is a handler that is ending the process: each waits for the
// other, and the list of files never changes under a handler at work.
std::atomic<bool> holding{false};
std::atomic<int> ending{0};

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
    ending.fetch_add(1);
    // On another thread than the one holding signals: its steps end first.
    while (holding.load()) ::poll(nullptr, 0, 1);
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

// The holds of the thread that writes the outputs, nested.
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
    // Only the handler holds a signal that another thread takes: it must be
    // in place before the first step, not once a file has been created.
    take_over_signals();
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &held_from);
    holding.store(true);
    if (ending.load() == 0) return;
    // A handler on another thread is ending the process: the steps must not
    // begin, and it goes on once the hold is given up.
    holding.store(false);
    for (;;) ::pause();
}

SignalsHeld::~SignalsHeld()
{
    if (--held > 0) return;
    holding.store(false);
    pthread_sigmask(SIG_SETMASK, &held_from, nullptr);
}

}  // namespace tvx
