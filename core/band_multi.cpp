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

// Each thread gathers its own right-hand sides side by side in a block of
// its own, X[(p - 1) * w + j] for row p of its right-hand side j, w a whole
// number of vectors (the lanes beyond the right-hand sides hold zeros and are
// thrown away), so that every step of the sweeps works on vectors of
// right-hand sides; each value still goes through the operations of BANDSOL
// in their order.

// Forward reduction by pivot row N: X[I] := X[I] - ST[M][N] * X[N] for the
// rows I = N + M - 1 below it. Where BANDSOL skips the row of a zero S[N],
// the update is not made either (the old bits are kept: a product with zero
// would change the sign of a zero or turn an infinity into a NaN). A row
// receives the updates of its pivots in their order; which row is updated
// first does not matter, so the pivots are taken a few at a time: their
// values stay in registers while the rows below pass once for all of them.
constexpr int pivots_at_once = 4;

// The pivot row r alone over the rows below xN up to M = last, the vectors
// of a row in blocks of V.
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
                a = keep[v] ? a : updated;
            else
                a = updated;
            store(xI + v * L, a);
        }
    }
}

// V vectors of a row, where they are zero, whether some lane is and
// whether every lane is.
template <int L, int V>
struct RowLanes {
    typename Lanes<L>::vd x[V];
    typename Lanes<L>::vi zero[V];
    bool some = false;
    bool every = true;
};

template <int L, int V>
[[gnu::always_inline]] inline void read_lanes(const double* xN, RowLanes<L, V>& row)
{
    using vd = typename Lanes<L>::vd;
    using vi = typename Lanes<L>::vi;
    const vd zero{};
    vi any{};
    vi all = ~vi{};
#pragma GCC unroll 8
    for (int v = 0; v < V; ++v) {
        load(row.x[v], xN + v * L);
        row.zero[v] = (vi)(row.x[v] == zero);
        any = any | row.zero[v];
        all = all & row.zero[v];
    }
    for (int k = 0; k < L; ++k) {
        row.some = row.some || any[k] != 0;
        row.every = row.every && all[k] != 0;
    }
}

template <int L, int V>
[[gnu::always_inline]] inline void forward_one(const double* r, int last, double* xN, std::size_t ld)
{
    RowLanes<L, V> row;
    read_lanes(xN, row);
    // Where every lane is skipped nothing is done, where none is the blend
    // is left out: the same values.
    if (row.every) return;
    if (row.some)
        forward_rows<L, V, true>(r, last, row.x, row.zero, xN + ld, ld);
    else
        forward_rows<L, V, false>(r, last, row.x, row.zero, xN + ld, ld);
}

// A pivots at once over `rows` rows from the row of xI: l[p] points at
// pivot p's multiplier for the first of them (those of the next rows follow
// it), x[p] holds the pivot's values (V vectors) and keep[p] where they are
// zero.
template <int L, int A, int V, bool masked>
[[gnu::always_inline]] inline void forward_tile(const double* const* l, const typename Lanes<L>::vd (*x)[V],
                                                const typename Lanes<L>::vi (*keep)[V], int rows, double* xI, std::size_t ld)
{
    using vd = typename Lanes<L>::vd;
    for (int i = 0; i < rows; ++i, xI += ld) {
        vd a[V];
#pragma GCC unroll 8
        for (int v = 0; v < V; ++v) load(a[v], xI + v * L);
#pragma GCC unroll 4
        for (int p = 0; p < A; ++p) {
            vd c;
            Lanes<L>::splat(c, l[p] + i);
#pragma GCC unroll 8
            for (int v = 0; v < V; ++v) {
                const vd updated = a[v] - x[p][v] * c;
                if constexpr (masked)
                    a[v] = keep[p][v] ? a[v] : updated;
                else
                    a[v] = updated;
            }
        }
#pragma GCC unroll 8
        for (int v = 0; v < V; ++v) store(xI + v * L, a[v]);
    }
}

// The pivots q[0 .. A-1] (rows whose values lie at X + (q - 1) * ld) over
// the rows I from `from` to `to`, all of which they reach.
template <int L, int A, int V, bool masked>
[[gnu::always_inline]] inline void forward_pivots(const BandMatrix& ST, const int* q, double* X, std::size_t ld, int from, int to)
{
    using vd = typename Lanes<L>::vd;
    using vi = typename Lanes<L>::vi;
    const vd zero{};
    vd x[A][V];
    vi keep[A][V];
    const double* l[A];
#pragma GCC unroll 4
    for (int p = 0; p < A; ++p) {
#pragma GCC unroll 8
        for (int v = 0; v < V; ++v) {
            load(x[p][v], X + static_cast<std::size_t>(q[p] - 1) * ld + v * L);
            keep[p][v] = (vi)(x[p][v] == zero);
        }
        l[p] = ST.row(q[p]) + (from - q[p]);
    }
    forward_tile<L, A, V, masked>(l, x, keep, to - from + 1, X + static_cast<std::size_t>(from - 1) * ld, ld);
}

