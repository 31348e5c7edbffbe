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
// Every kernel gives the same bits; the default is band_kernel_best().
void BANDSOL_MULTI(const BandMatrix& ST, std::span<double* const> S, std::span<double> DOT, int NA, int BAND);
void BANDSOL_MULTI(const BandMatrix& ST, std::span<double* const> S, std::span<double> DOT, int NA, int BAND, BandKernel kernel);

}  // namespace tvx
