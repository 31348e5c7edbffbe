// The point or patch loads of an arrangement, held by element: each
// element's in the order they were added, whatever the order of the
// elements they were added on.
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "span_load.hpp"

namespace tvx::test {
namespace {

TEST(ElementLoads, EachElementKeepsItsLoadsInTheOrderTheyWereAdded)
{
    ElementLoads<PointLoad> loads;
    EXPECT_TRUE(loads.empty());
    EXPECT_TRUE(loads[3].empty());
    const std::vector<std::pair<std::int32_t, double>> added{{7, 1}, {2, 2}, {7, 3}, {5, 4}, {2, 5}, {9, 6}, {7, 7}};
    for (const auto& [N, s] : added) loads.add(N, {s, -s, 0});
    const auto at = [&](std::int32_t N) {
        std::vector<double> s;
        for (const PointLoad& p : loads[N]) s.push_back(p.s);
        return s;
    };
    EXPECT_FALSE(loads.empty());
    EXPECT_EQ(at(7), (std::vector<double>{1, 3, 7}));
    EXPECT_EQ(at(2), (std::vector<double>{2, 5}));
    EXPECT_EQ(at(5), (std::vector<double>{4}));
    EXPECT_EQ(at(9), (std::vector<double>{6}));
    for (std::int32_t N : {1, 3, 8, 10}) EXPECT_TRUE(loads[N].empty()) << N;
    std::vector<std::pair<std::int32_t, std::size_t>> seen;
    loads.each([&](std::int32_t N, std::span<const PointLoad> l) { seen.push_back({N, l.size()}); });
    EXPECT_EQ(seen, (std::vector<std::pair<std::int32_t, std::size_t>>{{2, 2}, {5, 1}, {7, 3}, {9, 1}}));
}

}  // namespace
}  // namespace tvx::test
