// Pieces of the band factorisation shared by its element-by-element
// definition and its blocked form.
#pragma once

#include "band.hpp"

namespace tvx {

// Eliminate with the pivot rows N_first .. N_last in ascending order, each
// reducing the rows below it up to row I_last only, and replace each entry
// it used by its multiplier: BANDDEC's loop on a range of pivots and targets.
void band_eliminate(BandMatrix& ST, int N_first, int N_last, int I_last);

}  // namespace tvx
