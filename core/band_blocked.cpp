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
// vector of a tile holds entries that a pivot must not touch, the tile
// subtracts a product whose bits are masked to +0 there, and a - (+0) = a
// for every a, -0, infinities and NaN included; a vector that the pivot does
// not reach at all, and a row that it skips, are left alone.
//
// Storage: row I of ST holds a(I, I .. I+BAND-1) contiguously, so entry
// (I, c) lies at row(I) + (c - I).
#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <climits>
#include <cstring>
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

// Pivots per panel, and at most (see panel_rows()).
constexpr int panel_size = 80;
constexpr int max_panel_rows = 160;
// The smallest team that shares a panel's own factorisation out, in three
// parts.
constexpr int min_sharing_team = 6;

// Rows per block: each thread takes whole row blocks, and a tile is one row
// block high. A panel is factorised block by block: the panel's earlier
// pivots applied to the block by the tiles, then the block within itself by
// the element-by-element loop.
constexpr int block_rows = 4;
static_assert(panel_size % block_rows == 0);

// One application of the pivot rows Na .. Nb to the target rows Ra .. Rb,
// Ra = Nb + 1, all of whose entries lie in columns Ra .. c_end = Nb+BAND-1.
struct Apply {
    double* base = nullptr;  // ST's storage
    int BAND = 0;
    int Na = 0;
    int Nb = 0;
    int Ra = 0;
    int Rb = 0;
    // The pivot rows' undivided entries u(N, c), zero beyond their reach, in
    // strips of L columns, the strip of columns col0 + L*j .. col0 + L*j + L-1
    // pivot after pivot, `stride` doubles apart: a tile reads each of its
    // strips in one sweep, as the processor's prefetching expects. Ra - col0
    // is a multiple of block_rows, itself a multiple of L.
    const double* U = nullptr;
    int L = 0;
    int col0 = 0;
    std::size_t stride = 0;
    // Whether the row blocks write their multipliers in place of the pivot
    // rows' entries; if not, write_multipliers() does so once the update is
    // done.
    bool in_place = true;

    int pivots() const { return Nb - Na + 1; }
    int c_end() const { return Nb + BAND - 1; }
    double* entry(int I, int c) const
    {
        return base + static_cast<std::ptrdiff_t>(I - 1) * BAND + static_cast<std::ptrdiff_t>(c - I);
    }
    // u(Na + n, c); the kernels, built for one width, pass theirs.
    template <int Lanes>
    const double* u(int n, int c) const
    {
        assert(Lanes == L);
        const int j = (c - col0) / Lanes;
        return U + static_cast<std::size_t>(j) * stride + static_cast<std::size_t>(n) * Lanes +
               static_cast<std::size_t>(c - col0 - Lanes * j);
    }
};

// The packed rows of one panel N0 .. N1, those of its columns N0 .. N1+BAND-1
// that lie right of each row's diagonal block, and up to L-1 columns beyond:
// the strips of every application whose pivots are the panel's first ones,
// within the panel and below it.
struct Packed {
    std::vector<double> U;
};

// The multipliers of the row block being updated, made by the thread that
// updates it: C[n * block_rows + r] = u(Na+n, I0+r) / d_N, and F there
// whether the elimination applies that multiplier at all.
// For the tiles that multiply by it straight from memory, Repeated holds
// each multiplier instead, in every lane of a vector of the widest kernel,
// Repeated[n * block_rows + r].
// Only the pivots that reach a row of the block have theirs.
// gaps lists in ascending order the pivots, of those that reach the block,
// that some row of the block skips, ending with pivots(): between two of
// them the tiles apply every pivot to every row without looking at F.
//
// Each thread writes its own multipliers at every row block, so no two
// threads' may share a cache line: the lists lie in whole lines of their
// own, and so does the record of them (an allocator or a neighbour's
// record beside them would make the lines travel between the processors
// at every write).

template <class T>
struct OwnLines {
    using value_type = T;
    OwnLines() = default;
    template <class U>
    OwnLines(const OwnLines<U>&) noexcept
    {
    }
    static std::size_t bytes(std::size_t n) { return (n * sizeof(T) + cache_line_pair - 1) / cache_line_pair * cache_line_pair; }
    T* allocate(std::size_t n) { return static_cast<T*>(::operator new(bytes(n), std::align_val_t{cache_line_pair})); }
    void deallocate(T* p, std::size_t) noexcept { ::operator delete(p, std::align_val_t{cache_line_pair}); }
    friend bool operator==(const OwnLines&, const OwnLines&) { return true; }
};
template <class T>
using OwnVector = std::vector<T, OwnLines<T>>;

constexpr int widest_lanes = 4;
struct alignas(widest_lanes * sizeof(double)) RepeatedMultiplier {
    double lane[widest_lanes];
};
struct alignas(cache_line_pair) Multipliers {
    OwnVector<double> C;
    OwnVector<RepeatedMultiplier> Repeated;
    OwnVector<unsigned char> F;
    OwnVector<int> gaps;
};

