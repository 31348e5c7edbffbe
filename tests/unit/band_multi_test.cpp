// The band solve of many right-hand sides: each solution and energy to the
// bit what BANDSOL gives for that right-hand side alone, on seeded random
// band matrices with zero couplings, zero pivots and sparse right-hand sides.
#include "band_multi.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <random>
#include <tuple>
#include <vector>

namespace tvx {
namespace {

// A factorised band matrix: diagonally dominant, about a third of the
// couplings zero, and every row in `empty` without coupling or diagonal.
BandMatrix factors(int NA, int BAND, const std::vector<int>& empty, std::mt19937_64& rng)
{
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    BandMatrix ST;
    ST.allocate(NA, BAND);
    auto is_empty = [&](int p) { return std::find(empty.begin(), empty.end(), p) != empty.end(); };
    for (int p = 1; p <= NA; ++p) {
        if (is_empty(p)) continue;
        ST[1][p] = 2.0 * BAND + value(rng);
        for (int k = 2; k <= BAND && p + k - 1 <= NA; ++k)
            if (!is_empty(p + k - 1) && value(rng) > -0.33) ST[k][p] = value(rng);
    }
    BANDDEC(ST, NA, BAND);
    return ST;
}

struct Size {
    int NA, BAND, cases;
    std::vector<int> empty;
};

class BandMulti : public ::testing::TestWithParam<std::tuple<Size, BandKernel, int>> {};

TEST_P(BandMulti, EveryRightHandSideAsBandsolAlone)
{
    const auto& [z, kernel, threads] = GetParam();
    if (!band_kernel_available(kernel)) GTEST_SKIP() << "the processor lacks the kernel's instructions";
    std::mt19937_64 rng(static_cast<std::uint64_t>(z.NA * 1000 + z.BAND));
    const BandMatrix ST = factors(z.NA, z.BAND, z.empty, rng);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    std::vector<Vec1<double>> alone(static_cast<std::size_t>(z.cases));
    std::vector<std::vector<double>> together(static_cast<std::size_t>(z.cases));
    for (int c = 0; c < z.cases; ++c) {
        Vec1<double>& b = alone[static_cast<std::size_t>(c)];
        b.assign(static_cast<std::size_t>(z.NA) + 3, 0.0);
        // Case 0 all zero, case 1 a single load, case 2 zeros of both signs
        // (a skipped update is not one by a zero: -0 - (+0 * -1) = +0), case
        // 3 zeros up to an infinity that turns what follows into infinities
        // and NaNs, the others dense with zeros, each zero up to a row of its
        // own, so that the pivots taken together mix zero and non-zero lanes.
        const auto entry = [&](int p) {
            if (c == 0) return 0.0;
            if (c == 1) return p == z.NA / 2 + 1 ? 1.0 : 0.0;
            if (c == 2) return p % 2 ? -0.0 : 0.0;
            if (c == 3) return p < z.NA / 3 ? 0.0 : p == z.NA / 3 ? -std::numeric_limits<double>::infinity() : value(rng);
            return p < (c * 7) % (z.NA + 1) || value(rng) > 0.5 ? 0.0 : value(rng);
        };
        for (int p = 1; p <= z.NA; ++p) b[p] = entry(p);
        b[z.NA + 1] = 7;  // beyond NA: neither read nor written
        together[static_cast<std::size_t>(c)].assign(b.begin(), b.end());
    }
    std::vector<double*> S;
    for (auto& t : together) S.push_back(t.data());
    std::vector<double> DOT(static_cast<std::size_t>(z.cases), -1.0);
    BANDSOL_MULTI(ST, S, DOT, z.NA, z.BAND, threads, kernel);
    for (int c = 0; c < z.cases; ++c) {
        Vec1<double>& b = alone[static_cast<std::size_t>(c)];
        double dot = -1;
        BANDSOL(ST, b, dot, z.NA, z.BAND);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(DOT[static_cast<std::size_t>(c)]), std::bit_cast<std::uint64_t>(dot)) << c;
        for (int p = 1; p <= z.NA + 3; ++p)
            ASSERT_EQ(std::bit_cast<std::uint64_t>(together[static_cast<std::size_t>(c)][static_cast<std::size_t>(p - 1)]),
                      std::bit_cast<std::uint64_t>(b[p]))
                << "case " << c << " row " << p;
    }
}

// 101 right-hand sides fill the blocks of vectors of both kernels and leave
// single vectors and lanes over; three and eight threads share them
// unevenly.
INSTANTIATE_TEST_SUITE_P(Sizes, BandMulti,
                         ::testing::Combine(::testing::Values(Size{0, 0, 3, {}}, Size{1, 1, 2, {}}, Size{5, 5, 4, {}},
                                                              Size{40, 7, 5, {3, 17}}, Size{300, 31, 6, {1, 150, 300}},
                                                              Size{257, 2, 3, {}}, Size{60, 9, 0, {}},
                                                              Size{120, 17, 101, {5, 60}}),
                                            ::testing::Values(BandKernel::portable, BandKernel::avx2),
                                            ::testing::Values(1, 3, 8)));

}  // namespace
}  // namespace tvx
