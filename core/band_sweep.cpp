// The forward reduction of BANDSOL on threads.
//
// The rows are cut into row blocks of sweep_block rows that begin on cache
// lines of s. The pivot rows of block b reduce the rows below them one row
// block at a time, in ascending order, b's own first; a row block is taken
// once the block before b is done with it. So every row receives the
// reductions of the sweep pivot by pivot in ascending order, with the same
// skips (a zero pivot, a zero value), whatever the threads. The blocks go
// round the team in turn; each thread asks for the rows of its next block
// while it works on the current one, so that the team streams the band
// from memory at once, each thread a block of whole rows (a thread reading
// its pieces of every row instead runs at half the speed of a stream).
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <vector>

#include "band.hpp"
#include "band_kernel.hpp"

namespace tvx {
namespace {

// Rows per block: two blocks of a band of 900 lie in a processor's second
// level cache with room to spare (measured: blocks of 32 rows were 1.5
// times slower on one thread).
constexpr int sweep_block = 16;

// Team sizes worth it: two threads hand each row block to each other in
// turn and wait more than they work (1.6 times slower than one, measured);
// beyond eight the memory is busy.
constexpr int least_team = 4;
constexpr int largest_team = 8;

// Below this many entries (a band of 128 MB) the sweep of one thread is
// over about as soon as a team's (measured: at 100 x 100 bays, 9.4 million
// entries, one thread was as fast as eight, 38-40 against 41-42 ms for
// the refinement).
constexpr double least_entries = 1 << 24;

// Where block b's thread has got to: b * progress_stride + the row blocks
// it has reduced, its own first. Each in cache lines of its own.
constexpr long long progress_stride = 1LL << 32;
struct alignas(cache_line_pair) Progress {
    std::atomic<long long> done{-1};
};

// Ask for part `part` of `parts` of the rows first .. last.
void prefetch_rows(const BandMatrix& ST, int first, int last, int part, int parts)
{
    const char* const from = reinterpret_cast<const char*>(ST.row(first));
    const char* const end = reinterpret_cast<const char*>(ST.row(last) + ST.band());
    const std::ptrdiff_t length = end - from;
    constexpr std::ptrdiff_t line = 64;
    const std::ptrdiff_t a = length * part / parts / line * line;
    const std::ptrdiff_t b = length * (part + 1) / parts;
    for (std::ptrdiff_t k = a; k < b; k += line) __builtin_prefetch(from + k);
}

}  // namespace

int band_sweep_threads(int NA, int BAND, int threads)
{
    const int team = std::min(threads, largest_team);
    if (team < least_team || static_cast<double>(NA) * BAND < least_entries || BAND < 4 * sweep_block) return 1;
    return team;
}

void band_forward_threads(const BandMatrix& ST, double* s, int NA, int BAND, int threads)
{
    constexpr int R = sweep_block;
    constexpr int line = 64 / sizeof(double);
    const int shift = static_cast<int>(reinterpret_cast<std::uintptr_t>(s) / sizeof(double) % line);
    // Row block c: rows first(c) .. last(c).
    auto first = [&](int c) { return std::max(1, c * R + 1 - shift); };
    auto last = [&](int c) { return std::min(NA, (c + 1) * R - shift); };
    auto block_of = [&](int row) { return (row - 1 + shift) / R; };
    // The last row block that block b reduces.
    auto reach = [&](int b) { return block_of(std::min(NA, last(b) + BAND - 1)); };
    const int blocks = block_of(NA) + 1;
    std::vector<Progress> progress(static_cast<std::size_t>(threads));
#pragma omp parallel num_threads(threads)
    {
        const int t = thread_index();
        const int team = team_size();
        Progress& mine = progress[static_cast<std::size_t>(t)];
        const Progress& before = progress[static_cast<std::size_t>((t + team - 1) % team)];
        if (t < blocks) prefetch_rows(ST, first(t), last(t), 0, 1);
        for (int b = t; b < blocks; b += team) {
            const int a = first(b);
            const int e = last(b);
            const int c_last = reach(b);
            const int before_reach = b > 0 ? reach(b - 1) : -1;
            const long long base = b * progress_stride;
            advance(mine.done, base);
            for (int c = b; c <= c_last; ++c) {
                // Block b-1 has reduced row block c when it has done c - b + 2
                // row blocks; it reaches none beyond its own reach.
                if (c <= before_reach) wait_until(before.done, (b - 1) * progress_stride + (c - b + 2));
                const int lo_c = first(c);
                const int hi_c = last(c);
                for (int N = a; N <= e; ++N) {
                    const double* const r = ST.row(N);
                    const double sN = s[N - 1];
                    if (r[0] == 0 || sN == 0) continue;
                    const int lo = std::max(lo_c, N + 1);
                    const int hi = std::min(hi_c, N + BAND - 1);
                    if (lo <= hi) subtract_scaled(s + (lo - 1), r + (lo - N), sN, hi - lo + 1);
                }
                advance(mine.done, base + (c - b + 1));
                if (b + team < blocks) prefetch_rows(ST, first(b + team), last(b + team), c - b, c_last - b + 1);
            }
        }
    }
}

}  // namespace tvx
