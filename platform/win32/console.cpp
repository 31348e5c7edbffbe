#include "console.hpp"

#include <windows.h>

#include <atomic>
#include <string>

#include "failure.hpp"
#include "signals.hpp"
#include "text.hpp"

namespace tvx {

namespace {

HANDLE std_handle(DWORD which)
{
    const HANDLE h = GetStdHandle(which);
    return h == INVALID_HANDLE_VALUE ? nullptr : h;
}

bool is_console(HANDLE h)
{
    DWORD mode = 0;
    return h != nullptr && GetConsoleMode(h, &mode) != 0;
}

// Shift, Ctrl, Alt and the lock keys alone are no key press.
bool is_modifier(WORD key)
{
    switch (key) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_LWIN:
    case VK_RWIN:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL: return true;
    default: return false;
    }
}

// The console input's mode while a key is awaited, restored on every way
// out, Ctrl-Break and the window closed included (Ctrl-C is an ordinary key
// while the mode is set).
HANDLE mode_handle = nullptr;
DWORD saved_mode = 0;
std::atomic<bool> raw_mode_on{false};

void restore_mode()
{
    if (raw_mode_on.exchange(false)) SetConsoleMode(mode_handle, saved_mode);
}

}  // namespace

void StdConsole::clear()
{
    const HANDLE out = std_handle(STD_OUTPUT_HANDLE);
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (out == nullptr || GetConsoleScreenBufferInfo(out, &info) == 0) return;
    const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
    const COORD home{0, 0};
    DWORD done = 0;
    FillConsoleOutputCharacterW(out, L' ', cells, home, &done);
    FillConsoleOutputAttribute(out, info.wAttributes, cells, home, &done);
    SetConsoleCursorPosition(out, home);
}

// A console is written as text, from UTF-8 to its wide characters; anything
// else gets the bytes as they are.
void StdConsole::write(std::string_view text)
{
    const HANDLE out = std_handle(STD_OUTPUT_HANDLE);
    if (out == nullptr) throw Failure(code::write_error, Site::console_write);
    if (is_console(out)) {
        const std::wstring wide = win32::to_wide_lenient(text);
        std::wstring_view rest = wide;
        while (!rest.empty()) {
            DWORD n = 0;
            const DWORD chunk = rest.size() < 8192 ? static_cast<DWORD>(rest.size()) : 8192;
            if (WriteConsoleW(out, rest.data(), chunk, &n, nullptr) == 0 || n == 0)
                throw Failure(win32::code_for_error(GetLastError(), true), Site::console_write);
            rest.remove_prefix(n);
        }
        return;
    }
    while (!text.empty()) {
        DWORD n = 0;
        const DWORD chunk = text.size() < (1u << 30) ? static_cast<DWORD>(text.size()) : (1u << 30);
        if (WriteFile(out, text.data(), chunk, &n, nullptr) == 0)
            throw Failure(win32::code_for_error(GetLastError(), true), Site::console_write);
        text.remove_prefix(n);
    }
}

// From a console, the line as typed (wide characters, as UTF-8); from a pipe
// or file, byte by byte, so that nothing after the line is taken from the
// input: what follows stays there for the key wait to see.
std::string StdConsole::read_line()
{
    const HANDLE in = std_handle(STD_INPUT_HANDLE);
    std::string line;
    if (in == nullptr) return line;  // no standard input: an empty line
    if (is_console(in)) {
        std::wstring wide;
        for (;;) {
            wchar_t c = 0;
            DWORD n = 0;
            if (ReadConsoleW(in, &c, 1, &n, nullptr) == 0)
                throw Failure(win32::code_for_error(GetLastError(), false), Site::console_read);
            if (n == 0 || c == L'\n') break;
            wide += c;
        }
        line = win32::to_utf8(wide);
    } else {
        for (;;) {
            char c = 0;
            DWORD n = 0;
            if (ReadFile(in, &c, 1, &n, nullptr) == 0) {
                const DWORD err = GetLastError();
                if (err == ERROR_BROKEN_PIPE || err == ERROR_HANDLE_EOF || err == ERROR_INVALID_HANDLE) break;
                throw Failure(win32::code_for_error(err, false), Site::console_read);
            }
            if (n == 0 || c == '\n') break;
            line += c;
        }
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

void StdConsole::wait_key()
{
    const HANDLE in = std_handle(STD_INPUT_HANDLE);
    if (in == nullptr) return;
    if (!is_console(in)) {
        // A pipe: input available or its end ends the wait; a file or a
        // device has its input at hand.
        if (GetFileType(in) != FILE_TYPE_PIPE) return;
        DWORD available = 0;
        while (PeekNamedPipe(in, nullptr, 0, nullptr, &available, nullptr) != 0 && available == 0) Sleep(10);
        return;
    }
    DWORD mode = 0;
    if (GetConsoleMode(in, &mode) == 0) return;
    mode_handle = in;
    saved_mode = mode;
    restore_on_signal(restore_mode);
    raw_mode_on = true;
    // No line editing, no echo, and Ctrl-C is a key like any other.
    if (SetConsoleMode(in, mode & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT)) != 0) {
        for (;;) {
            INPUT_RECORD record;
            DWORD n = 0;
            if (ReadConsoleInputW(in, &record, 1, &n) == 0) break;
            if (n == 1 && record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown &&
                !is_modifier(record.Event.KeyEvent.wVirtualKeyCode))
                break;
        }
    }
    restore_mode();
    restore_on_signal(nullptr);
}

}  // namespace tvx
