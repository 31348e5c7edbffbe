// The pieces of the further outputs that depend on no element kind: titles
// made UTF-8, the extremes of a line along an element, and the drawing of
// a plan: its scales per family of parallel elements, its texts that never
// overlap nor cross a beam, its soil and deflection views.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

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
    EXPECT_NE(svg.find("fill=\"#2a64c8\" fill-opacity"), std::string::npos);
    EXPECT_NE(svg.find("fill=\"#d2382a\" fill-opacity"), std::string::npos);
    // The supports: triangles for z at nodes 1 and 2, bars for the rotations.
    EXPECT_NE(svg.find("stroke=\"#1c8a4a\""), std::string::npos);
    EXPECT_NE(svg.find("stroke=\"#c07a10\""), std::string::npos);
    EXPECT_NE(svg.find(">-2.00</text>"), std::string::npos);
    EXPECT_NE(svg.find(">3.00</text>"), std::string::npos);
    EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
}

// What a test reads back from a drawing.
struct SvgText {
    double x, y, font;
    std::string text;
};
struct SvgPoint {
    double x, y;
};

// The number after `key` at pos; pos moves past it.
double number_after(const std::string& svg, const std::string& key, std::size_t& pos)
{
    pos = svg.find(key, pos) + key.size();
    return std::stod(svg.substr(pos, 24));
}

std::vector<SvgText> svg_texts(const std::string& svg, std::size_t from = 0, std::size_t to = std::string::npos)
{
    std::vector<SvgText> out;
    for (std::size_t p = svg.find("<text x=\"", from); p < to && p != std::string::npos; p = svg.find("<text x=\"", p)) {
        SvgText t{};
        t.x = number_after(svg, "x=\"", p);
        t.y = number_after(svg, "y=\"", p);
        t.font = number_after(svg, "font-size=\"", p);
        const std::size_t b = svg.find('>', p) + 1;
        t.text = svg.substr(b, svg.find('<', b) - b);
        out.push_back(t);
        p = b;
    }
    return out;
}

// The nodes of a view, in order: the small dots drawn on them.
std::vector<SvgPoint> svg_nodes(const std::string& svg, std::size_t from = 0)
{
    std::vector<SvgPoint> out;
    const std::size_t to = svg.find("</g>\n</g>\n", from);
    for (std::size_t p = svg.find("<circle cx=\"", from); p < to; p = svg.find("<circle cx=\"", p)) {
        SvgPoint q{};
        q.x = number_after(svg, "cx=\"", p);
        q.y = number_after(svg, "cy=\"", p);
        if (svg.compare(svg.find("r=\"", p), 7, "r=\"2.6\"") == 0) out.push_back(q);
    }
    return out;
}

// The extent of a text, as the drawing estimates it, without its margin.
struct TextBox {
    double x0, y0, x1, y1;
};
TextBox box_of(const SvgText& t)
{
    const double w = 0.6 * t.font * static_cast<double>(t.text.size());
    return {t.x - w / 2, t.y - 0.8 * t.font, t.x + w / 2, t.y + 0.3 * t.font};
}
bool overlap(const TextBox& a, const TextBox& b) { return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1; }

// Whether the segment p-q passes through the inside of the box (sampled).
bool crosses(const TextBox& b, SvgPoint p, SvgPoint q)
{
    for (int k = 0; k <= 400; ++k) {
        const double t = k / 400.0, x = p.x + (q.x - p.x) * t, y = p.y + (q.y - p.y) * t;
        if (x > b.x0 + 0.5 && x < b.x1 - 0.5 && y > b.y0 + 0.5 && y < b.y1 - 0.5) return true;
    }
    return false;
}

// A grid of nx x ny bays, 4 x 3, its elements along x then along y, and a
// view of a diagram with a peak in every element.
PlanDrawing grid_drawing(int nx, int ny)
{
    PlanDrawing d;
    d.heading = "griglia";
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i) d.nodes.push_back({4.0 * i, 3.0 * j, {i == 0, false, false}});
    auto id = [&](int i, int j) { return j * (nx + 1) + i + 1; };
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i < nx; ++i) d.elements.push_back({id(i, j), id(i + 1, j)});
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i <= nx; ++i) d.elements.push_back({id(i, j), id(i, j + 1)});
    PlanDiagram v;
    v.title = "M";
    for (std::size_t N = 0; N < d.elements.size(); ++N) {
        const double a = 10 + 0.3 * static_cast<double>(N), L = N < static_cast<std::size_t>(nx * (ny + 1)) ? 4 : 3;
        v.values.push_back({-a, a / 2, -a});
        v.peaks.push_back({{0, -a}, {L / 2, a / 2}, {L, -a}});
    }
    d.views.push_back(v);
    return d;
}

