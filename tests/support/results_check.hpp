// What the results tests of both programs share: the examples' data files
// and the rounding-level bound of a model's equilibrium residual.
#pragma once

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "results.hpp"

namespace tvx::test {

// The data files of a program's examples, in name order.
inline std::vector<std::filesystem::path> example_files(const std::string& program)
{
    std::vector<std::filesystem::path> out;
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(TVX_SOURCE_DIR) / "examples" / program))
        if (e.path().extension() == ".dat") out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

inline std::string read_file(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A bound on the residual that rounding alone leaves: 1e-11 of the sum of
// the magnitudes of every force (nodal loads, span loads, reactions, soil)
// and, for the moments, of every couple plus every force times the largest
// distance of a node from the origin.
template <int m>
Resultant equilibrium_bound(const Model<m>& md, const std::vector<Reaction>& rs, double soil_magnitude = 0)
{
    double forces = soil_magnitude;
    double couples = 0;
    double arm = 0;
    for (std::int32_t n = 1; n <= md.nn(); ++n) {
        const NODE& nd = md.PN[n];
        arm = std::max({arm, std::fabs(nd.X), std::fabs(nd.Y)});
        for (int I = 1; I <= 3; ++I)
            if (nd.W[I] <= md.NA) (I == 1 ? forces : couples) += std::fabs(nd.F[I]);
    }
    for (std::int32_t N = 1; N <= md.ne(); ++N) {
        forces += std::fabs(md.PA[N].PNE * md.PA[N].LE);
        couples += std::fabs(md.PA[N].MTE * md.PA[N].LE);
    }
    for (const Reaction& r : rs) (r.var == 1 ? forces : couples) += std::fabs(r.value);
    const double moments = couples + arm * forces;
    return {1e-11 * forces, 1e-11 * moments, 1e-11 * moments};
}

inline void expect_balanced(const Resultant& residual, const Resultant& bound)
{
    EXPECT_LE(std::fabs(residual.Fz), bound.Fz) << "force along z";
    EXPECT_LE(std::fabs(residual.Mx), bound.Mx) << "moment about x";
    EXPECT_LE(std::fabs(residual.My), bound.My) << "moment about y";
}

}  // namespace tvx::test
