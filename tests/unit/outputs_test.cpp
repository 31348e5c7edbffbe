// The pieces of the further outputs that depend on no element kind: titles
// made UTF-8, the extremes of a line along an element, and the drawing of
// a plan.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "plan_svg.hpp"
#include "results.hpp"

namespace tvx {
namespace {

TEST(Utf8Text, KeepsUtf8AndReadsOtherBytesAsLatin1)
{
    const struct {
        std::string in, out;
    } cases[] = {
        {"Ponte sul Po", "Ponte sul Po"},
        {"citt\xc3\xa0", "citt\xc3\xa0"},              // UTF-8 kept
        {"citt\xe0", "citt\xc3\xa0"},                  // Latin-1 a grave
        {"\xe0\xa0", "\xc3\xa0\xc2\xa0"},              // an overlong start is not UTF-8
        {"\xed\xa0\x80", "\xc3\xad\xc2\xa0\xc2\x80"},  // a surrogate is not UTF-8
        {"a\tb\x01"
         "c\x7f",
         "a\tb?c?"},                               // control characters
        {"\xf0\x9f\x8f\x97", "\xf0\x9f\x8f\x97"},  // four bytes
        {"\xc3", "\xc3\x83"},                      // cut short
        {"a\xef\xbf\xbe" "b\xef\xbf\xbf" "c\xef\xbf\xbd", "a?b?c\xef\xbf\xbd"},  // U+FFFE, U+FFFF; U+FFFD kept
    };
    for (const auto& c : cases) EXPECT_EQ(utf8_text(c.in), c.out) << c.in;
}

TEST(Peaks, EndsAndInteriorExtremesInOrder)
{
    // M(s) = 3 + 2 s - s^2 on [0, 4]: maximum 4 at s = 1.
    const std::vector<Peak> p = peaks([](double s) { return 3 + 2 * s - s * s; }, 4);
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[0].s, 0);
    EXPECT_EQ(p[0].value, 3);
    EXPECT_NEAR(p[1].s, 1, 1e-7);
    EXPECT_NEAR(p[1].value, 4, 1e-14);
    EXPECT_EQ(p[2].s, 4);
    EXPECT_EQ(p[2].value, -5);
    // sin on [0, 3 pi]: maxima at pi/2 and 5 pi/2, a minimum at 3 pi/2.
    const double pi = std::acos(-1.0);
    const std::vector<Peak> q = peaks([](double s) { return std::sin(s); }, 3 * pi);
    ASSERT_EQ(q.size(), 5u);
    for (int k = 1; k <= 3; ++k) {
        EXPECT_NEAR(q[static_cast<std::size_t>(k)].s, (2 * k - 1) * pi / 2, 1e-7);
        EXPECT_NEAR(q[static_cast<std::size_t>(k)].value, k == 2 ? -1 : 1, 1e-14);
    }
    // A straight line has no interior extreme.
    EXPECT_EQ(peaks([](double s) { return 2 * s; }, 1).size(), 2u);
}

TEST(PlanSvg, EscapesTextAndDrawsEveryPart)
{
    PlanDrawing d;
    d.heading = "travex - A & B <1> \"q\"";
    d.nodes = {{0, 0, {true, true, true}}, {4, 0, {true, false, false}}, {4, 3, {false, false, true}}};
    d.elements = {{1, 2}, {2, 3}};
    d.views.push_back({"Momento", {{-2, 1, 3}, {0, 0, 0}}, {{{0, -2}, {4, 3}}, {}}});
    const std::string svg = plan_svg(d);
    EXPECT_EQ(svg.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg ", 0), 0u);
    EXPECT_NE(svg.find("travex - A &amp; B &lt;1&gt; &quot;q&quot;"), std::string::npos);
    EXPECT_EQ(svg.find("A & B"), std::string::npos);
    EXPECT_NE(svg.find(">[2]</text>"), std::string::npos);
    EXPECT_NE(svg.find(">3</text>"), std::string::npos);
    // A diagram that changes sign is drawn as one polygon of each colour.
    EXPECT_NE(svg.find("fill=\"#2a64c8\" stroke"), std::string::npos);
    EXPECT_NE(svg.find("fill=\"#d2382a\" stroke"), std::string::npos);
    // The supports: triangles for z at nodes 1 and 2, bars for the rotations.
    EXPECT_NE(svg.find("stroke=\"#1c8a4a\""), std::string::npos);
    EXPECT_NE(svg.find("stroke=\"#c07a10\""), std::string::npos);
    EXPECT_NE(svg.find(">-2.00</text>"), std::string::npos);
    EXPECT_NE(svg.find(">3.00</text>"), std::string::npos);
    EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
}

}  // namespace
}  // namespace tvx