// `ap` applies the pivots of the panel N0 .. N1 from N0 on, from the
// panel's strips at U.
void layout(Apply& ap, BandMatrix& ST, int N0, int N1, int L, const double* U)
{
    ap.base = ST.row(1);
    ap.BAND = ST.band();
    ap.Na = N0;
    ap.L = L;
    ap.col0 = N0;
    ap.stride = static_cast<std::size_t>(N1 - N0 + 1) * static_cast<std::size_t>(L);
    ap.U = U;
    ap.in_place = true;
}

// The strips of the panel N0 .. N1, and `ap` laid out on them.
void prepare(Apply& ap, Packed& pk, BandMatrix& ST, int N0, int N1, int L)
{
    const int strips = (N1 - N0 + ST.band() + L - 1) / L;
    pk.U.resize(static_cast<std::size_t>(strips) * static_cast<std::size_t>(N1 - N0 + 1) * static_cast<std::size_t>(L));
    layout(ap, ST, N0, N1, L, pk.U.data());
}

// Room for panels of up to np rows, so that nothing is allocated once the
// threads have started, where a failed allocation can still be reported.
void reserve(Packed& pk, int np, int BAND)
{
    pk.U.reserve(static_cast<std::size_t>(np) * static_cast<std::size_t>(np + BAND + widest_lanes));
}
void allocate(Multipliers& m, int np)
{
    m.C.resize(static_cast<std::size_t>(np) * block_rows);
    m.Repeated.resize(static_cast<std::size_t>(np) * block_rows);
    m.F.resize(static_cast<std::size_t>(np) * block_rows);
    m.gaps.reserve(static_cast<std::size_t>(np) + 1);
}

// Which row blocks of a panel the update by the panel before it has
// reached: done[b] is the number of the last panel (counted from 1) whose
// update of the panel's block b is finished. The thread factorising a
// panel takes each block as soon as it is marked, while the other blocks
// are still being updated.
class Readiness {
public:
    explicit Readiness(int blocks) : done_(static_cast<std::size_t>(blocks)) {}

    void mark(int b, int k) { advance(done_[static_cast<std::size_t>(b)], k); }

    void wait(int b, int k) const { wait_until(done_[static_cast<std::size_t>(b)], k); }

private:
    std::vector<std::atomic<int>> done_;
};

// What the factorisation of a panel waits for: its first `blocks` row
// blocks marked as updated by panel `k`; none when `ready` is null.
struct Wait {
    const Readiness* ready = nullptr;
    int k = 0;
    int blocks = 0;
};

// A panel's factorisation may be shared out among threads by columns. Part
// 0 takes the panel's own columns N0 .. N1, where the multipliers are made
// and the next row blocks' multipliers are read, and runs ahead; each other
// part a range of the columns beyond, and each row block once part 0 has
// finished it. Every entry is still updated by one thread, pivot after
// pivot in ascending order.
constexpr int pairs_per_block = block_rows * (block_rows - 1) / 2;  // (N, I) with I0 <= N < I <= I1
constexpr int whole_row = INT_MAX;                                  // a column range's end: the rows' last columns
struct PanelShare {
    // (k + 1) * progress_stride + the row blocks part 0 has finished in
    // panel k, counted once its strips are laid out.
    std::atomic<long long> progress{0};
    // The multipliers of each row block's own pivots, and whether the
    // elimination applies them: [block * pairs_per_block + pair], the pairs
    // (N, I) row after row.
    std::vector<double> C;
    std::vector<unsigned char> F;
};
constexpr long long progress_stride = 64;  // more than the row blocks of a panel
static_assert(max_panel_rows / block_rows < progress_stride);

struct Part {
    int index = 0;
    int count = 1;
    int k = 0;  // the panel, from 0
    PanelShare* share = nullptr;
};

// Multiplier ci of the row block, from where the kernel's multipliers()
// keeps it.
template <class A>
double multiplier(const Multipliers& m, std::size_t ci)
{
    if constexpr (A::repeated) return m.Repeated[ci].lane[0];
    return m.C[ci];
}

// Target entry (I, c) of the row block at I0, column by column: rows and
// columns too few for a vector.
template <class A>
void update_entry(const Apply& ap, const Multipliers& m, int I0, int I, int c)
{
    double a = *ap.entry(I, c);
    for (int n = std::max(0, c - ap.BAND + 1 - ap.Na); n < ap.pivots(); ++n) {
        const std::size_t ci = static_cast<std::size_t>(n) * block_rows + static_cast<std::size_t>(I - I0);
        if (m.F[ci]) a = a - multiplier<A>(m, ci) * *ap.template u<A::L>(n, c);
    }
    *ap.entry(I, c) = a;
}

// Tiles of block_rows rows by NV vectors of L lanes.
// Repeated: whether the tiles multiply by the repeated multipliers in
// memory rather than by one broadcast into a register.
struct Portable {
    static constexpr int L = 2;
    static constexpr int NV = 3;
    static constexpr bool repeated = false;
};
struct Avx2 {
    static constexpr int L = 4;
    static constexpr int NV = 2;
    static constexpr bool repeated = true;
};
static_assert(Avx2::L == widest_lanes);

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

