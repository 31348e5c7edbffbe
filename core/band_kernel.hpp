// Pieces of the band factorisation and solve shared by their forms: the
// element-by-element elimination and the blocked one, the solve of one
// right-hand side and of many.
#pragma once

#include <cstdlib>

#if defined(_OPENMP)
#include <omp.h>
#endif

#include "band.hpp"

namespace tvx {

// Eliminate with the pivot rows N_first .. N_last in ascending order, each
// reducing the rows below it up to row I_last only, and replace each entry
// it used by its multiplier: BANDDEC's loop on a range of pivots and targets.
void band_eliminate(BandMatrix& ST, int N_first, int N_last, int I_last);

// The solves stream the whole band once per sweep, faster than the
// processor's own prefetching keeps up with: each sweep asks for every cache
// line of the row it will reach band_rows_ahead rows later.
inline constexpr int band_rows_ahead = 4;
void band_prefetch_row(const double* row, int BAND);

// Before a parallel region: unless OMP_DYNAMIC says otherwise, the runtime
// may give fewer threads than asked on a machine loaded by other work, so
// that the threads never outnumber the free processors and wait for each
// other.
inline void band_threads_follow_load()
{
#if defined(_OPENMP)
    if (!std::getenv("OMP_DYNAMIC")) omp_set_dynamic(1);
#endif
}

}  // namespace tvx
