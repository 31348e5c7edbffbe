// Text files of a run: the data file read in chunks, and the outputs written
// each to a temporary file beside it and put in place under their names only
// once all of them are complete. Behind an interface so a test can supply
// files and make writes fail.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tvx {

class InFile {
public:
    virtual ~InFile() = default;
    // Up to n bytes into buf; 0 at end of file. A failed read throws Failure.
    virtual std::size_t read(char* buf, std::size_t n) = 0;
};

// A file written under a temporary name in the folder of the name it is
// for. Destroying it before it is put in place removes it.
class TempFile {
public:
    virtual ~TempFile() = default;
    // A failed write throws Failure.
    virtual void write(std::string_view bytes) = 0;
    // Close it: all its bytes are written. A failure throws.
    virtual void close() = 0;
};

// A file as a writer sees it: written, then committed once complete.
// Destroying an uncommitted file removes what was written and leaves an
// earlier file of the same name untouched.
class OutFile {
public:
    virtual ~OutFile() = default;
    // A failed write throws Failure.
    virtual void write(std::string_view bytes) = 0;
    // Close it and let it take its name: at once, or, when it is one of a
    // set of Outputs, together with the others. A failure throws.
    virtual void commit() = 0;
};

class FileSystem {
public:
    virtual ~FileSystem() = default;
    // Open an existing file for reading; a failed open throws Failure.
    virtual std::unique_ptr<InFile> open_read(const std::string& name) = 0;
    // Begin a file to be written under name; a failure throws.
    virtual std::unique_ptr<OutFile> create(const std::string& name);

    // The two steps of every output. Begin the temporary file for name; a
    // failure throws.
    virtual std::unique_ptr<TempFile> create_temp(const std::string& name) = 0;
    // Put closed files of this file system in place under their names, all
    // of them or none: when it fails, it throws and every earlier file of
    // those names is as it was.
    virtual void put_in_place(const std::vector<TempFile*>& files) = 0;
};

// The outputs of one run (report, JSON, drawing, ...): every writer creates
// its file here and commits it as usual, and commit() then puts all of them
// in place together. Until then no file of those names changes; a run that
// fails, or ends on a signal, leaves every earlier one as it was.
class Outputs final : public FileSystem {
public:
    explicit Outputs(FileSystem& fs) : fs_(fs) {}

    std::unique_ptr<InFile> open_read(const std::string& name) override { return fs_.open_read(name); }
    // A file of the set: its commit() closes it and leaves it to commit().
    std::unique_ptr<OutFile> create(const std::string& name) override;
    std::unique_ptr<TempFile> create_temp(const std::string& name) override { return fs_.create_temp(name); }
    void put_in_place(const std::vector<TempFile*>& files) override { fs_.put_in_place(files); }

    // Put every committed file of the set in place; a failure throws. Files
    // begun and never committed are removed.
    void commit();
    // Remove every file of the set that is not in place.
    void discard() { files_.clear(); }

private:
    struct Pending {
        std::unique_ptr<TempFile> file;
        bool complete = false;
    };
    FileSystem& fs_;
    std::vector<std::unique_ptr<Pending>> files_;
};

// The host file system, names relative to the working directory (or to dir).
class HostFileSystem final : public FileSystem {
public:
    explicit HostFileSystem(std::string dir = {}) : dir_(std::move(dir)) {}
    std::unique_ptr<InFile> open_read(const std::string& name) override;
    std::unique_ptr<TempFile> create_temp(const std::string& name) override;
    void put_in_place(const std::vector<TempFile*>& files) override;

private:
    std::string path(const std::string& name) const;
    std::string dir_;
};

}  // namespace tvx