// Pivot n of a tile: u points to the tile's first strip at pivot 0. J:
// the pivot reaches the tile's vectors before J whole, vector J (when J <
// NV) in its lanes before `reached` only, and no vector after it: the
// product is masked to +0 beyond its reach in vector J, which leaves every
// entry there as it is, -0 and NaN included (a - (+0) = a), and the vectors
// after J are left alone. Flags: some row of the block skips the pivot, and
// is left alone.
template <class A, int NV, int J, bool Flags>
[[gnu::always_inline]] inline void pivot(typename Lanes<A::L>::vd (&acc)[block_rows][NV], int n, int reached,
                                         const double* u, std::size_t strip, const Multipliers& m)
{
    constexpr int L = A::L;
    constexpr int reached_vectors = J < NV ? J + 1 : NV;
    using vd = typename Lanes<L>::vd;
    using vi = typename Lanes<L>::vi;
    vd uk[reached_vectors];
#pragma GCC unroll 16
    for (int k = 0; k < reached_vectors; ++k) load(uk[k], u + static_cast<std::size_t>(n) * L + k * strip);
    vi reach;
    if constexpr (J < NV) load(reach, &prefix_masks.m[reached][J * L]);
    const std::size_t first = static_cast<std::size_t>(n) * block_rows;
#pragma GCC unroll 16
    for (int r = 0; r < block_rows; ++r) {
        if (Flags && !m.F[first + static_cast<std::size_t>(r)]) continue;
        vd b;
        if constexpr (!A::repeated) Lanes<L>::splat(b, m.C.data() + first + static_cast<std::size_t>(r));
#pragma GCC unroll 16
        for (int k = 0; k < reached_vectors; ++k) {
            vd product;
            if constexpr (A::repeated) {
                Lanes<L>::times_memory(product, uk[k], m.Repeated[first + static_cast<std::size_t>(r)].lane);
            } else {
                product = b * uk[k];
            }
            if constexpr (J < NV) {
                if (k == J) product = (vd)((vi)product & reach);
            }
            acc[r][k] = acc[r][k] - product;
        }
    }
}

// Pivot n of a tile that reaches its first `reached` lanes only, 0 <
// reached < NV * L: pivot() for the vector that its reach ends in.
template <class A, int NV, bool Flags, int J = 0>
[[gnu::always_inline]] inline void partial_pivot(typename Lanes<A::L>::vd (&acc)[block_rows][NV], int n, int reached,
                                                 const double* u, std::size_t strip, const Multipliers& m)
{
    if constexpr (J + 1 < NV) {
        if (reached >= (J + 1) * A::L) {
            partial_pivot<A, NV, Flags, J + 1>(acc, n, reached, u, strip, m);
            return;
        }
    }
    pivot<A, NV, J, Flags>(acc, n, reached, u, strip, m);
}

// The tile of rows I0 .. I0+R-1 and columns c0 .. c0+W-1, W = NV*L, c0 on
// a strip's first column. Lanes left of a row's diagonal (in an edge tile)
// are not target entries: they belong to the row above, in the same tile's
// rows, beyond every pivot's reach; the tile computes on them like on the
// others, and stores back the bits it found there. The lanes beyond c_end
// of the block's last tile, which no pivot reaches (the entries of the next
// row of the block, or the row's own beyond the panel's reach), are loaded
// and stored back untouched.
template <class A, int NV, bool Edge>
[[gnu::always_inline]] inline void tile(const Apply& ap, const Multipliers& mult, int I0, int c0)
{
    constexpr int R = block_rows;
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
    const int np = ap.pivots();
    const int n_first = std::max(0, c0 - ap.BAND + 1 - ap.Na);  // the first pivot that reaches the tile
    const int n_whole = c0 + W - ap.BAND - ap.Na;               // from here a pivot reaches every lane
    const std::size_t strip = ap.stride;
    const double* const u = ap.template u<L>(0, c0);
    // Pivots before n_fast reach only part of the tile; the gaps among them
    // and after them test the rows' flags, the other pivots after them
    // none.
    const int n_fast = std::min(np, std::max(n_first, n_whole));
    // Most blocks have no gap: their list holds pivots() alone.
    auto gap = mult.gaps.size() == 1 ? mult.gaps.begin() : std::lower_bound(mult.gaps.begin(), mult.gaps.end(), n_first);
    int n = n_first;
    while (n < n_fast) {
        const int reached = ap.Na + n + ap.BAND - c0;
        if (n == *gap) {
            partial_pivot<A, NV, true>(acc, n++, reached, u, strip, mult);
            ++gap;
        } else {
            partial_pivot<A, NV, false>(acc, n++, reached, u, strip, mult);
        }
    }
    for (; n < np; ++gap) {
        for (; n < *gap; ++n) pivot<A, NV, NV, false>(acc, n, W, u, strip, mult);
        if (n < np) pivot<A, NV, NV, true>(acc, n++, W, u, strip, mult);
    }
#pragma GCC unroll 16
    for (int r = 0; r < R; ++r) {
#pragma GCC unroll 16
        for (int k = 0; k < NV; ++k) {
            if constexpr (Edge) {
                const int lo = I0 + r - c0;  // lanes j < lo are the row above's
                if (lo > k * L) {
                    vd found;
                    vi above;
                    load(found, p[r] + k * L);
                    load(above, &prefix_masks.m[std::min(lo, W)][k * L]);
                    acc[r][k] = (vd)(((vi)found & above) | ((vi)acc[r][k] & ~above));
                }
            }
            store(p[r] + k * L, acc[r][k]);
        }
    }
}

