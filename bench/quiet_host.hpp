// A console and a file system for benchmarks that time runs in memory: the
// console says nothing and reads nothing, the file system opens nothing.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console.hpp"
#include "textfile.hpp"

namespace tvx::bench {

class QuietConsole final : public Console {
public:
    void clear() override {}
    void write(std::string_view) override {}
    std::string read_line() override { return {}; }
    void wait_key() override {}
};

// The model is filled in memory: no stage that is timed opens a file.
class NoFiles final : public FileSystem {
public:
    std::unique_ptr<InFile> open_read(const std::string&) override { return nullptr; }
    std::unique_ptr<TempFile> create_temp(const std::string&) override { return nullptr; }
    void put_in_place(const std::vector<TempFile*>&) override {}
};

}  // namespace tvx::bench