TEST(PlanSvg, EachFamilyOfParallelElementsHasItsOwnScale)
{
    // A girder along x carrying 1000, a cross beam along y carrying 10.
    PlanDrawing d;
    d.heading = "scale";
    d.nodes = {{0, 0, {}}, {8, 0, {}}, {4, -3, {}}, {4, 3, {}}};
    d.elements = {{1, 2}, {3, 4}};
    d.views.push_back({"M", {{0, 500, 1000, 500, 0}, {0, 5, 10, 5, 0}}, {{}, {}}});
    const std::string svg = plan_svg(d);
    const std::vector<SvgPoint> n = svg_nodes(svg);
    ASSERT_EQ(n.size(), 4u);
    // The largest offset of each diagram from its axis.
    double girder = 0, cross = 0;
    for (std::size_t p = svg.find("<polygon points=\""); p != std::string::npos; p = svg.find("<polygon points=\"", p + 1)) {
        if (svg.find("fill-opacity=\"0.35\"", p) > svg.find("/>", p)) continue;
        const std::string pts = svg.substr(p + 17, svg.find('"', p + 17) - p - 17);
        // A diagram starts on its element's axis.
        const bool on_girder = std::fabs(std::stod(pts.substr(pts.find(',') + 1)) - n[0].y) < 0.05;
        for (std::size_t k = 0; k < pts.size();) {
            const std::size_t comma = pts.find(',', k), end = std::min(pts.find(' ', k), pts.size());
            const double x = std::stod(pts.substr(k, comma - k)), y = std::stod(pts.substr(comma + 1, end - comma - 1));
            if (on_girder) girder = std::max(girder, std::fabs(y - n[0].y));
            else cross = std::max(cross, std::fabs(x - n[2].x));
            k = end + 1;
        }
    }
    EXPECT_GT(girder, 10);
    EXPECT_NEAR(cross, girder, 0.15);
    // Their scale bars: the largest round value below each family's largest.
    EXPECT_NE(svg.find(">aste lungo x:</text>"), std::string::npos);
    EXPECT_NE(svg.find(">aste lungo y:</text>"), std::string::npos);
    // The bars are at most 150 pixels: 500 and 5 span 0.5 of a diagram's
    // largest offset.
    EXPECT_NE(svg.find(">500</text>"), std::string::npos);
    EXPECT_NE(svg.find(">5</text>"), std::string::npos);
    std::size_t bars = 0;
    for (std::size_t p = svg.find("stroke=\"#222222\" stroke-width=\"1.5\""); p != std::string::npos;
         p = svg.find("stroke=\"#222222\" stroke-width=\"1.5\"", p + 1)) {
        std::size_t q = svg.rfind("<line x1=\"", p);
        const double x1 = number_after(svg, "x1=\"", q), y1 = number_after(svg, "y1=\"", q);
        const double x2 = number_after(svg, "x2=\"", q), y2 = number_after(svg, "y2=\"", q);
        if (y1 != y2) continue;
        ++bars;
        EXPECT_NEAR(x2 - x1, girder / 2, 0.15);
    }
    EXPECT_EQ(bars, 2u);
}