// Ask for the cache lines of the tile at rows I0 .. I0+R-1, columns
// c .. c+W-1 while the current tile works: the walk down the rows of the
// band is too irregular for the processor to foresee.
template <int W>
[[gnu::always_inline]] inline void prefetch_tile(const Apply& ap, int I0, int c)
{
    for (int r = 0; r < block_rows; ++r) {
        const double* p = ap.entry(I0 + r, c);
        __builtin_prefetch(p, 1);
        __builtin_prefetch(p + W - 1, 1);
    }
}

// Tile of one vector's width at c0, an edge tile where a row of the block
// starts inside it.
template <class A>
[[gnu::always_inline]] inline void narrow_tile(const Apply& ap, const Multipliers& m, int I0, int c0)
{
    if (c0 < I0 + block_rows - 1) {
        tile<A, 1, true>(ap, m, I0, c0);
    } else {
        tile<A, 1, false>(ap, m, I0, c0);
    }
}

// Columns I0 .. c_end of the full row block at I0 (on a strip's first
// column) in tiles of NV vectors, then of one vector; the last columns,
// fewer than a vector, in a tile reaching past c_end where the lanes beyond
// are the block's own (its last row holds them all), else entry by entry.
//
// Of a panel shared out by columns, a part takes the columns c_from ..
// c_to-1 only (c_from a strip's first column, right of the block's rows
// unless it is I0, c_to - c_from a multiple of L unless c_to is
// whole_row): its tiles reach no lane beyond, where another part writes.
template <class A>
[[gnu::always_inline]] inline void strip(const Apply& ap, const Multipliers& m, int I0, int c_from, int c_to)
{
    constexpr int R = block_rows;
    constexpr int L = A::L;
    constexpr int W = A::NV * L;
    const int c_end = ap.c_end();
    const int last = std::min(c_end, c_to - 1);
    int c0 = c_from;
    if (c0 == I0 && c0 + W - 1 <= last) {
        tile<A, A::NV, true>(ap, m, I0, c0);
        c0 += W;
    }
    for (; c0 + W - 1 <= last; c0 += W) {
        if (c0 + 2 * W - 1 <= last) {
            prefetch_tile<W>(ap, I0, c0 + W);
        } else if (I0 + 2 * R - 1 <= ap.Rb && I0 + R + W - 1 <= c_end) {
            prefetch_tile<W>(ap, I0 + R, I0 + R);
        }
        tile<A, A::NV, false>(ap, m, I0, c0);
    }
    for (; c0 + L - 1 <= last; c0 += L) narrow_tile<A>(ap, m, I0, c0);
    if (c0 > last) return;
    if (c_from == I0 && c_to == whole_row && ap.BAND > L && c0 + L - 1 <= I0 + R - 1 + ap.BAND - 1) {
        narrow_tile<A>(ap, m, I0, c0);
    } else {
        for (int I = I0; I < I0 + R; ++I)
            for (int c = std::max(c0, I); c <= last; ++c) update_entry<A>(ap, m, I0, I, c);
    }
}

