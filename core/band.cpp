#include "band.hpp"
#include "band_kernel.hpp"
#include "memory.hpp"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace tvx {

BandMatrix::BandMatrix(const BandMatrix& other) { *this = other; }

BandMatrix& BandMatrix::operator=(const BandMatrix& other)
{
    if (this == &other) return *this;
    Values a = take(other.size());
    if (other.size()) std::memcpy(a.get(), other.a_.get(), other.size() * sizeof(double));
    a_ = std::move(a);
    na_ = other.na_;
    band_ = other.band_;
    return *this;
}

void BandMatrix::allocate(int NA, int BAND, int threads)
{
    release();
    if (NA <= 0 || BAND <= 0) return;
    const std::size_t n = static_cast<std::size_t>(NA) * static_cast<std::size_t>(BAND);
    a_ = take(n);
    na_ = NA;
    band_ = BAND;
    // Chunks of 2 MB, a few per thread: in pages of their own, one huge
    // page each.
    constexpr std::size_t chunk = std::size_t{1} << 18;
    const std::ptrdiff_t chunks = static_cast<std::ptrdiff_t>((n + chunk - 1) / chunk);
    if (threads <= 0) threads = band_useful_threads(NA, BAND, band_default_threads());
    double* const a = a_.get();
    const bool fresh = a_.get_deleter().pages > 0;
    // The threads' stacks in what the matrix leaves under an address-space
    // limit: a thread that cannot be started ends the process.
    if (threads > 1 && chunks > 1) threads = band_threads_for_load(threads_within_memory(threads));
#pragma omp parallel for schedule(static) num_threads(threads) if (threads > 1 && chunks > 1)
    for (std::ptrdiff_t c = 0; c < chunks; ++c) {
        const std::size_t first = static_cast<std::size_t>(c) * chunk;
        const std::size_t end = std::min(n, first + chunk);
        // Fresh pages are zero already: a write to each of their 4 KB maps
        // it, zeroed by the system on the thread that writes.
        if (fresh)
            for (std::size_t i = first; i < end; i += 512) a[i] = 0;
        else
            std::fill(a + first, a + end, 0.0);
    }
}

BandMatrix::Values BandMatrix::take(std::size_t n)
{
    if (n == 0) return Values(nullptr, Free{0});
    if (n >= pages_from / sizeof(double) && n <= SIZE_MAX / sizeof(double))
        if (void* block = zero_pages(n * sizeof(double))) return Values(static_cast<double*>(block), Free{n * sizeof(double)});
    return Values(new double[n], Free{0});
}

void BandMatrix::Free::operator()(double* a) const noexcept
{
    if (pages > 0)
        free_pages(a, pages);
    else
        delete[] a;
}

void BandMatrix::release()
{
    na_ = 0;
    band_ = 0;
    a_.reset();
}

void band_prefetch_row(const double* row, int BAND)
{
    for (int k = 0; k < BAND; k += 8) __builtin_prefetch(row + k);
    __builtin_prefetch(row + BAND - 1);
}

// Gauss elimination on the upper half band. With row(N)[k-1] = ST[k][N], the
// update ST[J][I] := ST[J][I] - C * ST[K][N], K = M..BAND, J = K - M + 1, is
// row(I)[0 .. BAND-M] less C times row(N)[M-1 .. BAND-1]. A target row
// I = N + M - 1 beyond I_last is skipped; since I grows with M, so are all
// following ones.
void band_eliminate(BandMatrix& ST, int N_first, int N_last, int I_last)
{
    const int BAND = ST.band();
    for (int N = N_first; N <= N_last; ++N) {
        double* const pivot = ST.row(N);
        if (pivot[0] == 0) continue;
        const int last = std::min(BAND, I_last - N + 1);
        for (int M = 2; M <= last; ++M) {
            if (pivot[M - 1] == 0) continue;
            const int I = N + M - 1;
            const double C = pivot[M - 1] / pivot[0];
            subtract_scaled(ST.row(I), pivot + (M - 1), C, BAND - M + 1);
            pivot[M - 1] = C;
        }
    }
}