TEST(PlanSvg, TextsNeverOverlapAndNumbersClearTheBeams)
{
    const PlanDrawing d = grid_drawing(12, 12);
    const std::string svg = plan_svg(d);
    const std::size_t second = svg.find("<g>\n", svg.find("<g>\n") + 1);
    const std::vector<SvgPoint> n = svg_nodes(svg);
    ASSERT_EQ(n.size(), d.nodes.size());
    std::vector<SvgText> texts;
    for (const SvgText& t : svg_texts(svg, 0, second))
        if (t.font == 10) texts.push_back(t);
    std::size_t numbers = 0, values = 0;
    for (std::size_t a = 0; a < texts.size(); ++a) {
        for (std::size_t b = a + 1; b < texts.size(); ++b)
            EXPECT_FALSE(overlap(box_of(texts[a]), box_of(texts[b]))) << texts[a].text << " and " << texts[b].text;
        // Values carry a sign or a point, node numbers neither.
        const bool value = texts[a].text.find_first_of("-.") != std::string::npos;
        numbers += texts[a].text.front() == '[';
        values += value;
        if (value) continue;
        for (const PlanElement& e : d.elements)
            EXPECT_FALSE(crosses(box_of(texts[a]), n[static_cast<std::size_t>(e.i - 1)], n[static_cast<std::size_t>(e.j - 1)]))
                << texts[a].text << " on element " << e.i << "-" << e.j;
    }
    // Most numbers find room; the largest value is labelled.
    EXPECT_GT(numbers, d.elements.size() * 9 / 10);
    EXPECT_GT(values, 20u);
    EXPECT_NE(svg.find(">-103</text>"), std::string::npos);  // 10 + 0.3*311
}

TEST(PlanSvg, LargeModelLabelsOnlyItsLargestPeaks)
{
    const PlanDrawing d = grid_drawing(25, 25);
    ASSERT_GT(d.elements.size(), 1000u);
    const std::string svg = plan_svg(d);
    const std::size_t second = svg.find("<g>\n", svg.find("<g>\n") + 1);
    std::size_t values = 0;
    for (const SvgText& t : svg_texts(svg, 0, second)) {
        EXPECT_NE(t.text.front(), '[') << "no element numbers on a large model's diagram";
        values += t.font == 10;
    }
    EXPECT_LE(values, 60u);
    EXPECT_GE(values, 30u);
    // The largest are labelled (10 + 0.3*1299 at the last element), the
    // smallest (10 at the first) are not.
    EXPECT_NE(svg.find(">-400</text>"), std::string::npos);
    EXPECT_EQ(svg.find(">-10.0</text>"), std::string::npos);
}

TEST(PlanSvg, SoilCompressionFilledAndTensionOutlined)
{
    PlanDrawing d;
    d.heading = "suolo";
    d.nodes = {{0, 0, {}}, {6, 0, {}}};
    d.elements = {{1, 2}};
    PlanDiagram v{"Compressione", {{30, 10, -5, 10, 30}}, {{}}, "compressione", "trazione", true};
    d.views.push_back(v);
    const std::string svg = plan_svg(d);
    EXPECT_NE(svg.find("fill=\"#2a64c8\" fill-opacity=\"0.35\""), std::string::npos);
    EXPECT_NE(svg.find("fill=\"none\" stroke=\"#d2382a\" stroke-width=\"1.2\" stroke-dasharray"), std::string::npos);
    EXPECT_EQ(svg.find("fill=\"#d2382a\" fill-opacity"), std::string::npos);
    EXPECT_NE(svg.find(">compressione</text>"), std::string::npos);
    EXPECT_NE(svg.find(">trazione</text>"), std::string::npos);
}

TEST(PlanSvg, DeflectionViewColoursTheNodesWithALegend)
{
    PlanDrawing d;
    d.heading = "z";
    d.nodes = {{0, 0, {}}, {4, 0, {}}, {8, 0, {}}, {12, 0, {}}};
    d.elements = {{1, 2}, {2, 3}, {3, 4}};
    d.node_views.push_back({"Spostamento z", {-3, 0, 1, std::nan("")}});
    const std::string svg = plan_svg(d);
    auto fill_of_node = [&](int k) {
        std::size_t p = 0;
        for (int i = 0; i <= k; ++i) p = svg.find("r=\"5.5\" fill=\"", p + 1);
        return svg.substr(p + 14, 7);
    };
    EXPECT_EQ(fill_of_node(0), "#440154");  // the smallest
    EXPECT_EQ(fill_of_node(2), "#fde725");  // the largest
    EXPECT_EQ(fill_of_node(3), "#9a9a9a");  // not finite
    EXPECT_NE(svg.find(">non finito</text>"), std::string::npos);
    // The legend's ends and the values at the extreme nodes.
    EXPECT_GE(std::count(svg.begin(), svg.end(), '\n'), 10);
    std::size_t lo = 0, hi = 0;
    for (const SvgText& t : svg_texts(svg)) {
        lo += t.text == "-3.00";
        hi += t.text == "1.00";
    }
    EXPECT_EQ(lo, 2u);
    EXPECT_EQ(hi, 2u);
}

}  // namespace
}  // namespace tvx
