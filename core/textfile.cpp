#include "textfile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "failure.hpp"

namespace tvx {

namespace {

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
            if (errno != EINTR) throw Failure(code_for_errno(errno, false), Site::data_read);
        }
    }

private:
    int fd_;
};

// Written under a temporary name beside the target and renamed over it on
// commit, so that a failed run never leaves a truncated report in place of
// a good one.
class HostOutFile final : public OutFile {
public:
    HostOutFile(int fd, std::string temp, std::string target) : fd_(fd), temp_(std::move(temp)), target_(std::move(target)) {}
    ~HostOutFile() override
    {
        if (fd_ >= 0) ::close(fd_);
        if (!committed_) ::unlink(temp_.c_str());
    }
    HostOutFile(const HostOutFile&) = delete;
    HostOutFile& operator=(const HostOutFile&) = delete;

    void write(std::string_view bytes) override
    {
        while (!bytes.empty()) {
            const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
            if (n < 0) {
                if (errno == EINTR) continue;
                throw Failure(code_for_errno(errno, true), Site::report_write);
            }
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
    }

    void commit() override
    {
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) throw Failure(code_for_errno(errno, true), Site::report_close);
        if (::rename(temp_.c_str(), target_.c_str()) != 0) throw Failure(code_for_errno(errno, true), Site::report_close);
        committed_ = true;
    }

private:
    int fd_;
    std::string temp_;
    std::string target_;
    bool committed_ = false;
};

// A name with a NUL byte cannot be handed to the system without opening another file.
void check_name(const std::string& name, Site site)
{
    if (name.find('\0') != std::string::npos) throw Failure(code::invalid_filename, site);
}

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
    return code_for_errno(err, writing);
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

std::unique_ptr<OutFile> HostFileSystem::create(const std::string& name)
{
    check_name(name, Site::report_create);
    const std::string target = path(name);
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) throw Failure(code::access_denied, Site::report_create);
    std::vector<char> temp(target.begin(), target.end());
    const std::string suffix = ".tmpXXXXXX";
    temp.insert(temp.end(), suffix.begin(), suffix.end());
    temp.push_back('\0');
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) throw Failure(open_failure_code(target, errno, true), Site::report_create);
    // The report gets the mode an ordinary new file would get.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    return std::make_unique<HostOutFile>(fd, std::string(temp.data()), target);
}

}  // namespace tvx
