#include "signals.hpp"

#include <windows.h>

#include <array>
#include <atomic>

namespace tvx {

namespace {

std::array<std::atomic<const char*>, 16> temp_files{};
std::atomic<void (*)()> console_restore{nullptr};

// Held by SignalsHeld, and for good by the handler once the process is to
// end: the steps in between run whole, and none begins after the cleanup.
struct Lock {
    CRITICAL_SECTION section;
    Lock() { InitializeCriticalSection(&section); }
};
CRITICAL_SECTION* held()
{
    static Lock lock;
    return &lock.section;
}

// Ctrl-C, Ctrl-Break, the console window closed, the user logging off or the
// system shutting down: the handler runs on a thread of its own, and the
// process ends when it returns FALSE (the default handler's ExitProcess).
BOOL WINAPI end_on_event(DWORD)
{
    EnterCriticalSection(held());
    for (std::atomic<const char*>& f : temp_files) {
        const char* path = f.load();
        if (!path) continue;
        static wchar_t wide[32768];
        if (MultiByteToWideChar(CP_UTF8, 0, path, -1, wide, static_cast<int>(std::size(wide))) > 0) DeleteFileW(wide);
    }
    if (void (*restore)() = console_restore.load()) restore();
    return FALSE;
}

void take_over_events()
{
    static const bool done = SetConsoleCtrlHandler(end_on_event, TRUE) != 0;
    (void)done;
}

}  // namespace

int remove_on_signal(const char* path)
{
    take_over_events();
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
    if (restore) take_over_events();
    console_restore.store(restore);
}

SignalsHeld::SignalsHeld() { EnterCriticalSection(held()); }

SignalsHeld::~SignalsHeld() { LeaveCriticalSection(held()); }

}  // namespace tvx
