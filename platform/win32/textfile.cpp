#include "textfile.hpp"

#include <windows.h>

#include <cstdint>
#include <string>

#include "failure.hpp"
#include "text.hpp"

namespace tvx {

namespace {

class HostInFile final : public InFile {
public:
    explicit HostInFile(HANDLE h) : h_(h) {}
    ~HostInFile() override { CloseHandle(h_); }
    HostInFile(const HostInFile&) = delete;
    HostInFile& operator=(const HostInFile&) = delete;

    std::size_t read(char* buf, std::size_t n) override
    {
        DWORD got = 0;
        const DWORD want = n < (1u << 30) ? static_cast<DWORD>(n) : (1u << 30);
        if (ReadFile(h_, buf, want, &got, nullptr) == 0) {
            const DWORD err = GetLastError();
            if (err == ERROR_HANDLE_EOF || err == ERROR_BROKEN_PIPE) return 0;
            throw Failure(win32::code_for_error(err, false), Site::data_read);
        }
        return got;
    }

private:
    HANDLE h_;
};

// Written under a temporary name beside the target and moved over it on
// commit, so that a failed run never leaves a truncated report in place of
// a good one.
class HostOutFile final : public OutFile {
public:
    HostOutFile(HANDLE h, std::wstring temp, std::wstring target) : h_(h), temp_(std::move(temp)), target_(std::move(target)) {}
    ~HostOutFile() override
    {
        if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
        if (!committed_) DeleteFileW(temp_.c_str());
    }
    HostOutFile(const HostOutFile&) = delete;
    HostOutFile& operator=(const HostOutFile&) = delete;

    void write(std::string_view bytes) override
    {
        while (!bytes.empty()) {
            DWORD n = 0;
            const DWORD chunk = bytes.size() < (1u << 30) ? static_cast<DWORD>(bytes.size()) : (1u << 30);
            if (WriteFile(h_, bytes.data(), chunk, &n, nullptr) == 0)
                throw Failure(win32::code_for_error(GetLastError(), true), Site::report_write);
            bytes.remove_prefix(n);
        }
    }

    void commit() override
    {
        const HANDLE h = h_;
        h_ = INVALID_HANDLE_VALUE;
        if (CloseHandle(h) == 0) throw Failure(win32::code_for_error(GetLastError(), true), Site::report_close);
        if (MoveFileExW(temp_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0)
            throw Failure(win32::code_for_error(GetLastError(), true), Site::report_close);
        committed_ = true;
    }

private:
    HANDLE h_;
    std::wstring temp_;
    std::wstring target_;
    bool committed_ = false;
};

// The name as Windows takes it. A name with a NUL byte, or that is not UTF-8,
// cannot be handed to the system without opening another file.
std::wstring system_name(const std::string& name, Site site)
{
    std::wstring wide;
    if (name.find('\0') != std::string::npos || !win32::to_wide(name, wide)) throw Failure(code::invalid_filename, site);
    return wide;
}

bool is_folder(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

std::string HostFileSystem::path(const std::string& name) const
{
    const bool absolute =
        !name.empty() && (name.front() == '/' || name.front() == '\\' || (name.size() >= 2 && name[1] == ':'));
    if (dir_.empty() || absolute) return name;
    return dir_ + "/" + name;
}

std::unique_ptr<InFile> HostFileSystem::open_read(const std::string& name)
{
    const std::wstring p = system_name(path(name), Site::data_open);
    const HANDLE h = CreateFileW(p.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD err = GetLastError();
        throw Failure(is_folder(p) ? code::access_denied : win32::code_for_error(err, false), Site::data_open);
    }
    return std::make_unique<HostInFile>(h);
}

std::unique_ptr<OutFile> HostFileSystem::create(const std::string& name)
{
    const std::wstring target = system_name(path(name), Site::report_create);
    if (is_folder(target)) throw Failure(code::access_denied, Site::report_create);
    // A temporary name not yet taken: the target's with ".tmp" and six
    // letters drawn from the process, the clock and a count.
    static std::uint32_t count = 0;
    std::uint32_t seed = GetCurrentProcessId() * 2654435761u ^ static_cast<std::uint32_t>(GetTickCount64());
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::uint32_t x = seed + 40503u * ++count;
        std::wstring temp = target + L".tmp";
        for (int k = 0; k < 6; ++k) {
            temp += static_cast<wchar_t>(L'a' + x % 26);
            x /= 26;
        }
        const HANDLE h = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) return std::make_unique<HostOutFile>(h, std::move(temp), target);
        const DWORD err = GetLastError();
        if (err != ERROR_FILE_EXISTS && err != ERROR_ALREADY_EXISTS)
            throw Failure(win32::code_for_error(err, true), Site::report_create);
        seed = seed * 1103515245u + 12345u;
    }
    throw Failure(code::write_error, Site::report_create);
}

}  // namespace tvx