// The multipliers of the rows I0 .. I0+rows-1 for every pivot of the
// application that reaches them, and those the elimination applies written
// in place of the entries they come from if the application says so; no
// other thread reads those entries meanwhile (the tiles take the pivot rows'
// entries from the packed strips). The entries u(N, I) of the block's rows I
// lie in its diagonal columns' strips, read in one sweep; lanes beyond the
// block's rows are taken as +0, never applied. Where the pivot row reaches
// all of a whole block's columns, its entries there are written as one
// vector, unchanged where the multiplier is not applied.
template <class A>
[[gnu::always_inline]] inline void multipliers(const Apply& ap, Multipliers& m, int I0, int rows)
{
    constexpr int R = block_rows;
    constexpr int L = A::L;
    constexpr int NS = R / L;
    static_assert(R % L == 0 && R <= 4);
    using vd = typename Lanes<L>::vd;
    using vi = typename Lanes<L>::vi;
    const double* strip[NS];
    vi in_block[NS];
#pragma GCC unroll 4
    for (int s = 0; s < NS; ++s) {
        strip[s] = s * L < rows ? ap.template u<L>(0, I0 + s * L) : nullptr;
        load(in_block[s], &prefix_masks.m[rows][s * L]);
    }
    // From this pivot on, a row reaches the whole block.
    const int n_vector = rows == R ? I0 + R - ap.BAND - ap.Na : ap.pivots();
    m.gaps.clear();
    double* const C0 = m.C.data();
    RepeatedMultiplier* const repeated = m.Repeated.data();
    unsigned char* const F0 = m.F.data();
    const bool in_place = ap.in_place;
    const int np = ap.pivots();
    // The pivots before n_reach reach no row of the block: no tile and no
    // entry of the block reads their multipliers.
    const int n_reach = std::max(0, I0 - ap.BAND + 1 - ap.Na);
    // All R of F's bytes 1.
    constexpr std::uint32_t every_row = 0x01010101u;
    static_assert(R == sizeof every_row);
    for (int n = n_reach; n < np; ++n) {
        const int N = ap.Na + n;
        double* const target = ap.entry(N, I0);
        double* const C = C0 + static_cast<std::size_t>(n) * R;
        vd d;
        Lanes<L>::splat(d, ap.entry(N, N));
        const vi nonzero = d != 0;
        unsigned char* const F = F0 + static_cast<std::size_t>(n) * R;  // F[r]: row r applies the multiplier
#pragma GCC unroll 4
        for (int s = 0; s < NS; ++s) {
            vd u{};
            if (strip[s]) load(u, strip[s] + static_cast<std::size_t>(n) * L);
            u = (vd)((vi)u & in_block[s]);
            const vd c = u / d;
            if constexpr (!A::repeated) {
                store(C + s * L, c);
            } else {
#pragma GCC unroll 4
                for (int l = 0; l < L; ++l) {
                    const double x = c[l];
                    const vd cl = {x, x, x, x};
                    store(repeated[static_cast<std::size_t>(n) * R + static_cast<std::size_t>(s * L + l)].lane, cl);
                }
            }
            const vi applies = (u != 0) & nonzero;
            if (in_place && n >= n_vector) {
                vd found;
                load(found, target + s * L);
                store(target + s * L, (vd)(((vi)c & applies) | ((vi)found & ~applies)));
            } else if (in_place) {
#pragma GCC unroll 4
                for (int l = 0; l < L; ++l)
                    if (applies[l]) target[s * L + l] = c[l];
            }
            Lanes<L>::flags(F + s * L, applies);
        }
        std::uint32_t applied;
        std::memcpy(&applied, F, R);
        if (applied != every_row) m.gaps.push_back(n);
    }
    m.gaps.push_back(np);
}

// Row block b of an application: rows Ra + block_rows*b .. on,
// block_rows of them or the rows that are left.
// A part of a panel takes the columns c_from .. c_to-1 only (see strip()).
template <class A>
[[gnu::always_inline]] inline void block(const Apply& ap, Multipliers& m, int b, int c_from = 0, int c_to = whole_row)
{
    const int I0 = ap.Ra + block_rows * b;
    const int rows = std::min(block_rows, ap.Rb - I0 + 1);
    multipliers<A>(ap, m, I0, rows);
    const int from = std::max(c_from, I0);
    if (rows == block_rows && ap.BAND > A::L) {
        strip<A>(ap, m, I0, from, c_to);
    } else {
        const int last = std::min(ap.c_end(), c_to - 1);
        for (int I = I0; I < I0 + rows; ++I)
            for (int c = std::max(from, I); c <= last; ++c) update_entry<A>(ap, m, I0, I, c);
    }
}

// Put the rows I0 .. I1 of the panel, final by now, into its strips, from
// column I1+1 on: the columns left of it are read by no later application.
// The rows' entries of one strip lie side by side.
// A part of the panel packs the strips of its columns c_from .. c_to-1.
template <class A>
[[gnu::always_inline]] inline void pack(const Apply& ap, double* U, int strips, int I0, int I1, int c_from = 0,
                                        int c_to = whole_row)
{
    constexpr int L = A::L;
    double* const first = U + static_cast<std::size_t>(I0 - ap.col0) * L;
    const int j_first = std::max(I1 + 1, c_from) - ap.col0;
    const int j_end = c_to == whole_row ? strips : std::min(strips, (c_to - ap.col0) / L);
    for (int j = j_first / L; j < j_end; ++j) {
        double* to = first + static_cast<std::size_t>(j) * ap.stride;
        for (int I = I0; I <= I1; ++I, to += L) {
            const double* const row = ap.entry(I, I);
            const int off = ap.col0 + L * j - I;  // at least 1
            if (off + L <= ap.BAND) {
                std::memcpy(to, row + off, L * sizeof(double));
            } else {
                for (int l = 0; l < L; ++l) to[l] = off + l < ap.BAND ? row[off + l] : 0.0;
            }
        }
    }
}

// The block's own pivots I0 .. I1 applied to its rows, in the columns left
// of c_to only, as the element-by-element elimination does: the multiplier
// C = u(N, I) / d_N replaces u(N, I), and the rows a pivot skips are left
// alone. Each pair's multiplier, and whether it applies, are recorded for
// the parts that take the columns beyond.
void eliminate_own(BandMatrix& ST, int I0, int I1, int c_to, double* C, unsigned char* F)
{
    const int BAND = ST.band();
    int pair = 0;
    for (int N = I0; N <= I1; ++N) {
        double* const pivot = ST.row(N);
        for (int I = N + 1; I <= I1; ++I, ++pair) {
            const int M = I - N + 1;
            F[pair] = M <= BAND && pivot[0] != 0 && pivot[M - 1] != 0;
            if (!F[pair]) continue;
            const double c = pivot[M - 1] / pivot[0];
            C[pair] = c;
            subtract_scaled(ST.row(I), pivot + (M - 1), c, std::min(N + BAND, c_to) - I);
            pivot[M - 1] = c;
        }
    }
}