void banddec_reference(BandMatrix& ST, int NA, [[maybe_unused]] int BAND)
{
    assert(ST.rows() == NA && ST.band() == BAND);
    band_eliminate(ST, 1, NA, NA);
}

namespace {

// The sweeps of BANDSOL ask for the row they will reach this many rows
// later.
constexpr int sweep_rows_ahead = 8;

// f(j0, j1) for the pieces [j0, j1) of the entries 1 .. n-1 of a row, two
// cache lines long, in ascending order, asking with each piece for two cache
// lines of the BAND entries at `ahead`: asked for all at once, the lines of
// the row ahead would queue up for the memory in front of the sweep's own.
template <class F>
[[gnu::always_inline]] inline void along_row(int n, const double* ahead, int BAND, F&& f)
{
    int j = 1;
    for (int k = 0; k < BAND; k += 16) {
        __builtin_prefetch(ahead + k);
        __builtin_prefetch(ahead + k + 8);
        const int end = std::min(n, j + 16);
        if (j < end) f(j, end);
        j = std::max(j, end);
    }
    __builtin_prefetch(ahead + BAND - 1);
}

}  // namespace

void band_forward(const BandMatrix& ST, double* s, int NA, int BAND, int N_first, int N_last)
{
    // S[I] := S[I] - ST[M][N] * S[N] for I = N + M - 1, M = 2 .. BAND,
    // I <= NA (the product is the same either way round).
    for (int N = N_first; N <= N_last; ++N) {
        const double* const r = ST.row(N);
        const double* const ahead = ST.row(std::min(N_last, N + sweep_rows_ahead));
        const double sN = s[N - 1];
        if (r[0] == 0 || sN == 0) {
            band_prefetch_row(ahead, BAND);
            continue;
        }
        double* const x = s + (N - 1);
        along_row(std::min(BAND, NA - N + 1), ahead, BAND,
                  [&](int j0, int j1) { subtract_scaled(x + j0, r + j0, sN, j1 - j0); });
    }
}

void band_back(const BandMatrix& ST, Vec1<double>& S, double& DOT, int NA, int BAND)
{
    assert(S.size() >= NA);
    double* const s = S.data();
    // The energy summed from row NA down to row 1; each row's sum takes its
    // products in ascending M.
    DOT = 0;
    for (int N = NA; N >= 1; --N) {
        const double* const r = ST.row(N);
        const double* const ahead = ST.row(std::max(1, N - sweep_rows_ahead));
        if (r[0] == 0) {
            band_prefetch_row(ahead, BAND);
            continue;
        }
        double C = s[N - 1] / r[0];
        DOT = DOT + C * s[N - 1];
        const double* const x = s + (N - 1);
        along_row(std::min(BAND, NA - N + 1), ahead, BAND, [&](int j0, int j1) {
            for (int j = j0; j < j1; ++j) C = C - r[j] * x[j];
        });
        s[N - 1] = C;
    }
}

void BANDSOL(const BandMatrix& ST, Vec1<double>& S, double& DOT, int NA, int BAND)
{
    assert(S.size() >= NA);
    band_forward(ST, S.data(), NA, BAND, 1, NA);
    band_back(ST, S, DOT, NA, BAND);
}

void BANDSOL(const BandMatrix& ST, Vec1<double>& S, double& DOT, int NA, int BAND, int threads)
{
    assert(S.size() >= NA);
    int team = band_sweep_threads(NA, BAND, threads);
    if (team > 1) team = band_sweep_threads(NA, BAND, band_threads_for_load(team));
    if (team > 1) {
        band_forward_threads(ST, S.data(), NA, BAND, team);
    } else {
        band_forward(ST, S.data(), NA, BAND, 1, NA);
    }
    band_back(ST, S, DOT, NA, BAND);
}

}  // namespace tvx
