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
// be made to fail after a number of bytes (disk full) or at the close. Files
// are put in place together as on the host.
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

    std::unique_ptr<TempFile> create_temp(const std::string& name) override { return std::make_unique<Temp>(*this, name); }
    void put_in_place(const std::vector<TempFile*>& temps) override
    {
        std::map<std::string, std::string> placed = files;
        for (TempFile* t : temps) {
            const Temp& f = static_cast<const Temp&>(*t);
            placed[f.name] = f.data;
        }
        check_memory();
        files.swap(placed);
    }

private:
    struct Temp final : public TempFile {
        Temp(MemFileSystem& fs, std::string n) : fs(fs), name(std::move(n)) {}
        void write(std::string_view bytes) override
        {
            if (data.size() + bytes.size() > fs.fail_after) {
                data.append(bytes.substr(0, fs.fail_after - std::min(fs.fail_after, data.size())));
                throw Failure(fs.write_failure, Site::report_write);
            }
            data.append(bytes);
        }
        void close() override
        {
            if (fs.fail_commit) throw Failure(code::write_error, Site::report_close);
        }
        MemFileSystem& fs;
        std::string name;
        std::string data;
    };
};

}  // namespace tvx::test