// The same pivots applied to the block's rows in the columns c_from ..
// c_to-1, right of the block, with the multipliers eliminate_own() made.
void eliminate_beyond(BandMatrix& ST, int I0, int I1, int c_from, int c_to, const double* C, const unsigned char* F)
{
    const int BAND = ST.band();
    int pair = 0;
    for (int N = I0; N <= I1; ++N) {
        const double* const pivot = ST.row(N);
        for (int I = N + 1; I <= I1; ++I, ++pair) {
            if (!F[pair]) continue;
            const double c = C[pair];
            const int end = std::min(N + BAND, c_to);
            if (end <= c_from) continue;
            subtract_scaled(ST.row(I) + (c_from - I), pivot + (c_from - N), c, end - c_from);
        }
    }
}

// The row blocks of the panel N0 .. N1 in order, in the columns c_from ..
// c_to-1 of this part (see factor_panel()), applied by `a`.
template <class A>
[[gnu::always_inline]] inline void factor_blocks(BandMatrix& ST, Packed& pk, Multipliers& m, int N0, int N1, Apply& a,
                                                 Wait wait, Part part, int c_from, int c_to)
{
    const int strips = (N1 - N0 + ST.band() + A::L - 1) / A::L;
    const long long base = (static_cast<long long>(part.k) + 1) * progress_stride;
    const bool shared = part.count > 1;
    for (int I0 = N0, b = 0; I0 <= N1; I0 += block_rows, ++b) {
        const int I1 = std::min(I0 + block_rows - 1, N1);
        if (part.index == 0 && b < wait.blocks) wait.ready->wait(b, wait.k);
        if (part.index > 0) wait_until(part.share->progress, base + b + 1);
        if (I0 > N0) {
            a.Nb = I0 - 1;
            a.Ra = I0;
            a.Rb = I1;
            block<A>(a, m, 0, c_from, c_to);
        }
        if (!shared) {
            band_eliminate(ST, I0, I1, I1);
        } else {
            const std::size_t at = static_cast<std::size_t>(b) * pairs_per_block;
            if (part.index == 0) {
                eliminate_own(ST, I0, I1, c_to, part.share->C.data() + at, part.share->F.data() + at);
            } else {
                eliminate_beyond(ST, I0, I1, c_from, c_to, part.share->C.data() + at, part.share->F.data() + at);
            }
        }
        pack<A>(a, pk.U.data(), strips, I0, I1, c_from, c_to);
        if (shared && part.index == 0) advance(part.share->progress, base + b + 1);
    }
}

// Factorise the panel N0 .. N1 within itself, every entry of its rows final
// afterwards, block by block: the panel's pivots above the block applied to
// it by the tiles, then the block's own pivots by the element-by-element
// loop, then its rows packed; each block once the previous panel's update
// of it is done, as `wait` says. Leaves `ap` ready for the panel's update
// of the rows N1+1 .. Rb, with its multipliers written in place or not as
// `in_place` says. Shared out in parts, this is one part's share (see
// Part): part 0 prepares `ap`, the others apply the panel's pivots with an
// Apply of their own and never touch `ap`.
template <class A>
[[gnu::always_inline]] inline void factor_panel(BandMatrix& ST, Packed& pk, Multipliers& m, int N0, int N1, int Rb,
                                                Apply& ap, bool in_place, Wait wait, Part part)
{
    constexpr int W = A::NV * A::L;
    const int BAND = ST.band();
    const long long base = (static_cast<long long>(part.k) + 1) * progress_stride;
    const bool shared = part.count > 1;
    if (part.index == 0) {
        prepare(ap, pk, ST, N0, N1, A::L);
        if (shared) advance(part.share->progress, base);
        // Part 0's columns end with the panel's.
        factor_blocks<A>(ST, pk, m, N0, N1, ap, wait, part, N0, shared ? N1 + 1 : whole_row);
        ap.Nb = N1;
        ap.Ra = N1 + 1;
        ap.Rb = Rb;
        ap.in_place = in_place;
        return;
    }
    // The other parts share the columns beyond in ranges of whole tiles, the
    // last one to the rows' ends.
    const int width = (BAND - 1 + part.count - 2) / (part.count - 1);
    const int range = (width + W - 1) / W * W;
    const int c_from = N1 + 1 + (part.index - 1) * range;
    const int c_to = part.index == part.count - 1 ? whole_row : c_from + range;
    wait_until(part.share->progress, base);
    Apply own;
    layout(own, ST, N0, N1, A::L, pk.U.data());
    own.in_place = false;
    factor_blocks<A>(ST, pk, m, N0, N1, own, wait, part, c_from, c_to);
}

