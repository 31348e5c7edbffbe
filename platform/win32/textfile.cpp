#include "textfile.hpp"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "failure.hpp"
#include "signals.hpp"
#include "text.hpp"

namespace tvx {

namespace {

// The name as Windows takes it. A name with a NUL byte, or that is not UTF-8,
// cannot be handed to the system without opening another file. A path
// longer than the old limit of 260 characters is given in full, in the form
// that has no such limit.
std::wstring system_name(const std::string& name, Site site)
{
    std::wstring wide;
    if (name.find('\0') != std::string::npos || !win32::to_wide(name, wide)) throw Failure(code::invalid_filename, site);
    if (wide.starts_with(L"\\\\?\\")) return wide;
    const DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    std::wstring full(size, L'\0');
    const DWORD n = GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
    // Room for a temporary name beside it.
    if (n == 0 || n >= size || n + 15 < MAX_PATH) return wide;
    full.resize(n);
    if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

bool is_folder(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// A fresh short name "tvx-XXXXXX.tmp" in the folder of target, created empty
// (with its handle in h, or closed when h is null); the error of a failure.
DWORD create_fresh(const std::wstring& target, std::wstring& name, HANDLE* h)
{
    const std::size_t slash = target.find_last_of(L"/\\");
    const std::wstring folder = target.substr(0, slash == std::wstring::npos ? 0 : slash + 1);
    static std::uint32_t count = 0;
    std::uint32_t x = (GetCurrentProcessId() * 2654435761u) ^ static_cast<std::uint32_t>(GetTickCount64());
    for (int attempt = 0; attempt < 1000; ++attempt) {
        std::uint32_t y = x + 40503u * ++count;
        name = folder + L"tvx-";
        for (int k = 0; k < 6; ++k) {
            const std::uint32_t d = y % 36;
            name += static_cast<wchar_t>(d < 10 ? L'0' + d : L'a' + (d - 10));
            y /= 36;
        }
        name += L".tmp";
        const HANDLE f = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (f != INVALID_HANDLE_VALUE) {
            if (h) {
                *h = f;
            } else {
                CloseHandle(f);
            }
            return 0;
        }
        const DWORD err = GetLastError();
        if (err != ERROR_FILE_EXISTS && err != ERROR_ALREADY_EXISTS) return err;
        x = x * 1103515245u + 12345u;
    }
    return ERROR_FILE_EXISTS;
}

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

// Written under a short temporary name in the folder of its target, so that
// any name whose target is legal has a legal temporary one. The name is kept,
// as UTF-8, for removal should Ctrl-C or a closed window end the process.
class HostTempFile final : public TempFile {
public:
    explicit HostTempFile(std::wstring target) : target_(std::move(target)) {}
    ~HostTempFile() override
    {
        // The name is freed after this: not while the handler may read it.
        const SignalsHeld hold;
        if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
        if (created_ && !placed_) DeleteFileW(temp_.c_str());
        release_on_signal(slot_);
    }
    HostTempFile(const HostTempFile&) = delete;
    HostTempFile& operator=(const HostTempFile&) = delete;

    void open()
    {
        const SignalsHeld hold;
        const DWORD err = create_fresh(target_, temp_, &h_);
        if (err != 0) throw Failure(win32::code_for_error(err, true), Site::report_create);
        created_ = true;
        temp_utf8_ = win32::to_utf8(temp_);
        slot_ = remove_on_signal(temp_utf8_.c_str());
    }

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

    void close() override
    {
        const HANDLE h = h_;
        h_ = INVALID_HANDLE_VALUE;
        if (CloseHandle(h) == 0) throw Failure(win32::code_for_error(GetLastError(), true), Site::report_close);
    }

    const std::wstring& temp() const { return temp_; }
    const std::wstring& target() const { return target_; }
    void placed() { placed_ = true; }

private:
    HANDLE h_ = INVALID_HANDLE_VALUE;
    std::wstring temp_;
    std::string temp_utf8_;
    std::wstring target_;
    bool created_ = false;
    bool placed_ = false;
    int slot_ = -1;
};

// Keep the earlier file target under a fresh name beside it: as a second
// link, or moved there where the file system has no links. The error of a
// failure, else 0.
DWORD keep_earlier(const std::wstring& target, std::wstring& backup, bool& moved)
{
    for (;;) {
        if (const DWORD err = create_fresh(target, backup, nullptr); err != 0) return err;
        DeleteFileW(backup.c_str());
        if (CreateHardLinkW(backup.c_str(), target.c_str(), nullptr) != 0) return 0;
        const DWORD err = GetLastError();
        if (err == ERROR_ALREADY_EXISTS || err == ERROR_FILE_EXISTS) continue;
        if (MoveFileExW(target.c_str(), backup.c_str(), 0) == 0) return GetLastError();
        moved = true;
        return 0;
    }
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

std::unique_ptr<TempFile> HostFileSystem::create_temp(const std::string& name)
{
    std::wstring target = system_name(path(name), Site::report_create);
    if (is_folder(target)) throw Failure(code::access_denied, Site::report_create);
    auto file = std::make_unique<HostTempFile>(std::move(target));
    file->open();
    return file;
}

// First every earlier file of those names is kept under a second name (a
// further link, or where links cannot be made, the file itself moved), then
// the new files replace the names (MoveFileEx). On a failure the earlier
// files go back. Ctrl-C and a closed window wait meanwhile, so the set is
// never left half in place.
void HostFileSystem::put_in_place(const std::vector<TempFile*>& files)
{
    struct Step {
        HostTempFile* file;
        std::wstring backup;
        bool earlier = false;  // an earlier file has the name, kept as backup
        bool moved = false;    // ... moved there: the name is free
        bool placed = false;   // the new file has the name
    };
    std::vector<Step> steps;
    steps.reserve(files.size());
    for (TempFile* f : files) steps.push_back({static_cast<HostTempFile*>(f), {}});
    const SignalsHeld hold;
    DWORD err = 0;
    for (Step& s : steps) {
        if (!exists(s.file->target())) continue;
        if (is_folder(s.file->target())) {
            err = ERROR_ACCESS_DENIED;
            break;
        }
        err = keep_earlier(s.file->target(), s.backup, s.moved);
        if (err != 0) break;
        s.earlier = true;
    }
    for (Step& s : steps) {
        if (err != 0) break;
        if (MoveFileExW(s.file->temp().c_str(), s.file->target().c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ==
            0) {
            err = GetLastError();
            break;
        }
        s.placed = true;
        s.file->placed();
    }
    for (auto s = steps.rbegin(); s != steps.rend(); ++s) {
        if (err == 0 || !(s->placed || s->moved)) {
            if (s->earlier) DeleteFileW(s->backup.c_str());
        } else if (s->earlier) {
            MoveFileExW(s->backup.c_str(), s->file->target().c_str(), MOVEFILE_REPLACE_EXISTING);
        } else {
            DeleteFileW(s->file->target().c_str());
        }
    }
    if (err != 0) throw Failure(win32::code_for_error(err, true), Site::report_close);
}

}  // namespace tvx
