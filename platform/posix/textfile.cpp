#include "textfile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "errors.hpp"
#include "failure.hpp"
#include "heap.hpp"
#include "signals.hpp"

namespace tvx {

namespace {

constexpr std::string_view temp_suffix = ".tmp";

// Code of a failed open of path: a missing file is "not found", a missing
// folder on the way to it an invalid name.
int open_failure_code(const std::string& path, int err, bool writing)
{
    if (err == ENOENT) {
        const std::size_t slash = path.find_last_of('/');
        if (slash != std::string::npos && slash > 0) {
            struct stat st {};
            if (::stat(path.substr(0, slash).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return code::invalid_filename;
        }
    }
    return posix::code_for_errno(err, writing);
}

// The pattern of a temporary name in the folder of target.
std::string temp_pattern(const std::string& target)
{
    const std::size_t slash = target.find_last_of('/');
    return target.substr(0, slash == std::string::npos ? 0 : slash + 1) + "tvx-XXXXXX" + std::string(temp_suffix);
}

class HostInFile final : public InFile {
public:
    explicit HostInFile(int fd) : fd_(fd) {}
    ~HostInFile() override { ::close(fd_); }
    HostInFile(const HostInFile&) = delete;
    HostInFile& operator=(const HostInFile&) = delete;

    std::size_t read(char* buf, std::size_t n) override
    {
        for (;;) {
            const ssize_t got = ::read(fd_, buf, n);
            if (got >= 0) return static_cast<std::size_t>(got);
            if (errno != EINTR) throw Failure(posix::code_for_errno(errno, false), Site::data_read);
        }
    }

private:
    int fd_;
};

// Written under a short temporary name in the folder of its target, so that
// any name whose target is legal has a legal temporary one. The name is kept
// for removal should a signal end the process while the file exists.
class HostTempFile final : public TempFile {
public:
    HostTempFile(std::string temp, std::string target) : temp_(std::move(temp)), target_(std::move(target)) {}
    ~HostTempFile() override
    {
        // The name is freed after this: not while a signal's handler may read it.
        const SignalsHeld hold;
        if (fd_ >= 0) ::close(fd_);
        if (fd_ != -2 && !placed_) ::unlink(temp_.c_str());
        release_on_signal(slot_);
    }
    HostTempFile(const HostTempFile&) = delete;
    HostTempFile& operator=(const HostTempFile&) = delete;

    // Create the file under a fresh name made from temp_'s pattern.
    void open()
    {
        const SignalsHeld hold;
        fd_ = ::mkostemps(temp_.data(), static_cast<int>(temp_suffix.size()), O_CLOEXEC);
        if (fd_ < 0) {
            fd_ = -2;
            throw Failure(open_failure_code(target_, errno, true), Site::report_create);
        }
        slot_ = remove_on_signal(temp_.c_str());
        // The file gets the mode an ordinary new file would get.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd_, 0666 & ~mask);
    }

    void write(std::string_view bytes) override
    {
        while (!bytes.empty()) {
            const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
            if (n < 0) {
                if (errno == EINTR) continue;
                throw Failure(posix::code_for_errno(errno, true), Site::report_write);
            }
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
    }

    void close() override
    {
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) throw Failure(posix::code_for_errno(errno, true), Site::report_close);
    }

    const std::string& temp() const { return temp_; }
    const std::string& target() const { return target_; }
    void placed() { placed_ = true; }

private:
    int fd_ = -2;  // -2: not created, -1: closed
    std::string temp_;
    std::string target_;
    bool placed_ = false;
    int slot_ = -1;
};

// A name with a NUL byte cannot be handed to the system without opening another file.
void check_name(const std::string& name, Site site)
{
    if (name.find('\0') != std::string::npos) throw Failure(code::invalid_filename, site);
}

// Keep the earlier file target under a fresh name of backup's pattern: as a
// second link, or moved there where the file system has no links. The errno
// of a failure, else 0.
int keep_earlier(const std::string& target, std::string& backup, bool& moved)
{
    const std::string pattern = backup;
    for (;;) {
        backup = pattern;
        const int fd = ::mkostemps(backup.data(), static_cast<int>(temp_suffix.size()), O_CLOEXEC);
        if (fd < 0) return errno;
        ::close(fd);
        ::unlink(backup.c_str());
        if (::link(target.c_str(), backup.c_str()) == 0) return 0;
        if (errno == EEXIST) continue;
        if (::rename(target.c_str(), backup.c_str()) != 0) return errno;
        moved = true;
        return 0;
    }
}

}  // namespace

std::string HostFileSystem::path(const std::string& name) const
{
    if (dir_.empty() || (!name.empty() && name.front() == '/')) return name;
    return dir_ + "/" + name;
}

std::unique_ptr<InFile> HostFileSystem::open_read(const std::string& name)
{
    check_name(name, Site::data_open);
    const std::string p = path(name);
    const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw Failure(open_failure_code(p, errno, false), Site::data_open);
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        throw Failure(code::access_denied, Site::data_open);
    }
    return std::make_unique<HostInFile>(fd);
}

std::unique_ptr<TempFile> HostFileSystem::create_temp(const std::string& name)
{
    check_name(name, Site::report_create);
    std::string target = path(name);
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) throw Failure(code::access_denied, Site::report_create);
    std::string temp = temp_pattern(target);
    auto file = std::make_unique<HostTempFile>(std::move(temp), std::move(target));
    file->open();
    return file;
}

// First every earlier file of those names is kept under a second name (a
// further link, or where links cannot be made, the file itself moved), then
// the new files take the names. On a failure the earlier files go back.
// Signals wait meanwhile, so the set is never left half in place.
void HostFileSystem::put_in_place(const std::vector<TempFile*>& files)
{
    struct Step {
        HostTempFile* file;
        std::string backup;
        bool earlier = false;  // an earlier file has the name, kept as backup
        bool moved = false;    // ... moved there: the name is free
        bool placed = false;   // the new file has the name
    };
    std::vector<Step> steps;
    steps.reserve(files.size());
    for (TempFile* f : files) {
        auto* h = static_cast<HostTempFile*>(f);
        steps.push_back({h, temp_pattern(h->target())});
    }
    // What follows allocates nothing; memory that ran short so far ends the run here.
    check_memory();
    const SignalsHeld hold;
    int err = 0;
    for (Step& s : steps) {
        struct stat st {};
        if (::lstat(s.file->target().c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            err = EISDIR;
            break;
        }
        err = keep_earlier(s.file->target(), s.backup, s.moved);
        if (err != 0) break;
        s.earlier = true;
    }
    for (Step& s : steps) {
        if (err != 0) break;
        if (::rename(s.file->temp().c_str(), s.file->target().c_str()) != 0) {
            err = errno;
            break;
        }
        s.placed = true;
        s.file->placed();
    }
    for (auto s = steps.rbegin(); s != steps.rend(); ++s) {
        if (err == 0 || !(s->placed || s->moved)) {
            if (s->earlier) ::unlink(s->backup.c_str());
        } else if (s->earlier) {
            ::rename(s->backup.c_str(), s->file->target().c_str());
        } else {
            ::unlink(s->file->target().c_str());
        }
    }
    if (err != 0) throw Failure(posix::code_for_errno(err, true), Site::report_close);
}

}  // namespace tvx