void block_portable(const Apply& ap, Multipliers& m, int b) { block<Portable>(ap, m, b); }
void factor_portable(BandMatrix& ST, Packed& pk, Multipliers& m, int N0, int N1, int Rb, Apply& ap, bool in_place,
                     Wait wait, Part part)
{
    factor_panel<Portable>(ST, pk, m, N0, N1, Rb, ap, in_place, wait, part);
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) void block_avx2(const Apply& ap, Multipliers& m, int b) { block<Avx2>(ap, m, b); }
__attribute__((target("avx2"))) void factor_avx2(BandMatrix& ST, Packed& pk, Multipliers& m, int N0, int N1, int Rb,
                                                 Apply& ap, bool in_place, Wait wait, Part part)
{
    factor_panel<Avx2>(ST, pk, m, N0, N1, Rb, ap, in_place, wait, part);
}
#endif

struct Kernel {
    void (*run)(const Apply&, Multipliers&, int);  // one row block
    // One panel within itself, and its update of the rows below prepared.
    void (*factor)(BandMatrix&, Packed&, Multipliers&, int N0, int N1, int Rb, Apply&, bool in_place, Wait, Part);
    int L;  // lanes per vector: the strips' width
};

Kernel kernel_of(BandKernel k)
{
#if defined(__x86_64__)
    if (k == BandKernel::avx2) return {block_avx2, factor_avx2, Avx2::L};
#endif
    (void)k;
    return {block_portable, factor_portable, Portable::L};
}

int blocks(const Apply& ap) { return ap.Rb < ap.Ra ? 0 : (ap.Rb - ap.Ra + block_rows) / block_rows; }

// The multipliers of the pivots N_first .. N_last for the rows Ra .. Rb of
// their update, written in place of the entries they come from where the
// elimination applies them: the row blocks' own divisions, made again. Done
// in one sweep by one thread, rather than four columns at a time by each
// row block's thread, lines shared with its neighbours.
void write_multipliers(BandMatrix& ST, int N_first, int N_last, int Ra, int Rb)
{
    const int BAND = ST.band();
    for (int N = N_first; N <= N_last; ++N) {
        double* const row = ST.row(N);
        const double d = row[0];
        if (d == 0) continue;
        for (int k = Ra - N, last = std::min(BAND - 1, Rb - N); k <= last; ++k) row[k] = row[k] != 0 ? row[k] / d : row[k];
    }
}

