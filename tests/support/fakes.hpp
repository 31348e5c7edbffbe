// A scripted console and an in-memory file system, so that a test can make a
// whole run in process and see everything it wrote.
#pragma once

#include <algorithm>
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console.hpp"
#include "failure.hpp"
#include "mem_file.hpp"
#include "textfile.hpp"

namespace tvx::test {

class ScriptConsole final : public Console {
public:
    explicit ScriptConsole(std::vector<std::string> lines = {}) : input_(std::move(lines)) {}

    void clear() override { ++clears; }
    void write(std::string_view text) override { output += text; }
    std::string read_line() override { return next_ < input_.size() ? input_[next_++] : std::string(); }
    void wait_key() override { ++key_waits; }

    std::string output;
    int clears = 0;
    int key_waits = 0;

private:
    std::vector<std::string> input_;
    std::size_t next_ = 0;
};

// Files by name. Reading serves a file in chunks of chunk bytes; writing can
// be made to fail after a number of bytes (disk full) or at the close.
class MemFileSystem final : public FileSystem {
public:
    std::map<std::string, std::string> files;
    std::size_t chunk = 4096;
    // Writes fail once this many bytes of one file have been written.
    std::size_t fail_after = static_cast<std::size_t>(-1);
    int write_failure = code::disk_full;
    bool fail_commit = false;

    std::unique_ptr<InFile> open_read(const std::string& name) override
    {
        const auto it = files.find(name);
        if (it == files.end()) throw Failure(code::file_not_found, Site::data_open);
        return std::make_unique<MemFile>(it->second, chunk);
    }

    std::unique_ptr<OutFile> create(const std::string& name) override { return std::make_unique<Out>(*this, name); }

private:
    class Out final : public OutFile {
    public:
        Out(MemFileSystem& fs, std::string name) : fs_(fs), name_(std::move(name)) {}
        void write(std::string_view bytes) override
        {
            if (data_.size() + bytes.size() > fs_.fail_after) {
                data_.append(bytes.substr(0, fs_.fail_after - std::min(fs_.fail_after, data_.size())));
                throw Failure(fs_.write_failure, Site::report_write);
            }
            data_.append(bytes);
        }
        void commit() override
        {
            if (fs_.fail_commit) throw Failure(code::write_error, Site::report_close);
            fs_.files[name_] = data_;
        }

    private:
        MemFileSystem& fs_;
        std::string name_;
        std::string data_;
    };
};

}  // namespace tvx::test
