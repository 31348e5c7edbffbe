// Text files of a run: the data file read in chunks, and the report written
// to a temporary file that replaces the named one only once it is complete.
// Behind an interface so a test can supply files and make writes fail.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace tvx {

class InFile {
public:
    virtual ~InFile() = default;
    // Up to n bytes into buf; 0 at end of file. A failed read throws Failure.
    virtual std::size_t read(char* buf, std::size_t n) = 0;
};

class OutFile {
public:
    // Destroying an uncommitted file removes what was written and leaves an
    // earlier file of the same name untouched.
    virtual ~OutFile() = default;
    // A failed write throws Failure.
    virtual void write(std::string_view bytes) = 0;
    // Close and put the file in place under its name; a failure throws.
    virtual void commit() = 0;
};

class FileSystem {
public:
    virtual ~FileSystem() = default;
    // Open an existing file for reading; a failed open throws Failure.
    virtual std::unique_ptr<InFile> open_read(const std::string& name) = 0;
    // Begin a file to be written under name; a failure throws.
    virtual std::unique_ptr<OutFile> create(const std::string& name) = 0;
};

// The host file system, names relative to the working directory (or to dir).
class HostFileSystem final : public FileSystem {
public:
    explicit HostFileSystem(std::string dir = {}) : dir_(std::move(dir)) {}
    std::unique_ptr<InFile> open_read(const std::string& name) override;
    std::unique_ptr<OutFile> create(const std::string& name) override;

private:
    std::string path(const std::string& name) const;
    std::string dir_;
};

}  // namespace tvx
