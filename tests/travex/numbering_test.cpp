// Equation numbering and band width: free variables 1..NA in node order,
// constrained ones from NEQ downwards; loads in P, prescribed values in U.
#include <gtest/gtest.h>

#include "grillage_beam.hpp"
#include "grillage_run.hpp"
#include "model_text.hpp"

namespace tvx::test {
namespace {

using Prepared = PreparedModel<GrillageBeam>;
const ETYPE sec{0.3, 0.02, 0.04, 1.2, 3e7, 1.2e7};

// Node 1 fully constrained with values (a, b, c), nodes 2 and 3 free; the
// element given as (3, 2) is stored as 2 -> 3 and sets the band.
TEST(Numbering, ConstrainedFromTheTopFreeInNodeOrder)
{
    Prepared p({sec}, {{0, 0, 0.1, 0.2, 0.3, 1, 1, 1}, {4, 0, 5, 6, 7}, {8, 0, 8, 9, 10}}, {{3, 2}, {1, 2}});
    const Model<3>& md = p.run.model;
    EXPECT_EQ(md.NEQ, 9);
    EXPECT_EQ(md.NA, 6);
    EXPECT_EQ(md.NV, 6);
    EXPECT_EQ(md.PN[1].W, (Arr1<std::int32_t, 3>{{9, 8, 7}}));
    EXPECT_EQ(md.PN[2].W, (Arr1<std::int32_t, 3>{{1, 2, 3}}));
    EXPECT_EQ(md.PN[3].W, (Arr1<std::int32_t, 3>{{4, 5, 6}}));
    EXPECT_EQ(md.U[9], 0.1);
    EXPECT_EQ(md.U[8], 0.2);
    EXPECT_EQ(md.U[7], 0.3);
    for (int k = 1; k <= 6; ++k) {
        EXPECT_EQ(md.P[k], k + 4.0);
        EXPECT_EQ(md.U[k], 0.0);
    }
    EXPECT_EQ(md.BAND, 6);
    EXPECT_EQ(md.PA[1].IE, 2);
    EXPECT_EQ(md.PA[1].JE, 3);
}

struct BandCase {
    const char* name;
    std::vector<Nd> nodes;
    std::vector<El> elems;
    int NA;
    int BAND;
};
void PrintTo(const BandCase& c, std::ostream* os) { *os << c.name; }

class Band : public ::testing::TestWithParam<BandCase> {};

TEST_P(Band, Width)
{
    const BandCase& c = GetParam();
    Prepared p({sec}, c.nodes, c.elems);
    EXPECT_EQ(p.run.model.NA, c.NA);
    EXPECT_EQ(p.run.model.BAND, c.BAND);
}

const std::vector<Nd> chain{{0, 0}, {1, 0}, {2, 0}, {3, 0}};

INSTANTIATE_TEST_SUITE_P(
    Cases, Band,
    ::testing::Values(BandCase{"ConsecutiveNodesAllFree", chain, {{1, 2}, {2, 3}, {3, 4}}, 12, 6},
                      BandCase{"OneFreeVariable", {{0, 0, 0, 0, 0, 1, 1, 1}, {1, 0, 0, 0, 0, 0, 1, 1}}, {{1, 2}}, 1, 1},
                      BandCase{"AllConstrained", {{0, 0, 0, 0, 0, 1, -1, 2}, {1, 0, 0, 0, 0, 7, 1, 1}}, {{1, 2}}, 0, 0},
                      BandCase{"FarNodes", chain, {{4, 1}}, 12, 12},
                      BandCase{"ElementsSkippingANode", chain, {{1, 3}, {2, 4}}, 12, 9}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tvx::test
