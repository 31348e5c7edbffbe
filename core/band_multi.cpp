#include "band_multi.hpp"
#include "band_kernel.hpp"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <memory>
#include <vector>

#if defined(_OPENMP)
#include <omp.h>
#endif

namespace tvx {
namespace {

using simd::Lanes;
using simd::load;
using simd::store;

// The right-hand sides are gathered side by side, X[(p - 1) * ld + c] for
// row p of right-hand side c, ld a whole number of vectors (the lanes beyond
// the right-hand sides hold zeros and are thrown away), so that every step
// of the sweeps works on vectors of right-hand sides; each value still goes
// through the operations of BANDSOL in their order. A block of V vectors
// stays in registers while the sweep runs down the band of its pivot row.

// Forward reduction by the pivot row r over the rows below xN (the row of N):
// X[I] := X[I] - ST[M][N] * X[N], I = N + M - 1. Where BANDSOL skips the row
// of a zero S[N], the update is not made either (the old bits are kept: a
// product with zero would change the sign of a zero or turn an infinity into
// a NaN).
template <int L, int V, bool masked>
[[gnu::always_inline]] inline void forward_rows(const double* r, int last, const typename Lanes<L>::vd* x,
                                                const typename Lanes<L>::vi* keep, double* xI, std::size_t ld)
{
    using vd = typename Lanes<L>::vd;
    for (int M = 2; M <= last; ++M, xI += ld) {
        vd l;
        Lanes<L>::splat(l, r + M - 1);
#pragma GCC unroll 8
        for (int v = 0; v < V; ++v) {
            vd a;
            load(a, xI + v * L);
            const vd updated = a - x[v] * l;
            if constexpr (masked)
                a = (vd)(((typename Lanes<L>::vi)a & keep[v]) | ((typename Lanes<L>::vi)updated & ~keep[v]));
            else
                a = updated;
            store(xI + v * L, a);
        }
    }
}

template <int L, int V>
[[gnu::always_inline]] inline void forward_block(const double* r, int last, double* xN, std::size_t ld)
{
    using vd = typename Lanes<L>::vd;
    using vi = typename Lanes<L>::vi;
    const vd zero{};
    vd x[V];
    vi keep[V];
    vi any{};
    vi all = ~vi{};
#pragma GCC unroll 8
    for (int v = 0; v < V; ++v) {
        load(x[v], xN + v * L);
        keep[v] = (vi)(x[v] == zero);
        any = any | keep[v];
        all = all & keep[v];
    }
    bool skips = false;
    bool every = true;
    for (int k = 0; k < L; ++k) {
        skips = skips || any[k] != 0;
        every = every && all[k] != 0;
    }
    // Where every lane is skipped nothing is done, where none is the blend
    // is left out: the same values.
    if (every) return;
    if (skips)
        forward_rows<L, V, true>(r, last, x, keep, xN + ld, ld);
    else
        forward_rows<L, V, false>(r, last, x, keep, xN + ld, ld);
}

// Back substitution of the row of N: C = X[N] / d_N, DOT = DOT + C * X[N],
// C = C - ST[M][N] * X[N + M - 1] for M = 2 .. last, X[N] = C.
template <int L, int V>
[[gnu::always_inline]] inline void back_block(const double* r, int last, double* xN, double* dot, std::size_t ld)
{
    using vd = typename Lanes<L>::vd;
    vd d;
    Lanes<L>::splat(d, r);
    vd C[V];
#pragma GCC unroll 8
    for (int v = 0; v < V; ++v) {
        vd x, s;
        load(x, xN + v * L);
        load(s, dot + v * L);
        C[v] = x / d;
        s = s + C[v] * x;
        store(dot + v * L, s);
    }
    const double* x = xN + ld;
    for (int M = 2; M <= last; ++M, x += ld) {
        vd u;
        Lanes<L>::splat(u, r + M - 1);
#pragma GCC unroll 8
        for (int v = 0; v < V; ++v) {
            vd y;
            load(y, x + v * L);
            C[v] = C[v] - u * y;
        }
    }
#pragma GCC unroll 8
    for (int v = 0; v < V; ++v) store(xN + v * L, C[v]);
}

// Both sweeps for the vectors v0 .. v1 - 1 of right-hand sides, in blocks;
// rows with a zero pivot passed over, as BANDSOL passes them.
template <int L>
[[gnu::always_inline]] inline void sweeps(const BandMatrix& ST, double* X, double* dot, std::size_t ld, int NA, int BAND,
                                          std::size_t v0, std::size_t v1)
{
    for (int N = 1; N <= NA; ++N) {
        const double* const r = ST.row(N);
        if (N + band_rows_ahead <= NA) band_prefetch_row(ST.row(N + band_rows_ahead), BAND);
        if (r[0] == 0) continue;
        const int last = std::min(BAND, NA - N + 1);
        double* const xN = X + static_cast<std::size_t>(N - 1) * ld;
        std::size_t v = v0;
        for (; v + 4 <= v1; v += 4) forward_block<L, 4>(r, last, xN + v * L, ld);
        for (; v < v1; ++v) forward_block<L, 1>(r, last, xN + v * L, ld);
    }
    for (int N = NA; N >= 1; --N) {
        const double* const r = ST.row(N);
        if (N - band_rows_ahead >= 1) band_prefetch_row(ST.row(N - band_rows_ahead), BAND);
        if (r[0] == 0) continue;
        const int last = std::min(BAND, NA - N + 1);
        double* const xN = X + static_cast<std::size_t>(N - 1) * ld;
        std::size_t v = v0;
        for (; v + 8 <= v1; v += 8) back_block<L, 8>(r, last, xN + v * L, dot + v * L, ld);
        for (; v + 4 <= v1; v += 4) back_block<L, 4>(r, last, xN + v * L, dot + v * L, ld);
        for (; v < v1; ++v) back_block<L, 1>(r, last, xN + v * L, dot + v * L, ld);
    }
}

using Sweeps = void (*)(const BandMatrix&, double*, double*, std::size_t, int, int, std::size_t, std::size_t);

void sweeps_portable(const BandMatrix& ST, double* X, double* dot, std::size_t ld, int NA, int BAND, std::size_t v0,
                     std::size_t v1)
{
    sweeps<2>(ST, X, dot, ld, NA, BAND, v0 / 2, v1 / 2);
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) void sweeps_avx2(const BandMatrix& ST, double* X, double* dot, std::size_t ld, int NA, int BAND,
                                                 std::size_t v0, std::size_t v1)
{
    sweeps<4>(ST, X, dot, ld, NA, BAND, v0 / 4, v1 / 4);
}
#endif

}  // namespace

void BANDSOL_MULTI(const BandMatrix& ST, std::span<double* const> S, std::span<double> DOT, int NA, int BAND, int threads)
{
    BANDSOL_MULTI(ST, S, DOT, NA, BAND, threads, band_kernel_best());
}

// The right-hand sides are shared among the threads in runs of whole cache
// lines: each thread sweeps the whole band for its own, whose values no
// other thread touches, so the bits do not depend on the threads. Gathering
// them side by side and handing the solutions back is shared by rows.
void BANDSOL_MULTI(const BandMatrix& ST, std::span<double* const> S, std::span<double> DOT, int NA, int BAND, int threads,
                   BandKernel kernel)
{
    assert(S.size() == DOT.size());
    const std::size_t n = S.size();
    if (n == 0) return;
    const std::size_t rows = static_cast<std::size_t>(NA > 0 ? NA : 0);
    constexpr std::size_t line = 8;  // doubles in a cache line
    const std::size_t ld = (n + line - 1) / line * line;
    // Every entry is written by the gathering, the lanes beyond the
    // right-hand sides with zeros.
    const std::unique_ptr<double[]> X(new double[rows * ld]);
    std::vector<double> dot(ld, 0.0);

    Sweeps run = sweeps_portable;
#if defined(__x86_64__)
    if (kernel == BandKernel::avx2) run = sweeps_avx2;
#else
    (void)kernel;
#endif
    // Shares of two lines at least, for the blocks of vectors; split among
    // the threads the runtime gives.
    const std::size_t lines = ld / line;
    threads = static_cast<int>(
        std::min<std::size_t>(static_cast<std::size_t>(std::max(threads, 1)), std::max<std::size_t>(1, lines / 2)));
    if (threads > 1) threads = band_threads_for_load(threads);
    // Rows a tile at a time, so that the lines of X being filled (or read)
    // stay in the cache while every right-hand side passes.
    constexpr std::size_t tile = 32;
    const auto by_rows = [&](std::size_t t, std::size_t T, auto&& move) {
        const std::size_t tiles = (rows + tile - 1) / tile;
        for (std::size_t k = tiles * t / T; k < tiles * (t + 1) / T; ++k) {
            const std::size_t p0 = k * tile;
            const std::size_t p1 = std::min(rows, p0 + tile);
            for (std::size_t c = 0; c < ld; ++c)
                for (std::size_t p = p0; p < p1; ++p) move(X[p * ld + c], c, p);
        }
    };
#pragma omp parallel num_threads(threads) if (threads > 1)
    {
        std::size_t t = 0, T = 1;
#if defined(_OPENMP)
        t = static_cast<std::size_t>(omp_get_thread_num());
        T = static_cast<std::size_t>(omp_get_num_threads());
#endif
        by_rows(t, T, [&](double& x, std::size_t c, std::size_t p) { x = c < n ? S[c][p] : 0.0; });
#pragma omp barrier
        const std::size_t first = lines * t / T * line;
        const std::size_t end = lines * (t + 1) / T * line;
        if (first < end) run(ST, X.get(), dot.data(), ld, NA, BAND, first, end);
#pragma omp barrier
        by_rows(t, T, [&](const double& x, std::size_t c, std::size_t p) {
            if (c < n) S[c][p] = x;
        });
    }
    for (std::size_t c = 0; c < n; ++c) DOT[c] = dot[c];
}

}  // namespace tvx
