// The banded Cholesky factorisation and solve of an optimised linear-algebra
// library (OpenBLAS, LAPACK's dpbtrf and dpbtrs), the yardstick of BANDDEC and
// BANDSOL in the benchmarks only. The band storage of ST, row p holding
// K(p, p .. p+BAND-1), is LAPACK's lower band storage of K with leading
// dimension BAND, so the library works on a plain copy of ST.
#pragma once

extern "C" {
void dpbtrf_(const char* uplo, const int* n, const int* kd, double* ab, const int* ldab, int* info);
void dpbtrs_(const char* uplo, const int* n, const int* kd, const int* nrhs, const double* ab, const int* ldab, double* b,
             const int* ldb, int* info);
void openblas_set_num_threads(int threads);
}
