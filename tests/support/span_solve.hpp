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

}  // namespace tvx::test
