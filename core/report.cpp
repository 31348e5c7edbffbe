/*
 * Writes a table's records in order, on several threads when it spans more than one chunk. Each
 * chunk of consecutive records is formed in a TextBuffer of its own, and the buffers are joined in
 * chunk order after the parallel loop, along with their counts of non-finite numbers.
 */
#include "report.hpp"

#include <algorithm>
#include <cstddef>
#include <exception>
#include <vector>

#include "band_kernel.hpp"

namespace tvx {

namespace {

// Records per chunk: enough text for a chunk to be worth a thread's start.
constexpr std::int32_t chunk_records = 1024;

}  // namespace

void Report::records(std::int32_t first, std::int32_t last, const std::function<void(Report&, std::int32_t)>& line)
{
    if (last < first) return;
    const std::int64_t count = std::int64_t{last} - first + 1;
    const std::int64_t chunks = (count + chunk_records - 1) / chunk_records;
    if (threads_ > 1 && chunks > 1 && !load_seen_) {
        // Asked once per Report, at its first table of several chunks; later tables keep the
        // reduced count.
        threads_ = band_threads_for_load(threads_);
        load_seen_ = true;
    }
    const int threads = static_cast<int>(std::min<std::int64_t>(threads_, chunks));
    if (threads <= 1) {
        for (std::int32_t N = first; N <= last; ++N) line(*this, N);
        return;
    }
    const std::size_t n = static_cast<std::size_t>(chunks);
    std::vector<TextBuffer> text(n);
    std::vector<std::size_t> non_finite(n);
    std::vector<std::exception_ptr> failed(n);
#pragma omp parallel for schedule(dynamic) num_threads(threads)
    for (std::int64_t c = 0; c < chunks; ++c) {
        const std::size_t k = static_cast<std::size_t>(c);
        // An exception may not leave an OpenMP loop body, so each chunk keeps its own until the
        // loop is over.
        try {
            Report out(text[k]);
            const std::int32_t a = static_cast<std::int32_t>(first + c * chunk_records);
            const std::int32_t b = static_cast<std::int32_t>(std::min<std::int64_t>(last, a + std::int64_t{chunk_records} - 1));
            for (std::int32_t N = a; N <= b; ++N) line(out, N);
            // Without this the chunk's text would be lost with out.
            out.flush();
            non_finite[k] = out.non_finite();
        } catch (...) {
            failed[k] = std::current_exception();
        }
    }
    // The lowest failed chunk decides the exception; the chunks before it are already written.
    for (std::size_t k = 0; k < n; ++k) {
        if (failed[k]) std::rethrow_exception(failed[k]);
        put(text[k], non_finite[k]);
    }
}

}  // namespace tvx
