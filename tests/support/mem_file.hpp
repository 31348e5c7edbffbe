// An input file held in memory, served in chunks of a chosen size so that a
// test can put chunk boundaries anywhere, optionally failing once a given
// number of bytes has been served.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>

#include "failure.hpp"
#include "textfile.hpp"

namespace tvx::test {

class MemFile final : public InFile {
public:
    static constexpr std::size_t never = static_cast<std::size_t>(-1);

    explicit MemFile(std::string data, std::size_t chunk = 64 * 1024, std::size_t fail_at = never)
        : data_(std::move(data)), chunk_(chunk), fail_at_(fail_at)
    {
    }

    // Serves at most chunk bytes, never past fail_at; a read that starts at
    // fail_at throws the failure of a host read error.
    std::size_t read(char* buf, std::size_t n) override
    {
        if (served_ == fail_at_) throw Failure(code::read_error, Site::data_read);
        const std::size_t k = std::min({n, chunk_, data_.size() - served_, fail_at_ - served_});
        std::copy_n(data_.data() + served_, k, buf);
        served_ += k;
        return k;
    }

    // Bytes handed out so far.
    std::size_t served() const { return served_; }

private:
    std::string data_;
    std::size_t chunk_;
    std::size_t fail_at_;
    std::size_t served_ = 0;
};

}  // namespace tvx::test
