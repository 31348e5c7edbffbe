/*
 * Runs numbered pieces of work in a plain loop when one thread is left, otherwise in a loop OpenMP
 * shares out, which holds exceptions back until every piece has run.
 */
#include "parallel.hpp"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <vector>

#if defined(_OPENMP)
#include <omp.h>
#endif

#include "band_kernel.hpp"

namespace tvx {

void parallel_for(std::size_t count, int threads, const std::function<void(std::size_t)>& work)
{
    parallel_for(count, threads, [&](std::size_t k, int) { work(k); });
}

void parallel_for(std::size_t count, int threads, const std::function<void(std::size_t, int)>& work)
{
    if (count == 0) return;
    // At least one thread and no more than there are pieces: 8 threads for 3 pieces become 3.
    threads = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(std::max(threads, 1)), count));
    if (threads > 1) threads = band_threads_for_load(threads);
    if (threads <= 1) {
        // Here a throw leaves at once, and the later pieces do not run.
        for (std::size_t k = 0; k < count; ++k) work(k, 0);
        return;
    }
    std::vector<std::exception_ptr> failed(count);
    const auto n = static_cast<std::int64_t>(count);
#pragma omp parallel for schedule(dynamic) num_threads(threads)
    for (std::int64_t i = 0; i < n; ++i) {
        const auto k = static_cast<std::size_t>(i);
        int slot = 0;
#if defined(_OPENMP)
        slot = omp_get_thread_num();
#endif
        // An exception must not leave an OpenMP loop body; each piece stores its own in its own
        // entry, so no lock is needed.
        try {
            work(k, slot);
        } catch (...) {
            failed[k] = std::current_exception();
        }
    }
    for (const std::exception_ptr& e : failed)
        if (e) std::rethrow_exception(e);
}

}  // namespace tvx
