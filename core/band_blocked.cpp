// The blocked band factorisation. The pivots are taken in panels; a panel is
// first factorised within itself, then applied to the rows below it in one
// sweep: each target entry is loaded into a register tile once, receives the
// updates of the panel's pivots in ascending order and is stored back.
//
// Every entry gets exactly the operations of the element-by-element
// elimination, in the same order: C = u(N, I) / d_N, then
// a(I, c) := a(I, c) - C * u(N, c) for the pivots N in ascending order, and
// nothing at all where that elimination skips (a zero pivot, a zero entry
// u(N, I), a column beyond the pivot row's reach). A skipped update is not
// the same as one by a zero factor (-0 - (-0) = +0, 0 * Inf = NaN): where a
// tile holds entries that a pivot must not touch, the tile subtracts a
// product whose bits are masked to +0 there, and a - (+0) = a for every a,
// -0, infinities and NaN included; a row that a pivot skips is left alone.
//
// Storage: row I of ST holds a(I, I .. I+BAND-1) contiguously, so entry
// (I, c) lies at row(I) + (c - I).
#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

#if defined(_OPENMP)
#include <omp.h>
#endif

#include "band.hpp"
#include "band_kernel.hpp"
#include "processors.hpp"

namespace tvx {
namespace {

using simd::Lanes;
using simd::load;
using simd::store;

// Pivots per panel, and per sub-panel within a panel, level by level. A
// sub-panel is factorised within itself and applied to the rest of its
// panel by the tiles; the smallest are factorised by the element-by-element
// loop.
constexpr int panel_size = 80;
constexpr int sub_panel_sizes[] = {16, 4};

// One application of the pivot rows Na .. Nb to the target rows Ra .. Rb,
// Ra = Nb + 1, all of whose entries lie in columns Ra .. c_end = Nb+BAND-1.
struct Apply {
    double* base = nullptr;  // ST's storage
    int BAND = 0;
    int Na = 0;
    int Nb = 0;
    int Ra = 0;
    int Rb = 0;
    // The pivot rows' undivided entries u(N, c), c = Ra .. c_end, zero beyond
    // their reach: U[(N - Na) * ldu + c - Ra], ldu = BAND - 1.
    const double* U = nullptr;
    // The multipliers C(N, I) = u(N, I) / d_N and whether the elimination
    // applies them at all: C[(N - Na) * ldc + I - Ra], ldc = Rb - Ra + 1.
    const double* C = nullptr;
    const unsigned char* F = nullptr;
    int ldu = 0;
    int ldc = 0;

