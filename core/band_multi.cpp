#include "band_multi.hpp"
#include "band_kernel.hpp"

#include <algorithm>
#include <cassert>

namespace tvx {

namespace {

// target[j] := target[j] - C * pivot[j], each entry on its own as in BANDSOL.
void subtract_scaled(double* __restrict__ target, const double* __restrict__ pivot, double C, int n)
{
    int j = 0;
    for (; j + 2 <= n; j += 2) {
        target[j] = target[j] - C * pivot[j];
        target[j + 1] = target[j + 1] - C * pivot[j + 1];
    }
    if (j < n) target[j] = target[j] - C * pivot[j];
}

}  // namespace

void BANDSOL_MULTI(const BandMatrix& ST, std::span<double* const> S, std::span<double> DOT, int NA, int BAND)
{
    assert(S.size() == DOT.size());
    const std::size_t n = S.size();

    // Forward reduction, row by row, every right-hand side in turn.
    for (int N = 1; N <= NA; ++N) {
        const double* const r = ST.row(N);
        if (N + band_rows_ahead <= NA) band_prefetch_row(ST.row(N + band_rows_ahead), BAND);
        if (r[0] == 0) continue;
        const int last = std::min(BAND, NA - N + 1);
        for (std::size_t c = 0; c < n; ++c) {
            double* const s = S[c];
            const double sN = s[N - 1];
            if (sN == 0) continue;
            subtract_scaled(s + N, r + 1, sN, last - 1);
        }
    }

    // Back substitution, each energy summed from row NA down to row 1.
    for (std::size_t c = 0; c < n; ++c) DOT[c] = 0;
    for (int N = NA; N >= 1; --N) {
        const double* const r = ST.row(N);
        if (N - band_rows_ahead >= 1) band_prefetch_row(ST.row(N - band_rows_ahead), BAND);
        if (r[0] == 0) continue;
        const int last = std::min(BAND, NA - N + 1);
        for (std::size_t c = 0; c < n; ++c) {
            double* const s = S[c];
            double C = s[N - 1] / r[0];
            DOT[c] = DOT[c] + C * s[N - 1];
            const double* const x = s + (N - 1);
            for (int M = 2; M <= last; ++M) C = C - r[M - 1] * x[M - 1];
            s[N - 1] = C;
        }
    }
}

}  // namespace tvx