// Rows per panel for a team of `threads` and a band of BAND. A panel's own
// factorisation holds the team up, and its share of the work grows with the
// panel's height (about P / BAND of the update below it), so a team of
// three to five takes low panels. A team of six or more shares a panel of a
// wide band out by columns (see parts_of() in BANDDEC), which leaves its
// part 0 a quarter or so of the work: such a team takes panels about as
// high as the update below leaves it time for, 3/2 BAND / threads
// (measured: 64 rows best at BAND 306 and 128 at BAND 906 with 8 to 10
// threads), as fewer and higher panels are fewer waits and more pivots per
// load of a tile.
int panel_rows(int threads, int BAND)
{
    if (threads <= 2) return panel_size;
    if (threads < min_sharing_team || BAND < 64) return 48;
    const int P = (3 * BAND / (2 * threads) + 8) / 16 * 16;
    return std::clamp(P, 48, max_panel_rows);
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

int band_factor_threads(int NA, int BAND, int threads)
{
    constexpr int diagonals_per_thread = 40;
    return std::min(band_useful_threads(NA, BAND, threads), std::max(1, (BAND + diagonals_per_thread - 1) / diagonals_per_thread));
}

namespace {

// Every thread takes row blocks of panel k's update of the rows below it,
// those of panel k+1 first, and groups of panel k-1's rows whose
// multipliers they write; the first thread to find no more blocks of panel
// k+1 to take factorises panel k+1, each of its row blocks as soon as
// panel k's update of it is done, while the others go on with the rest of
// panel k's update; then panel k+1's update, and so on. Each target entry is
// updated by one thread at a time and always in the order of the pivots.
// With s, the forward reduction of s by panel k-2's rows, final since panel
// k-1's update, is one more piece of panel k's work, taken first.
void factorise(BandMatrix& ST, int NA, int BAND, int threads, BandKernel kind, double* s)
{
    assert(ST.rows() == NA && ST.band() == BAND);
    if (NA == 0) return;
    if (threads <= 0) threads = band_factor_threads(NA, BAND, band_default_threads());
    if (!band_kernel_available(kind)) kind = BandKernel::portable;
    const Kernel kernel = kernel_of(kind);
    if (threads > 1) threads = band_threads_for_load(threads);
    const int P = panel_rows(threads, BAND);
    const int npanels = (NA + P - 1) / P;
    auto panel_first = [&](int k) { return 1 + k * P; };
    auto panel_last = [&](int k) { return std::min(NA, (k + 1) * P); };
    // With threads, a panel's multipliers are written after its update, in
    // groups of its rows taken as work of the next panel's update.
    const bool in_place = threads == 1;
    constexpr int rows_per_write = 4 * block_rows;
    const int writes_per_panel = in_place ? 0 : (P + rows_per_write - 1) / rows_per_write;
    Packed outer[2];  // panels k and k+1
    Apply ap[2];
    const int rows = std::min(NA, P);
    for (Packed& pk : outer) reserve(pk, rows, BAND);
    std::vector<Multipliers> mult(static_cast<std::size_t>(threads));
    for (Multipliers& m : mult) allocate(m, rows);

    const int blocks_per_panel = (P + block_rows - 1) / block_rows;
    Readiness ready(blocks_per_panel);
    PanelShare share;
    share.C.resize(static_cast<std::size_t>(blocks_per_panel) * pairs_per_block);
    share.F.resize(static_cast<std::size_t>(blocks_per_panel) * pairs_per_block);
    // The parts a whole panel's factorisation is shared out in, for a team
    // of `team`. The panel's own work is about P / BAND of its update of the
    // rows below, which the rest of the team does meanwhile, and on a team
    // its rows come dearer (from other processors' caches: about twice the
    // time alone, measured), so the next panel's update waits for it once
    // team * P reaches BAND. Shared out, the part threads wait for part 0
    // instead of updating: never worth it below that, nor for narrow bands,
    // nor in two parts (the second would hold nearly all the work).
    auto parts_of = [&](int k, int team) {
        if (team < min_sharing_team || BAND < 64 || team * P < BAND || panel_last(k) - panel_first(k) + 1 != P) return 1;
        return std::min(team / 2, 4);
    };

    // Factorise panel k, or this part of it, and prepare its update of the
    // rows below.
    auto start_panel = [&](int k, Multipliers& m, Wait wait, Part part) {
        const int N1 = panel_last(k);
        kernel.factor(ST, outer[k % 2], m, panel_first(k), N1, std::min(NA, N1 + ST.band() - 1), ap[k % 2], in_place, wait,
                      part);
    };
    // Group w of panel k's multipliers.
    auto write_group = [&](int k, int w) {
        const int N1 = panel_last(k);
        const int first = panel_first(k) + w * rows_per_write;
        write_multipliers(ST, first, std::min(N1, first + rows_per_write - 1), N1 + 1, std::min(NA, N1 + BAND - 1));
    };

#pragma omp parallel num_threads(threads) if (threads > 1)
    {
        Multipliers& m = mult[static_cast<std::size_t>(thread_index())];
        const int team = team_size();
#pragma omp single
        start_panel(0, m, Wait{}, Part{});
        for (int k = 0; k < npanels; ++k) {
            const Apply& a = ap[k % 2];
            const int nb = blocks(a);
            // The row blocks that hold the next panel's rows.
            const int next = k + 1 < npanels ? std::min(nb, (panel_last(k + 1) - a.Ra + block_rows) / block_rows) : 0;
#pragma omp for schedule(dynamic) nowait
            for (int b = 0; b < next; ++b) {
                kernel.run(a, m, b);
                ready.mark(b, k + 1);
            }
            if (k + 1 < npanels) {
                const Wait wait{&ready, k + 1, next};
                const int parts = parts_of(k + 1, team);
                if (parts == 1) {
#pragma omp single nowait
                    start_panel(k + 1, m, wait, Part{});
                } else {
#pragma omp for schedule(static, 1) nowait
                    for (int p = 0; p < parts; ++p) start_panel(k + 1, m, wait, Part{p, parts, k + 1, &share});
                }
            }
            const int writes = k > 0 ? writes_per_panel : 0;
            const int reductions = s && k >= 2 ? 1 : 0;
#pragma omp for schedule(dynamic) nowait
            for (int b = next - reductions; b < nb + writes; ++b) {
                if (b < next) {
                    band_forward(ST, s, NA, BAND, panel_first(k - 2), panel_last(k - 2));
                } else if (b < nb) {
                    kernel.run(a, m, b);
                } else {
                    write_group(k - 1, b - nb);
                }
            }
#pragma omp barrier
        }
    }
    if (s) band_forward(ST, s, NA, BAND, panel_first(std::max(0, npanels - 2)), NA);
}

}  // namespace

void BANDDEC(BandMatrix& ST, int NA, int BAND, int threads) { factorise(ST, NA, BAND, threads, band_kernel_best(), nullptr); }
void BANDDEC(BandMatrix& ST, int NA, int BAND, int threads, BandKernel kind) { factorise(ST, NA, BAND, threads, kind, nullptr); }

void BANDDEC_REDUCING(BandMatrix& ST, Vec1<double>& S, int NA, int BAND, int threads)
{
    BANDDEC_REDUCING(ST, S, NA, BAND, threads, band_kernel_best());
}
void BANDDEC_REDUCING(BandMatrix& ST, Vec1<double>& S, int NA, int BAND, int threads, BandKernel kind)
{
    assert(S.size() >= NA);
    factorise(ST, NA, BAND, threads, kind, S.data());
}

}  // namespace tvx