template <int L, int V, bool masked>
[[gnu::always_inline]] inline void forward_some(const BandMatrix& ST, const int* q, int A, double* X, std::size_t ld, int from,
                                                int to)
{
    switch (A) {
    case 1: forward_pivots<L, 1, V, masked>(ST, q, X, ld, from, to); break;
    case 2: forward_pivots<L, 2, V, masked>(ST, q, X, ld, from, to); break;
    case 3: forward_pivots<L, 3, V, masked>(ST, q, X, ld, from, to); break;
    default: forward_pivots<L, pivots_at_once, V, masked>(ST, q, X, ld, from, to); break;
    }
}

// The pivots q[0 .. A-1] of a block ending at row N1 over the rows below
// N1: first the rows all of them reach, then one row at a time the rows
// that only the later ones reach.
template <int L, int V, bool masked>
[[gnu::always_inline]] inline void forward_below(const BandMatrix& ST, const int* q, int A, double* X, std::size_t ld, int N1,
                                                 int NA, int BAND)
{
    const int all_reach = std::min(NA, q[0] + BAND - 1);
    if (all_reach > N1) forward_some<L, V, masked>(ST, q, A, X, ld, N1 + 1, all_reach);
    int k = 0;
    for (int I = std::max(N1, all_reach) + 1; I <= std::min(NA, q[A - 1] + BAND - 1); ++I) {
        while (q[k] + BAND - 1 < I) ++k;
        forward_some<L, V, masked>(ST, q + k, A - k, X, ld, I, I);
    }
}

// The vectors v0 .. v0 + V - 1 of the pivot rows N0 .. N1, their values
// final: the pivots to apply (a non-zero pivot and some lane not zero) and
// whether some lane of them is zero. The masked tiles hold the lane masks
// too, so they take the pivots two at a time.
template <int L, int V>
[[gnu::always_inline]] inline void forward_block_below(const BandMatrix& ST, double* X, std::size_t ld, int N0, int N1, int NA,
                                                       int BAND, std::size_t v0)
{
    int q[pivots_at_once];
    int A = 0;
    bool skips = false;
    for (int N = N0; N <= N1; ++N) {
        if (ST.row(N)[0] == 0) continue;
        RowLanes<L, V> row;
        read_lanes(X + static_cast<std::size_t>(N - 1) * ld + v0 * L, row);
        if (row.every) continue;
        skips = skips || row.some;
        q[A++] = N;
    }
    if (A == 0) return;
    double* const Xv = X + v0 * L;
    if (!skips) {
        forward_below<L, V, false>(ST, q, A, Xv, ld, N1, NA, BAND);
        return;
    }
    for (int a = 0; a < A; a += 2) forward_below<L, V, true>(ST, q + a, std::min(2, A - a), Xv, ld, N1, NA, BAND);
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

// The last nv < V vectors of a row, as one block.
template <int L, int V>
[[gnu::always_inline]] inline void back_rest(const double* r, int last, double* xN, double* dot, std::size_t ld, std::size_t nv)
{
    if constexpr (V > 1) {
        if (nv == V - 1)
            back_block<L, V - 1>(r, last, xN, dot, ld);
        else
            back_rest<L, V - 1>(r, last, xN, dot, ld, nv);
    }
}

// All vectors of the row of N, in blocks of 8 and one of the rest.
template <int L>
[[gnu::always_inline]] inline void back_row(const double* r, int last, double* xN, double* dot, std::size_t ld, std::size_t nv)
{
    constexpr std::size_t most = 8;
    std::size_t v = 0;
    for (; v + most <= nv; v += most) back_block<L, most>(r, last, xN + v * L, dot + v * L, ld);
    back_rest<L, most>(r, last, xN + v * L, dot + v * L, ld, nv - v);
}

// Both sweeps for one thread's nv vectors of right-hand sides; rows with a
// zero pivot passed over, as BANDSOL passes them.
template <int L>
[[gnu::always_inline]] inline void sweeps(const BandMatrix& ST, double* X, double* dot, std::size_t nv, int NA, int BAND)
{
    const std::size_t ld = nv * L;
    for (int N0 = 1; N0 <= NA; N0 += pivots_at_once) {
        const int N1 = std::min(NA, N0 + pivots_at_once - 1);
        for (int N = N0 + pivots_at_once; N < N0 + pivots_at_once + band_rows_ahead && N <= NA; ++N)
            band_prefetch_row(ST.row(N), BAND);
        // The block's pivots among themselves, one at a time, so that each
        // holds its final value; then all of them over the rows below.
        for (int N = N0; N < N1; ++N) {
            const double* const r = ST.row(N);
            if (r[0] == 0) continue;
            const int last = std::min(BAND, N1 - N + 1);
            double* const xN = X + static_cast<std::size_t>(N - 1) * ld;
            for (std::size_t v = 0; v < nv; ++v) forward_one<L, 1>(r, last, xN + v * L, ld);
        }
        std::size_t v = 0;
        for (; v + 2 <= nv; v += 2) forward_block_below<L, 2>(ST, X, ld, N0, N1, NA, BAND, v);
        if (v < nv) forward_block_below<L, 1>(ST, X, ld, N0, N1, NA, BAND, v);
    }
    for (int N = NA; N >= 1; --N) {
        const double* const r = ST.row(N);
        if (N - band_rows_ahead >= 1) band_prefetch_row(ST.row(N - band_rows_ahead), BAND);
        if (r[0] == 0) continue;
        const int last = std::min(BAND, NA - N + 1);
        back_row<L>(r, last, X + static_cast<std::size_t>(N - 1) * ld, dot, ld, nv);
    }
}

using Sweeps = void (*)(const BandMatrix&, double*, double*, std::size_t, int, int);

void sweeps_portable(const BandMatrix& ST, double* X, double* dot, std::size_t lanes, int NA, int BAND)
{
    sweeps<2>(ST, X, dot, lanes / 2, NA, BAND);
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) void sweeps_avx2(const BandMatrix& ST, double* X, double* dot, std::size_t lanes, int NA,
                                                 int BAND)
{
    sweeps<4>(ST, X, dot, lanes / 4, NA, BAND);
}
#endif

}  // namespace

