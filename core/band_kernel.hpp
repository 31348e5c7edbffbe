// Pieces of the band factorisation and solve shared by their forms: the
// element-by-element elimination and the blocked one, the solve of one
// right-hand side and of many.
#pragma once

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

// Before a parallel region of `threads`: unless OMP_DYNAMIC says otherwise,
// no more threads than the processors that other work leaves free right now
// (the tasks the system is running besides this one, as the kernel counts
// them), so that the threads never outnumber the free processors and wait
// for each other at every panel. The load averages lag too far behind a
// build that has just started. OMP_DYNAMIC=true leaves the choice to the
// runtime, OMP_DYNAMIC=false keeps `threads`.
int band_threads_for_load(int threads);

}  // namespace tvx