    int pivots() const { return Nb - Na + 1; }
    int c_end() const { return Nb + BAND - 1; }
    double* entry(int I, int c) const
    {
        return base + static_cast<std::ptrdiff_t>(I - 1) * BAND + static_cast<std::ptrdiff_t>(c - I);
    }
};

// The work space of one application.
struct Packed {
    std::vector<double> U;
    std::vector<double> C;
    std::vector<unsigned char> F;
};

void prepare(Apply& ap, Packed& pk, BandMatrix& ST, int Na, int Nb, int Rb)
{
    ap.base = ST.row(1);
    ap.BAND = ST.band();
    ap.Na = Na;
    ap.Nb = Nb;
    ap.Ra = Nb + 1;
    ap.Rb = Rb;
    ap.ldu = ap.BAND - 1;
    ap.ldc = Rb - ap.Ra + 1;
    const std::size_t np = static_cast<std::size_t>(ap.pivots());
    pk.U.resize(np * static_cast<std::size_t>(ap.ldu));
    pk.C.resize(np * static_cast<std::size_t>(ap.ldc));
    pk.F.resize(np * static_cast<std::size_t>(ap.ldc));
    ap.U = pk.U.data();
    ap.C = pk.C.data();
    ap.F = pk.F.data();
}

// Room for applications of up to np pivots to rows of ldu and ldc entries,
// so that prepare() allocates nothing: the work space is taken before the
// threads start, where a failed allocation can still be reported.
void reserve(Packed& pk, int np, int ldu, int ldc)
{
    const std::size_t n = static_cast<std::size_t>(np);
    pk.U.reserve(n * static_cast<std::size_t>(ldu));
    pk.C.reserve(n * static_cast<std::size_t>(ldc));
    pk.F.reserve(n * static_cast<std::size_t>(ldc));
}

// Target entry (I, c), column by column: the fallback for rows too short
// for a vector.
void update_entry(const Apply& ap, int I, int c)
{
    double a = *ap.entry(I, c);
    for (int n = std::max(0, c - ap.BAND + 1 - ap.Na); n < ap.pivots(); ++n) {
        const std::size_t ci = static_cast<std::size_t>(n) * static_cast<std::size_t>(ap.ldc) + static_cast<std::size_t>(I - ap.Ra);
        if (ap.F[ci]) a = a - ap.C[ci] * ap.U[static_cast<std::size_t>(n) * static_cast<std::size_t>(ap.ldu) + static_cast<std::size_t>(c - ap.Ra)];
    }
    *ap.entry(I, c) = a;
}

// Tiles of R rows by NV vectors of L lanes.
struct Portable {
    static constexpr int L = 2;
    static constexpr int R = 4;
    static constexpr int NV = 3;
};
struct Avx2 {
    static constexpr int L = 4;
    static constexpr int R = 4;
    static constexpr int NV = 2;
};

// mask[s][j]: all ones where j < s; lane masks of up to 12 lanes.
constexpr int max_tile_width = 12;
struct PrefixMasks {
    long long m[max_tile_width + 1][max_tile_width]{};
    constexpr PrefixMasks()
    {
        for (int s = 0; s <= max_tile_width; ++s)
            for (int j = 0; j < max_tile_width; ++j) m[s][j] = j < s ? -1 : 0;
    }
};
constexpr PrefixMasks prefix_masks;

// The tile of rows I0 .. I0+R-1 and columns c0 .. c0+W-1, W = NV*L, all
// within c_end. Lanes left of column max(I, c_min) of their row I are not
// target entries (a row starts at its diagonal; c_min marks the columns a
// previous tile has done): they are loaded and stored back untouched. Those
// left of a row's diagonal belong to the row above, in the same tile's rows,
// beyond every pivot's reach.
// Whether all R flags are set.
template <int R>
[[gnu::always_inline]] inline bool all_set(const unsigned char* F)
{
    if constexpr (R == 4) {
        std::uint32_t f;
        std::memcpy(&f, F, sizeof f);
        return f == 0x01010101u;
    } else {
        bool all = true;
        for (int r = 0; r < R; ++r) all = all && F[r] != 0;
        return all;
    }
}

template <class A, int R, int NV, bool Edge>
[[gnu::always_inline]] inline void tile(const Apply& ap, int I0, int c0, int c_min)
{
    constexpr int L = A::L;
    constexpr int W = NV * L;
    static_assert(W <= max_tile_width);
    using vd = typename Lanes<L>::vd;
    using vi = typename Lanes<L>::vi;

    double* p[R];
    vd acc[R][NV];
#pragma GCC unroll 16
    for (int r = 0; r < R; ++r) {
        p[r] = ap.entry(I0 + r, c0);
#pragma GCC unroll 16
        for (int k = 0; k < NV; ++k) load(acc[r][k], p[r] + k * L);
    }
    // An edge tile holds lanes that are not its rows' targets: left of a
    // row's diagonal, or left of c_min.
    vi valid[Edge ? R : 1][NV];
    if constexpr (Edge) {
#pragma GCC unroll 16
        for (int r = 0; r < R; ++r) {
            const int lo = std::max(I0 + r, c_min) - c0;
#pragma GCC unroll 16
            for (int k = 0; k < NV; ++k) {
                load(valid[r][k], &prefix_masks.m[lo][k * L]);
                valid[r][k] = ~valid[r][k];
            }
        }
    }
    const int np = ap.pivots();
    const int n_first = std::max(0, c0 - ap.BAND + 1 - ap.Na);  // the first pivot that reaches the tile
    const int n_whole = c0 + W - ap.BAND - ap.Na;               // from here a pivot reaches every lane
    const std::size_t ldu = static_cast<std::size_t>(ap.ldu);
    const std::size_t ldc = static_cast<std::size_t>(ap.ldc);
    const double* u = ap.U + static_cast<std::size_t>(n_first) * ldu + static_cast<std::size_t>(c0 - ap.Ra);
    const double* C = ap.C + static_cast<std::size_t>(n_first) * ldc + static_cast<std::size_t>(I0 - ap.Ra);
    const unsigned char* F = ap.F + static_cast<std::size_t>(n_first) * ldc + static_cast<std::size_t>(I0 - ap.Ra);
    // Pivots before n_fast reach only part of the tile: their products are
    // masked lane by lane, and so are all of an edge tile's.
    const int n_fast = Edge ? np : std::max(n_first, n_whole);
    for (int n = n_first; n < np; ++n, u += ldu, C += ldc, F += ldc) {
        vd uk[NV];
#pragma GCC unroll 16
        for (int k = 0; k < NV; ++k) load(uk[k], u + k * L);
        if (n >= n_fast && all_set<R>(F)) {
#pragma GCC unroll 16
            for (int r = 0; r < R; ++r) {
                vd b;
                Lanes<L>::splat(b, C + r);
#pragma GCC unroll 16
                for (int k = 0; k < NV; ++k) acc[r][k] = acc[r][k] - b * uk[k];
            }
        } else {
            // A product masked to +0 leaves every entry as it is, -0 and NaN
            // included: a - (+0) = a.
            vi reach[NV];
            const int reached = std::min(W, ap.Na + n + ap.BAND - c0);  // lanes j < reached
#pragma GCC unroll 16
            for (int k = 0; k < NV; ++k) load(reach[k], &prefix_masks.m[reached][k * L]);
#pragma GCC unroll 16
            for (int r = 0; r < R; ++r) {
                if (!F[r]) continue;
                vd b;
                Lanes<L>::splat(b, C + r);
#pragma GCC unroll 16
                for (int k = 0; k < NV; ++k) {
                    const vd product = b * uk[k];
                    vi m = reach[k];
                    if constexpr (Edge) m &= valid[r][k];
                    acc[r][k] = acc[r][k] - (vd)((vi)product & m);
                }
            }
        }
    }
#pragma GCC unroll 16
    for (int r = 0; r < R; ++r) {
#pragma GCC unroll 16
        for (int k = 0; k < NV; ++k) store(p[r] + k * L, acc[r][k]);
    }
}

// Columns I0 .. c_end of rows I0 .. I0+R-1 in tiles of NV vectors; the last
// tile ends at c_end and leaves alone the columns its predecessor did.
// Ask for the cache lines of the tile at rows I0 .. I0+R-1, columns
// c .. c+W-1 while the current tile works: the walk down the rows of the
// band is too irregular for the processor to foresee.
template <int R, int W>
[[gnu::always_inline]] inline void prefetch_tile(const Apply& ap, int I0, int c)
{
    for (int r = 0; r < R; ++r) {
        const double* p = ap.entry(I0 + r, c);
        __builtin_prefetch(p, 1);
        __builtin_prefetch(p + W - 1, 1);
    }
}

template <class A, int R, int NV>
[[gnu::always_inline]] inline void strip(const Apply& ap, int I0)
{
    constexpr int W = NV * A::L;
    const int c_end = ap.c_end();
    // The first tiles hold lanes left of their rows' diagonals.
    int c0 = I0;
    for (; c0 < I0 + R - 1 && c0 + W - 1 <= c_end; c0 += W) tile<A, R, NV, true>(ap, I0, c0, c0);
    for (; c0 + W - 1 <= c_end; c0 += W) {
        if (c0 + 2 * W - 1 <= c_end) {
            prefetch_tile<R, W>(ap, I0, c0 + W);
        } else if (I0 + 2 * R - 1 <= ap.Rb && I0 + R + W - 1 <= c_end) {
            prefetch_tile<R, W>(ap, I0 + R, I0 + R);
        }
        tile<A, R, NV, false>(ap, I0, c0, c0);
    }
    if (c0 <= c_end) tile<A, R, NV, true>(ap, I0, c_end - W + 1, c0);
}

template <class A, int R>
[[gnu::always_inline]] inline void rows(const Apply& ap, int I0)
{
    const int width = ap.c_end() - I0 + 1;
    if (width >= A::NV * A::L) {
        strip<A, R, A::NV>(ap, I0);
    } else if (width >= A::L) {
        strip<A, R, 1>(ap, I0);
    } else {
        for (int I = I0; I < I0 + R; ++I)
            for (int c = I; c <= ap.c_end(); ++c) update_entry(ap, I, c);
    }
}

// Row block b of an application: rows Ra + R*b .. on, R of them or the
// rows that are left.
template <class A>
[[gnu::always_inline]] inline void block(const Apply& ap, int b)
{
    const int I0 = ap.Ra + A::R * b;
    if (I0 + A::R - 1 <= ap.Rb) {
        rows<A, A::R>(ap, I0);
    } else {
        for (int I = I0; I <= ap.Rb; ++I) rows<A, 1>(ap, I);
    }
}

// Fill the work space of an application from its pivot rows first .. last,
// final by now, and replace the entries u(N, I) that the elimination divides
// by their multipliers. Any split of the pivot rows among threads gives the
// same result. The quotients of the entries that the elimination leaves
// alone are computed too, and never used.
template <class A>
[[gnu::always_inline]] inline void pack(const Apply& ap, Packed& pk, int first, int last)
{
    constexpr int L = A::L;
    using vd = typename Lanes<L>::vd;
    const int width = ap.c_end() - ap.Ra + 1;
    const int targets = ap.Rb - ap.Ra + 1;
    for (int N = first; N <= last; ++N) {
        const std::size_t n = static_cast<std::size_t>(N - ap.Na);
        double* const row = ap.entry(N, N);
        double* const u = pk.U.data() + n * static_cast<std::size_t>(ap.ldu);
        const int reached = std::max(0, N + ap.BAND - ap.Ra);  // columns Ra .. N+BAND-1
        if (reached > 0) std::memcpy(u, row + (ap.Ra - N), static_cast<std::size_t>(reached) * sizeof(double));
        std::fill(u + reached, u + width, 0.0);
        double* const C = pk.C.data() + n * static_cast<std::size_t>(ap.ldc);
        unsigned char* const F = pk.F.data() + n * static_cast<std::size_t>(ap.ldc);
        const double d = row[0];
        vd dv;
        Lanes<L>::splat(dv, &d);
        int i = 0;
        for (; i + L <= targets; i += L) {
            vd v;
            load(v, u + i);
            v = v / dv;
            store(C + i, v);
        }
        for (; i < targets; ++i) C[i] = u[i] / d;
        for (i = 0; i < targets; ++i) {
            const bool applies = d != 0 && i < reached && u[i] != 0;
            F[i] = applies ? 1 : 0;
            if (applies) row[ap.Ra + i - N] = C[i];
        }
    }
}

void block_portable(const Apply& ap, int b) { block<Portable>(ap, b); }
void pack_portable(const Apply& ap, Packed& pk, int first, int last) { pack<Portable>(ap, pk, first, last); }

#if defined(__x86_64__)
__attribute__((target("avx2"))) void block_avx2(const Apply& ap, int b) { block<Avx2>(ap, b); }
__attribute__((target("avx2"))) void pack_avx2(const Apply& ap, Packed& pk, int first, int last)
{
    pack<Avx2>(ap, pk, first, last);
}
#endif

struct Kernel {
    void (*run)(const Apply&, int);  // one row block
    void (*pack)(const Apply&, Packed&, int, int);
    int R;  // rows per block
};

Kernel kernel_of(BandKernel k)
{
#if defined(__x86_64__)
    if (k == BandKernel::avx2) return {block_avx2, pack_avx2, Avx2::R};
#endif
    (void)k;
    return {block_portable, pack_portable, Portable::R};
}

int blocks(const Apply& ap, int R) { return ap.Rb < ap.Ra ? 0 : (ap.Rb - ap.Ra + R) / R; }

// Pivots Na .. Nb applied to the rows Nb+1 .. Rb, one thread.
void apply_serial(BandMatrix& ST, Packed& pk, const Kernel& kernel, int Na, int Nb, int Rb)
{
    Apply ap;
    prepare(ap, pk, ST, Na, Nb, Rb);
    kernel.pack(ap, pk, Na, Nb);
    for (int b = 0, nb = blocks(ap, kernel.R); b < nb; ++b) kernel.run(ap, b);
}

// Factorise rows N0 .. N1 within themselves, every entry of them final
// afterwards: in blocks of sub_panel_sizes[level] rows, each factorised
// within itself and applied to the rest; the smallest by the
// element-by-element loop.
void factor_rows(BandMatrix& ST, Packed& pk, const Kernel& kernel, int N0, int N1, std::size_t level)
{
    if (level == std::size(sub_panel_sizes)) {
        band_eliminate(ST, N0, N1, N1);
        return;
    }
    for (int Na = N0; Na <= N1; Na += sub_panel_sizes[level]) {
        const int Nb = std::min(Na + sub_panel_sizes[level] - 1, N1);
        factor_rows(ST, pk, kernel, Na, Nb, level + 1);
        const int Rb = std::min(N1, Nb + ST.band() - 1);
        if (Nb < Rb) apply_serial(ST, pk, kernel, Na, Nb, Rb);
    }
}

}  // namespace

bool band_kernel_available(BandKernel kernel)
{
    switch (kernel) {
        case BandKernel::portable:
            return true;
        case BandKernel::avx2:
#if defined(__x86_64__)
            return __builtin_cpu_supports("avx2");
#else
            return false;
#endif
    }
    return false;
}

BandKernel band_kernel_best() { return band_kernel_available(BandKernel::avx2) ? BandKernel::avx2 : BandKernel::portable; }

int band_threads_for_load(int threads)
{
    if (threads <= 1 || std::getenv("OMP_DYNAMIC")) return threads;
    const int others = running_elsewhere();
    if (others >= 0) return std::clamp(processors() - others, 1, threads);
#if defined(_OPENMP)
    // No count of the running tasks: the runtime's own view of the load.
    omp_set_dynamic(1);
#endif
    return threads;
}

int band_default_threads()
{
    int n = processors();
    if (const char* env = std::getenv("OMP_NUM_THREADS")) {
        char* end = nullptr;
        const long v = std::strtol(env, &end, 10);
        if (end != env && v >= 1 && v < n) n = static_cast<int>(v);
    }
#if !defined(_OPENMP)
    n = 1;
#endif
    return n;
}

int band_useful_threads(int NA, int BAND, int threads)
{
    // A few milliseconds of one thread's work per thread at least, and a
    // panel at least.
    constexpr double work_per_thread = 1.6e7;
    const double work = 0.5 * NA * static_cast<double>(BAND) * BAND;
    const int panels = (NA + panel_size - 1) / panel_size;
    return std::max(1, std::min({threads, panels, static_cast<int>(work / work_per_thread)}));
}

void BANDDEC(BandMatrix& ST, int NA, int BAND, int threads) { BANDDEC(ST, NA, BAND, threads, band_kernel_best()); }

// Panel k's rows are factorised by one thread while the others finish the
// previous panel's update of the rows below; then every thread takes row
// blocks of panel k's update of the rows below it, those of panel k+1
// first, and so on. Each target entry is updated by one thread at a time and
// always in the order of the pivots.
void BANDDEC(BandMatrix& ST, int NA, int BAND, int threads, BandKernel kind)
{
    assert(ST.rows() == NA && ST.band() == BAND);
    if (NA == 0) return;
    if (threads <= 0) threads = band_useful_threads(NA, BAND, band_default_threads());
    if (!band_kernel_available(kind)) kind = BandKernel::portable;
    const Kernel kernel = kernel_of(kind);
    const int npanels = (NA + panel_size - 1) / panel_size;
    auto panel_first = [](int k) { return 1 + k * panel_size; };
    auto panel_last = [&](int k) { return std::min(NA, (k + 1) * panel_size); };
    Packed inner;      // the sub-panels' work space: one thread at a time
    Packed outer[2];   // panels k and k+1
    Apply ap[2];
    // A panel's rows and the band's columns right of a pivot; the sub-panels
    // update the rest of their panel only.
    const int rows = std::min(NA, panel_size);
    reserve(inner, std::min(rows, sub_panel_sizes[0]), BAND - 1, rows - 1);
    for (Packed& pk : outer) reserve(pk, rows, BAND - 1, BAND - 1);

    // Factorise panel k and pack its update of the rows below.
    auto start_panel = [&](int k) {
        const int N0 = panel_first(k);
        const int N1 = panel_last(k);
        factor_rows(ST, inner, kernel, N0, N1, 0);
        Apply& a = ap[k % 2];
        prepare(a, outer[k % 2], ST, N0, N1, std::min(NA, N1 + ST.band() - 1));
        kernel.pack(a, outer[k % 2], N0, N1);
    };

    if (threads > 1) threads = band_threads_for_load(threads);
#pragma omp parallel num_threads(threads) if (threads > 1)
    {
#pragma omp single
        start_panel(0);
        for (int k = 0; k < npanels; ++k) {
            const Apply& a = ap[k % 2];
            const int nb = blocks(a, kernel.R);
            // The row blocks that hold the next panel's rows.
            const int next = k + 1 < npanels ? std::min(nb, (panel_last(k + 1) - a.Ra + kernel.R) / kernel.R) : 0;
#pragma omp for schedule(dynamic)
            for (int b = 0; b < next; ++b) kernel.run(a, b);
            if (k + 1 < npanels) {
#pragma omp single nowait
                start_panel(k + 1);
            }
#pragma omp for schedule(dynamic) nowait
            for (int b = next; b < nb; ++b) kernel.run(a, b);
#pragma omp barrier
        }
    }
}

}  // namespace tvx
