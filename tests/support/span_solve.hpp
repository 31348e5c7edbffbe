// Models solved with further nodal loads, the equivalents of point and
// patch loads, added to P the way the span-load step adds those of PNE and
// MTE.
#pragma once

#include <gtest/gtest.h>

#include <array>

#include "model_text.hpp"

namespace tvx::test {

// Add an element's equivalents to the free variables of its ends.
template <int m>
void add_equivalents(Model<m>& md, int N, const std::array<double, 6>& load)
{
    const Arr1<std::int32_t, 6> WE = equation_map(md, md.PA[N]);
    for (int k = 1; k <= 6; ++k)
        if (WE[k] <= md.NA) md.P[WE[k]] = md.P[WE[k]] + load[static_cast<std::size_t>(k - 1)];
}

// The stages of a run from the assembly to the final element forces.
template <class K>
void solve(Run<K>& run)
{
    run.MATRICEELASTICA();
    run.FATTORIZZAZIONE();
    ASSERT_TRUE(run.SOLUZIONE());
    run.RISPOSTAELASTICA(run.model.U, run.model.S);
}

// Element components of equivalents in global components: z, the moment B
// conjugate to phi = SA*thetax - CA*thetay and the torque t about the axis, at
// end i (end 0) or end j (end 1).
struct ElementEnd {
    double z, B, t;
};

template <int m>
ElementEnd element_end(const ELEM<m>& el, const std::array<double, 6>& load, int end)
{
    const std::size_t k = end == 0 ? 0 : 3;
    return {load[k], el.SA * load[k + 1] - el.CA * load[k + 2], el.CA * load[k + 1] + el.SA * load[k + 2]};
}

// End displacements of element N for its shape functions: a unit value of
// w_i (k = 0), phi_i (k = 1), w_j (k = 2) or phi_j (k = 3), no twist, every
// other variable of the model zero.
template <int m>
void unit_end(Model<m>& md, int N, int k)
{
    for (std::int32_t n = 1; n <= md.NEQ; ++n) md.U[n] = 0;
    const ELEM<m>& el = md.PA[N];
    const NODE& nd = md.PN[k < 2 ? el.IE : el.JE];
    if (k % 2 == 0) {
        md.U[nd.W[1]] = 1;
    } else {
        md.U[nd.W[2]] = el.SA;
        md.U[nd.W[3]] = -el.CA;
    }
}

// The integral of f over [a, b] by the five-point Gauss rule on n equal
// intervals.
template <class F>
double integral(F f, double a, double b, int n = 20)
{
    const double x[5] = {-0.9061798459386640, -0.5384693101056831, 0, 0.5384693101056831, 0.9061798459386640};
    const double w[5] = {0.2369268850561891, 0.4786286704993665, 0.5688888888888889, 0.4786286704993665, 0.2369268850561891};
    const double h = (b - a) / n;
    double sum = 0;
    for (int k = 0; k < n; ++k)
        for (int g = 0; g < 5; ++g) sum += w[g] * f(a + h * (k + 0.5 + x[g] / 2));
    return sum * h / 2;
}

}  // namespace tvx::test
