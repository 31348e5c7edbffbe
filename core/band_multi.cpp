#include "band_multi.hpp"
#include "band_kernel.hpp"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>
#include <vector>

namespace tvx {

// The right-hand sides are gathered side by side, X[(p - 1) * n + c] for
// row p of right-hand side c, so that every step of the sweeps is one loop
// over the right-hand sides on contiguous values; each value still goes
// through the operations of BANDSOL in their order. Where BANDSOL skips the
// row of a zero S[N] in the forward reduction, the update is not made
// either (the old bits are kept: a product with zero would change the sign
// of a zero or turn an infinity into a NaN).
void BANDSOL_MULTI(const BandMatrix& ST, std::span<double* const> S, std::span<double> DOT, int NA, int BAND)
{
    assert(S.size() == DOT.size());
    const std::size_t n = S.size();
    if (n == 0) return;
    const std::size_t rows = static_cast<std::size_t>(NA > 0 ? NA : 0);
    std::vector<double> X(rows * n);
    for (std::size_t c = 0; c < n; ++c)
        for (std::size_t p = 0; p < rows; ++p) X[p * n + c] = S[c][p];

    // Forward reduction: X[I] := X[I] - ST[M][N] * X[N], I = N + M - 1.
    std::vector<std::uint64_t> keep(n);  // all ones where X[N] is zero
    for (int N = 1; N <= NA; ++N) {
        const double* const r = ST.row(N);
        if (N + band_rows_ahead <= NA) band_prefetch_row(ST.row(N + band_rows_ahead), BAND);
        if (r[0] == 0) continue;
        const int last = std::min(BAND, NA - N + 1);
        const double* const xN = X.data() + static_cast<std::size_t>(N - 1) * n;
        for (std::size_t c = 0; c < n; ++c) keep[c] = xN[c] == 0 ? ~std::uint64_t{0} : 0;
        for (int M = 2; M <= last; ++M) {
            const double l = r[M - 1];
            double* const xI = X.data() + static_cast<std::size_t>(N + M - 2) * n;
            for (std::size_t c = 0; c < n; ++c) {
                const std::uint64_t old = std::bit_cast<std::uint64_t>(xI[c]);
                const std::uint64_t updated = std::bit_cast<std::uint64_t>(xI[c] - xN[c] * l);
                xI[c] = std::bit_cast<double>((old & keep[c]) | (updated & ~keep[c]));
            }
        }
    }

    // Back substitution, each energy summed from row NA down to row 1.
    for (std::size_t c = 0; c < n; ++c) DOT[c] = 0;
    std::vector<double> C(n);
    for (int N = NA; N >= 1; --N) {
        const double* const r = ST.row(N);
        if (N - band_rows_ahead >= 1) band_prefetch_row(ST.row(N - band_rows_ahead), BAND);
        if (r[0] == 0) continue;
        const int last = std::min(BAND, NA - N + 1);
        double* const xN = X.data() + static_cast<std::size_t>(N - 1) * n;
        for (std::size_t c = 0; c < n; ++c) {
            C[c] = xN[c] / r[0];
            DOT[c] = DOT[c] + C[c] * xN[c];
        }
        for (int M = 2; M <= last; ++M) {
            const double u = r[M - 1];
            const double* const x = xN + static_cast<std::size_t>(M - 1) * n;
            for (std::size_t c = 0; c < n; ++c) C[c] = C[c] - u * x[c];
        }
        for (std::size_t c = 0; c < n; ++c) xN[c] = C[c];
    }

    for (std::size_t c = 0; c < n; ++c)
        for (std::size_t p = 0; p < rows; ++p) S[c][p] = X[p * n + c];
}

}  // namespace tvx