void BANDSOL_MULTI(const BandMatrix& ST, std::span<double* const> S, std::span<double> DOT, int NA, int BAND, int threads)
{
    BANDSOL_MULTI(ST, S, DOT, NA, BAND, threads, band_kernel_best());
}

// The right-hand sides are shared among the threads in groups of four, the
// same number to each but the last: each thread gathers its own into a block
// of its own, sweeps the whole band for them and hands their solutions back;
// no other thread touches their values, so the bits do not depend on the
// threads.
void BANDSOL_MULTI(const BandMatrix& ST, std::span<double* const> S, std::span<double> DOT, int NA, int BAND, int threads,
                   BandKernel kernel)
{
    assert(S.size() == DOT.size());
    const std::size_t n = S.size();
    if (n == 0) return;
    const std::size_t rows = static_cast<std::size_t>(NA > 0 ? NA : 0);
    constexpr std::size_t group = 4;  // lanes of the widest vector
    const std::size_t groups = (n + group - 1) / group;
    // Every entry is written by the gathering, the lanes beyond the
    // right-hand sides with zeros. Each thread's block starts on a cache
    // line of its own.
    constexpr std::size_t line = 8;  // doubles in a cache line
    const std::size_t threads_most = static_cast<std::size_t>(std::max(threads, 1));
    const std::unique_ptr<double[]> X(new double[rows * groups * group + (threads_most + 1) * line]);
    void* base = X.get();
    std::size_t space = (rows * groups * group + (threads_most + 1) * line) * sizeof(double);
    double* const X0 = static_cast<double*>(std::align(line * sizeof(double), sizeof(double), base, space));

    Sweeps run = sweeps_portable;
#if defined(__x86_64__)
    if (kernel == BandKernel::avx2) run = sweeps_avx2;
#else
    (void)kernel;
#endif
    // Two groups a thread at least, for the blocks of vectors. The thread
    // with the most groups sets the time: the fewest threads that give none
    // more than the threads available would.
    threads = static_cast<int>(
        std::min<std::size_t>(static_cast<std::size_t>(std::max(threads, 1)), std::max<std::size_t>(1, groups / 2)));
    if (threads > 1) threads = band_threads_for_load(threads);
    const std::size_t most = (groups + static_cast<std::size_t>(threads) - 1) / static_cast<std::size_t>(threads);
    threads = static_cast<int>((groups + most - 1) / most);
#pragma omp parallel num_threads(threads) if (threads > 1)
    {
        std::size_t t = 0, T = 1;
#if defined(_OPENMP)
        t = static_cast<std::size_t>(omp_get_thread_num());
        T = static_cast<std::size_t>(omp_get_num_threads());
#endif
        const std::size_t share = (groups + T - 1) / T;
        const std::size_t c0 = std::min(groups, share * t) * group;
        const std::size_t w = std::min(groups, share * (t + 1)) * group - c0;
        double* const Xt = X0 + (rows * c0 + line * t) / line * line;
        // Rows a tile at a time, so that the lines of X being filled (or
        // read) stay in the cache while every right-hand side passes.
        constexpr std::size_t tile = 32;
        const auto by_rows = [&](auto&& move) {
            for (std::size_t p0 = 0; p0 < rows; p0 += tile)
                for (std::size_t j = 0; j < w; ++j)
                    for (std::size_t p = p0; p < std::min(rows, p0 + tile); ++p) move(Xt[p * w + j], c0 + j, p);
        };
        if (w > 0) {
            by_rows([&](double& x, std::size_t c, std::size_t p) { x = c < n ? S[c][p] : 0.0; });
            std::vector<double> dot(w, 0.0);
            run(ST, Xt, dot.data(), w, NA, BAND);
            by_rows([&](const double& x, std::size_t c, std::size_t p) {
                if (c < n) S[c][p] = x;
            });
            for (std::size_t j = 0; j < w && c0 + j < n; ++j) DOT[c0 + j] = dot[j];
        }
    }
}

}  // namespace tvx
