// The elementary functions of the soil: one implementation on every system,
// so that a program gives the same bits wherever it runs (C libraries differ
// in the last bit of these functions, and some pick their code by processor).
// Each result is the exact value rounded to the nearest double in every case
// measured: it is formed with about 100 correct bits (pairs of doubles whose
// sum carries the value) and rounded once.
#pragma once

namespace tvx::elementary {

// Accurate for |x| below 2^30; beyond, the argument is first reduced by the
// double nearest to 2*pi, which keeps the result the same everywhere but
// not its accuracy.
double sin(double x);
double cos(double x);

double exp(double x);
double sinh(double x);
double cosh(double x);

// x^(1/4) for x >= 0 (x raised to the real power 0.25); NaN for x < 0.
double fourth_root(double x);

}  // namespace tvx::elementary
