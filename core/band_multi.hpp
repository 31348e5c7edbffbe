// The band solve for many right-hand sides at once: the factors are read
// once per sweep for all of them, and each right-hand side goes through
// exactly the operations of BANDSOL, so its solution and DOT are the same
// bits as BANDSOL gives it alone.
#pragma once

#include <span>

#include "band.hpp"

namespace tvx {

// S[c][0 .. NA-1] holds right-hand side c (entry p of BANDSOL's S at index
// p - 1) and is replaced by its solution; DOT[c] receives its energy b^T x.
// At most `threads` threads share the right-hand sides. Every kernel and
// any number of threads give the same bits; the default kernel is
// band_kernel_best().
void BANDSOL_MULTI(const BandMatrix& ST, std::span<double* const> S, std::span<double> DOT, int NA, int BAND, int threads = 1);
void BANDSOL_MULTI(const BandMatrix& ST, std::span<double* const> S, std::span<double> DOT, int NA, int BAND, int threads,
                   BandKernel kernel);

}  // namespace tvx
