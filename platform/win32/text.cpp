/*
 * Converts between UTF-8 and UTF-16 in two passes: a first call without a buffer returns the
 * length needed, the string is resized to it, and a second call fills it. Lengths are passed
 * explicitly, so no terminator is counted and embedded NULs are kept. A separate function sorts
 * Windows error codes into failure codes.
 */
#include "text.hpp"

#include <windows.h>

#include <climits>

#include "failure.hpp"

namespace tvx::win32 {

bool to_wide(std::string_view text, std::wstring& wide)
{
    wide.clear();
    // The conversion call fails on a zero length, so empty text has to succeed before it.
    if (text.empty()) return true;
    if (text.size() > INT_MAX) return false;
    const int n = static_cast<int>(text.size());
    // The flag makes an invalid sequence return 0 here; a valid two-byte "é" gives size 1.
    const int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), n, nullptr, 0);
    if (size <= 0) return false;
    wide.resize(static_cast<std::size_t>(size));
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), n, wide.data(), size) == size;
}

std::wstring to_wide_lenient(std::string_view text)
{
    std::wstring wide;
    // Empty and over-long input both give an empty string, with no error reported.
    if (text.empty() || text.size() > INT_MAX) return wide;
    const int n = static_cast<int>(text.size());
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), n, nullptr, 0);
    if (size <= 0) return wide;
    wide.resize(static_cast<std::size_t>(size));
    MultiByteToWideChar(CP_UTF8, 0, text.data(), n, wide.data(), size);
    return wide;
}

std::string to_utf8(std::wstring_view wide)
{
    std::string text;
    if (wide.empty() || wide.size() > INT_MAX) return text;
    const int n = static_cast<int>(wide.size());
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), n, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return text;
    text.resize(static_cast<std::size_t>(size));
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), n, text.data(), size, nullptr, nullptr);
    return text;
}

int code_for_error(unsigned long err, bool writing)
{
    switch (err) {
    case ERROR_FILE_NOT_FOUND: return code::file_not_found;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH: return code::invalid_filename;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT: return code::access_denied;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_FILE_TOO_LARGE: return code::disk_full;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return code::out_of_memory;
    // An unlisted error says only which way the data went: write_error when writing, else
    // read_error.
    default: return writing ? code::write_error : code::read_error;
    }
}

}  // namespace tvx::win32
