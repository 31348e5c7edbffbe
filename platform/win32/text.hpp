// Text between the programs, which hold UTF-8, and the wide-character
// interface of Windows; and the failure code of a Windows error.
#pragma once

#include <string>
#include <string_view>

namespace tvx::win32 {

// UTF-8 as UTF-16; false when text is not valid UTF-8.
bool to_wide(std::string_view text, std::wstring& wide);
// UTF-8 as UTF-16, each invalid sequence as U+FFFD.
std::wstring to_wide_lenient(std::string_view text);
// UTF-16 as UTF-8 (an unpaired surrogate becomes U+FFFD).
std::string to_utf8(std::wstring_view wide);

// Failure code of a failed open, read or write that set error err.
int code_for_error(unsigned long err, bool writing);

}  // namespace tvx::win32
