#include "plan_svg.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <type_traits>
#include <unordered_map>

#include "textnum.hpp"

namespace tvx {

namespace {

// Sizes on the drawing, in pixels.
constexpr double plan_size = 1000;        // the larger side of the plan, unless elements would be too short
constexpr double min_element = 70;        // the median element is drawn at least this long
constexpr double max_plan_size = 4000;    // ... unless the plan would then exceed this
constexpr double diagram_share = 0.35;    // a family's largest value spans this share of a short element
constexpr double min_label_share = 0.02;  // values below this share of their family's largest are not labelled
constexpr std::size_t max_labels = 60;    // values labelled in one view at most: the largest peaks of a large model
constexpr std::size_t max_families = 4;   // directions with a scale of their own; the rest share one
// A model of more elements is large: its diagram views carry no numbers,
// and its view of node values has them small and light, to be read zoomed in.
constexpr std::size_t large_model = 400;
constexpr double small_number_font = 5;
constexpr double label_font = 10;
constexpr double number_font = 10;
constexpr double legend_font = 11;
constexpr double title_height = 56;
constexpr double legend_row = 24;
constexpr double legend_item = 300;  // width of one entry of a view's legend
constexpr double max_bar = 150;      // the longest scale bar

const char* const positive_colour = "#2a64c8";
const char* const negative_colour = "#d2382a";
// Colours of the node values, from the smallest to the largest.
const std::array<const char*, 9> value_colours = {"#440154", "#472d7b", "#3b528b", "#2c728e", "#21918c",
                                                  "#28ae80", "#5ec962", "#addc30", "#fde725"};
const char* const not_finite_colour = "#9a9a9a";

// A number as drawn: the given decimals, no leading blanks.
std::string num(double v, int decimals)
{
    std::string t = fixed(v, 0, decimals);
    t.erase(0, t.find_first_not_of(' '));
    return t;
}

std::string coord(double v) { return num(v, 1); }

// A value as labelled: three significant digits.
std::string label(double v)
{
    const double a = std::fabs(v);
    const int d = a > 0 ? std::clamp(2 - static_cast<int>(std::floor(std::log10(a))), 0, 6) : 0;
    return num(v, d);
}

// A round value (1, 2 or 5 times a power of ten) as labelled, without
// trailing zeros.
std::string round_label(double v)
{
    std::string t = label(v);
    if (t.find('.') != std::string::npos) {
        t.erase(t.find_last_not_of('0') + 1);
        if (t.back() == '.') t.pop_back();
    }
    return t;
}

// The largest of 1, 2, 5 times a power of ten not above v > 0.
double round_below(double v)
{
    const double p = std::pow(10.0, std::floor(std::log10(v)));
    for (double m : {5.0, 2.0, 1.0})
        if (m * p <= v) return m * p;
    return p;
}

struct Box {
    double x0, y0, x1, y1;
    bool overlaps(const Box& b) const { return x0 < b.x1 && b.x0 < x1 && y0 < b.y1 && b.y0 < y1; }
};

// A text of the given font size centred at x with its baseline at y: its
// approximate extent.
Box text_box(double x, double y, std::size_t chars, double font)
{
    const double w = 0.6 * font * static_cast<double>(chars) + 2;
    return {x - w / 2, y - font * 0.8, x + w / 2, y + font * 0.3};
}

double text_width(std::size_t chars, double font) { return 0.6 * font * static_cast<double>(chars) + 2; }

// The characters of a UTF-8 text.
std::size_t utf8_length(const std::string& t)
{
    return static_cast<std::size_t>(std::count_if(t.begin(), t.end(), [](char ch) { return (static_cast<unsigned char>(ch) & 0xc0) != 0x80; }));
}

// Whether the segment from (x0, y0) to (x1, y1) meets the box (clipping by
// Liang and Barsky).
bool segment_meets(const Box& b, double x0, double y0, double x1, double y1)
{
    double t0 = 0, t1 = 1;
    const double dx = x1 - x0, dy = y1 - y0;
    const std::array<std::pair<double, double>, 4> sides = {
        {{-dx, x0 - b.x0}, {dx, b.x1 - x0}, {-dy, y0 - b.y0}, {dy, b.y1 - y0}}};
    for (const auto& [p, q] : sides) {
        if (p == 0) {
            if (q < 0) return false;
            continue;
        }
        const double t = q / p;
        if (p < 0) t0 = std::max(t0, t);
        else t1 = std::min(t1, t);
        if (t0 > t1) return false;
    }
    return true;
}

// What is drawn where texts may not go: beam lines, supports and texts,
// kept in square cells of the drawing so that a test looks at the few
// things nearby.
class Occupancy {
public:
    bool free(const Box& b) const
    {
        bool hit = false;
        cells(b, [&](std::int64_t key) {
            const auto it = cell_.find(key);
            if (hit || it == cell_.end()) return;
            for (std::size_t k : it->second) {
                const Item& s = items_[k];
                if (s.segment ? segment_meets(b, s.b.x0, s.b.y0, s.b.x1, s.b.y1) : s.b.overlaps(b)) {
                    hit = true;
                    return;
                }
            }
        });
        return !hit;
    }
    void add(const Box& b) { insert({b, false}, b); }
    void add_segment(double x0, double y0, double x1, double y1)
    {
        insert({{x0, y0, x1, y1}, true}, {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)});
    }

private:
    struct Item {
        Box b;  // a segment keeps its ends here
        bool segment;
    };
    static constexpr double cell = 48;
    std::vector<Item> items_;
    std::unordered_map<std::int64_t, std::vector<std::size_t>> cell_;

    template <class F>
    static void cells(const Box& b, F&& f)
    {
        const auto c0 = static_cast<std::int64_t>(std::floor(b.x0 / cell)), c1 = static_cast<std::int64_t>(std::floor(b.x1 / cell));
        const auto r0 = static_cast<std::int64_t>(std::floor(b.y0 / cell)), r1 = static_cast<std::int64_t>(std::floor(b.y1 / cell));
        for (std::int64_t r = r0; r <= r1; ++r)
            for (std::int64_t c = c0; c <= c1; ++c) f(r * 1000003 + c);
    }
    void insert(const Item& it, const Box& extent)
    {
        items_.push_back(it);
        cells(extent, [&](std::int64_t key) { cell_[key].push_back(items_.size() - 1); });
    }
};

// The drawing's text, built by appending each piece in turn.
class Canvas {
public:
    std::string out;

    template <class... T>
    void add(const T&... pieces)
    {
        (out.append(pieces), ...);
    }
    void text(double x, double y, const std::string& t, double font, const std::string& attrs = "")
    {
        add("<text x=\"", coord(x), "\" y=\"", coord(y), "\" font-size=\"", coord(font), "\"", attrs, ">", xml_escape(t),
            "</text>\n");
    }
    void line(double x0, double y0, double x1, double y1, const std::string& attrs)
    {
        add("<line x1=\"", coord(x0), "\" y1=\"", coord(y0), "\" x2=\"", coord(x1), "\" y2=\"", coord(y1), "\" ", attrs, "/>\n");
    }
    void polygon(const std::vector<std::pair<double, double>>& pts, const std::string& attrs)
    {
        out.append("<polygon points=\"");
        for (std::size_t k = 0; k < pts.size(); ++k) add(k ? " " : "", coord(pts[k].first), ",", coord(pts[k].second));
        add("\" ", attrs, "/>\n");
    }
    void rect(double x, double y, double w, double h, const std::string& attrs)
    {
        add("<rect x=\"", coord(x), "\" y=\"", coord(y), "\" width=\"", coord(w), "\" height=\"", coord(h), "\" ", attrs, "/>\n");
    }
    void circle(double x, double y, double r, const std::string& attrs)
    {
        add("<circle cx=\"", coord(x), "\" cy=\"", coord(y), "\" r=\"", coord(r), "\"", attrs, "/>\n");
    }
};

// Model coordinates to the drawing's pixels, y upwards.
struct Frame {
    double xmin = 0, ymax = 0, scale = 1, margin = 0, top = 0;
    double X(double x) const { return margin + (x - xmin) * scale; }
    double Y(double y) const { return top + margin + (ymax - y) * scale; }
};

// The supports of a node: a triangle for z, a bar along x for the rotation
// about x, a bar along y for the rotation about y.
constexpr double support_size = 7;
void support(Canvas& c, double x, double y, const std::array<bool, 3>& held)
{
    const double r = support_size;
    if (held[1]) c.line(x - 1.5 * r, y, x + 1.5 * r, y, "stroke=\"#1c8a4a\" stroke-width=\"3.5\"");
    if (held[2]) c.line(x, y - 1.5 * r, x, y + 1.5 * r, "stroke=\"#c07a10\" stroke-width=\"3.5\"");
    if (held[0]) c.polygon({{x, y}, {x - r, y + 1.7 * r}, {x + r, y + 1.7 * r}}, "fill=\"#222\" fill-opacity=\"0.85\"");
}

void supports_legend(Canvas& c, double x, double y)
{
    support(c, x, y - 12, {true, false, false});
    c.text(x + 12, y, "z vincolato", legend_font);
    support(c, x + 110, y - 4, {false, true, false});
    c.text(x + 126, y, "rotazione x impedita", legend_font);
    support(c, x + 270, y - 4, {false, false, true});
    c.text(x + 282, y, "rotazione y impedita", legend_font);
}

// A family of parallel elements: its name and, per element, its family.
struct Families {
    std::vector<std::string> names;
    std::vector<std::size_t> of;
};

// Elements whose directions agree to the degree are parallel. The largest
// families keep their own; the elements of the others share one more.
Families group_families(const PlanDrawing& d)
{
    std::vector<int> angle;
    std::map<int, std::size_t> count;
    for (const PlanElement& e : d.elements) {
        const PlanNode& a = d.nodes[static_cast<std::size_t>(e.i - 1)];
        const PlanNode& b = d.nodes[static_cast<std::size_t>(e.j - 1)];
        double deg = std::atan2(b.y - a.y, b.x - a.x) * 180 / std::acos(-1.0);
        if (!std::isfinite(deg)) deg = 0;
        int k = static_cast<int>(std::lround(deg)) % 180;
        if (k < 0) k += 180;
        angle.push_back(k);
        ++count[k];
    }
    std::vector<std::pair<int, std::size_t>> order(count.begin(), count.end());
    std::stable_sort(order.begin(), order.end(), [](const auto& p, const auto& q) { return p.second > q.second; });
    const bool others = order.size() > max_families;
    if (others) order.resize(max_families - 1);
    Families f;
    std::map<int, std::size_t> index;
    for (const auto& [k, n] : order) {
        index[k] = f.names.size();
        f.names.push_back(k == 0 ? "aste lungo x" : k == 90 ? "aste lungo y" : "aste a " + std::to_string(k) + "\u00b0");
    }
    if (others) f.names.push_back("altre direzioni");
    for (int k : angle) f.of.push_back(index.count(k) ? index[k] : f.names.size() - 1);
    return f;
}

// A value to label at the tip (x, y) of its diagram, whose outward
// direction is (nx, ny).
struct Label {
    double share;  // |value| over the largest of its family
    double size;   // |value|
    double x, y;
    double nx, ny;
    std::string text;
};

// Runs of one sign of the values at t = k/n, k = 0..n: each a list of
// (t, value) that starts and ends on the axis or at an end of the element.
std::vector<std::vector<std::pair<double, double>>> sign_runs(const std::vector<double>& vals)
{
    const std::size_t n = vals.size() - 1;
    std::vector<std::pair<double, double>> pts{{0.0, vals[0]}};
    for (std::size_t k = 0; k < n; ++k) {
        const double v0 = vals[k], v1 = vals[k + 1];
        if ((v0 < 0 && v1 > 0) || (v0 > 0 && v1 < 0)) pts.push_back({(static_cast<double>(k) + v0 / (v0 - v1)) / n, 0.0});
        pts.push_back({static_cast<double>(k + 1) / n, v1});
    }
    std::vector<std::vector<std::pair<double, double>>> runs{{pts[0]}};
    double sign = pts[0].second;
    for (std::size_t k = 1; k < pts.size(); ++k) {
        const double v = pts[k].second;
        if ((sign > 0 && v < 0) || (sign < 0 && v > 0)) {
            runs.push_back({pts[k - 1]});
            sign = v;
        } else if (sign == 0) {
            sign = v;
        }
        runs.back().push_back(pts[k]);
    }
    return runs;
}

bool all_finite(const std::vector<double>& v)
{
    return std::all_of(v.begin(), v.end(), [](double x) { return std::isfinite(x); });
}

// The smallest and largest finite value; {0, 0} when there is none.
std::pair<double, double> finite_range(const std::vector<double>& v)
{
    bool any = false;
    double lo = 0, hi = 0;
    for (double x : v) {
        if (!std::isfinite(x)) continue;
        lo = any ? std::min(lo, x) : x;
        hi = any ? std::max(hi, x) : x;
        any = true;
    }
    return {lo, hi};
}

// Everything about the plan that is the same in every view.
class Plan {
public:
    explicit Plan(const PlanDrawing& d) : d_(d), fam_(group_families(d))
    {
        double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
        for (std::size_t n = 0; n < d.nodes.size(); ++n) {
            const PlanNode& p = d.nodes[n];
            xmin = n ? std::min(xmin, p.x) : p.x;
            xmax = n ? std::max(xmax, p.x) : p.x;
            ymin = n ? std::min(ymin, p.y) : p.y;
            ymax = n ? std::max(ymax, p.y) : p.y;
        }
        const double extent = std::max({xmax - xmin, ymax - ymin, 1e-300});
        for (const PlanElement& e : d.elements) lengths_.push_back(std::hypot(node(e.j).x - node(e.i).x, node(e.j).y - node(e.i).y));
        std::vector<double> sorted = lengths_;
        std::sort(sorted.begin(), sorted.end());
        const double median = sorted.empty() ? extent : std::max(sorted[sorted.size() / 2], 1e-300);
        // Parallel beams are about as far apart as the short elements are long.
        const double short_length = sorted.empty() ? extent : std::max(sorted[sorted.size() / 10], 1e-300);
        f_.xmin = xmin;
        f_.ymax = ymax;
        f_.scale = std::min(std::max(plan_size / extent, min_element / median), max_plan_size / extent);
        amp_ = diagram_share * short_length * f_.scale;
        f_.margin = amp_ + 60;
        width_ = std::max((xmax - xmin) * f_.scale + 2 * f_.margin, 900.0);
        plan_height_ = (ymax - ymin) * f_.scale + 2 * f_.margin;
    }

    double width() const { return width_; }
    // The height of a view whose legend has the given entries.
    double view_height(std::size_t legend_entries) const { return title_height + plan_height_ + legend_height(legend_entries); }
    std::size_t families() const { return fam_.names.size(); }

    // A view of a diagram along the elements, its top at y0.
    void diagram_view(Canvas& c, double y0, const PlanDiagram& dg) const
    {
        f_.top = y0 + title_height;
        // The largest value of each family.
        std::vector<double> fmax(fam_.names.size(), 0.0);
        std::vector<double> all;
        for (std::size_t N = 0; N < dg.values.size() && N < d_.elements.size(); ++N) {
            const auto [lo, hi] = finite_range(dg.values[N]);
            double& m = fmax[fam_.of[N]];
            m = std::max({m, std::fabs(lo), std::fabs(hi)});
            all.insert(all.end(), dg.values[N].begin(), dg.values[N].end());
        }
        const auto [lo, hi] = finite_range(all);
        heading(c, y0, dg.title + "   (max " + label(hi) + ", min " + label(lo) + ")");

        std::vector<Label> labels;
        c.out += "<g stroke-width=\"0.8\" stroke-linejoin=\"round\">\n";
        for (std::size_t N = 0; N < d_.elements.size() && N < dg.values.size(); ++N) {
            const double vmax = fmax[fam_.of[N]];
            const auto& vals = dg.values[N];
            const PlanNode& a = node(d_.elements[N].i);
            const PlanNode& b = node(d_.elements[N].j);
            const double ax = f_.X(a.x), ay = f_.Y(a.y), bx = f_.X(b.x), by = f_.Y(b.y);
            const double len = std::hypot(bx - ax, by - ay);
            if (!(vmax > 0) || !(len > 0) || vals.size() < 2 || !all_finite(vals)) continue;
            // Unit normal on the drawing, to the left of the axis from i to j
            // (the drawing's y runs downwards).
            const double nx = (by - ay) / len, ny = -(bx - ax) / len;
            auto at = [&](double t, double value) {
                const double o = amp_ * value / vmax;
                return std::pair{ax + (bx - ax) * t + nx * o, ay + (by - ay) * t + ny * o};
            };
            for (const auto& run : sign_runs(vals)) {
                double sum = 0;
                std::vector<std::pair<double, double>> pts{at(run.front().first, 0)};
                for (const auto& [t, value] : run) {
                    pts.push_back(at(t, value));
                    sum += value;
                }
                pts.push_back(at(run.back().first, 0));
                if (sum == 0) continue;
                const std::string colour = sum > 0 ? positive_colour : negative_colour;
                if (sum < 0 && dg.outline_negative)
                    c.polygon(pts, "fill=\"none\" stroke=\"" + colour + "\" stroke-width=\"1.2\" stroke-dasharray=\"4 3\"");
                else
                    c.polygon(pts, "fill=\"" + colour + "\" fill-opacity=\"0.35\" stroke=\"" + colour + "\"");
            }
            if (N < dg.peaks.size())
                for (const Peak& p : dg.peaks[N]) {
                    if (!(std::fabs(p.value) >= min_label_share * vmax)) continue;
                    const double t = lengths_[N] > 0 ? p.s / lengths_[N] : 0;
                    const auto [x, y] = at(t, p.value);
                    labels.push_back({std::fabs(p.value) / vmax, std::fabs(p.value), x, y, p.value > 0 ? nx : -nx,
                                      p.value > 0 ? ny : -ny, label(p.value)});
                }
        }
        c.out += "</g>\n";

        Occupancy taken = structure(c, nullptr);
        c.out += "<g text-anchor=\"middle\">\n";
        if (!large()) node_numbers(c, taken, 3, number_font);
        place_labels(c, taken, labels);
        if (!large()) element_numbers(c, taken, number_font);
        c.out += "</g>\n";

        // The legend: the two sides, then a scale bar per family.
        double ly = y0 + title_height + plan_height_ + 16;
        const double filled = 0.35;
        swatch(c, 24, ly, positive_colour, filled, false);
        c.out += "<g text-anchor=\"start\">\n";
        c.text(42, ly, dg.positive, legend_font);
        const double second = std::max(42 + text_width(utf8_length(dg.positive), legend_font) + 30, 24 + legend_item);
        swatch(c, second, ly, negative_colour, filled, dg.outline_negative);
        c.text(second + 18, ly, dg.negative, legend_font);
        for (std::size_t k = 0, col = 0; k < fam_.names.size(); ++k) {
            if (col == 0) ly += legend_row;
            scale_bar(c, 24 + legend_item * static_cast<double>(col), ly, fam_.names[k], fmax[k]);
            col = (col + 1) % columns();
        }
        c.out += "</g>\n";
    }

    // A view of a value at the nodes, its top at y0.
    void node_view(Canvas& c, double y0, const PlanNodeValues& nv) const
    {
        f_.top = y0 + title_height;
        // Plain names, not a structured binding: the colour lambda below
        // captures them, which not every compiler accepts of a binding.
        std::vector<double> all = nv.values;
        for (const std::vector<double>& a : nv.along) all.insert(all.end(), a.begin(), a.end());
        const std::pair<double, double> range = finite_range(all);
        const double lo = range.first, hi = range.second;
        heading(c, y0, nv.title + "   (max " + label(hi) + ", min " + label(lo) + ")");
        auto colour = [&](double v) -> const char* {
            if (!std::isfinite(v)) return not_finite_colour;
            const double t = hi > lo ? (v - lo) / (hi - lo) : 0.5;
            const auto k = static_cast<std::size_t>(std::clamp(t * 9, 0.0, 8.0));
            return value_colours[k];
        };
        auto value = [&](std::int32_t n) {
            const auto k = static_cast<std::size_t>(n - 1);
            return k < nv.values.size() ? nv.values[k] : std::nan("");
        };
        Occupancy taken = structure(c, [&](std::size_t N, double ax, double ay, double bx, double by) {
            // Each element in parts coloured by its own values along it, each
            // part by the mean of its ends'; else in four parts, coloured by
            // the value between its ends' values.
            if (N < nv.along.size() && nv.along[N].size() >= 2) {
                const std::vector<double>& a = nv.along[N];
                const double parts = static_cast<double>(a.size() - 1);
                for (std::size_t k = 0; k + 1 < a.size(); ++k) {
                    const double t0 = static_cast<double>(k) / parts, t1 = static_cast<double>(k + 1) / parts;
                    c.line(ax + (bx - ax) * t0, ay + (by - ay) * t0, ax + (bx - ax) * t1, ay + (by - ay) * t1,
                           std::string("stroke=\"") + colour((a[k] + a[k + 1]) / 2) + "\" stroke-width=\"4\"");
                }
                return;
            }
            const double vi = value(d_.elements[N].i), vj = value(d_.elements[N].j);
            for (int k = 0; k < 4; ++k) {
                const double t0 = k / 4.0, t1 = (k + 1) / 4.0, tm = (t0 + t1) / 2;
                c.line(ax + (bx - ax) * t0, ay + (by - ay) * t0, ax + (bx - ax) * t1, ay + (by - ay) * t1,
                       std::string("stroke=\"") + colour(vi + (vj - vi) * tm) + "\" stroke-width=\"4\"");
            }
        });
        c.out += "<g stroke=\"#222222\" stroke-width=\"0.8\">\n";
        for (std::size_t n = 0; n < d_.nodes.size(); ++n) {
            const double x = f_.X(d_.nodes[n].x), y = f_.Y(d_.nodes[n].y);
            c.circle(x, y, 5.5, std::string(" fill=\"") + colour(value(static_cast<std::int32_t>(n + 1))) + "\"");
            taken.add({x - 6, y - 6, x + 6, y + 6});
        }
        c.out += "</g>\n";
        if (!nv.marks.empty()) {
            c.out += "<g stroke=\"#000000\" stroke-width=\"1.2\">\n";
            for (const PlanMark& m : nv.marks) {
                const double x = f_.X(m.x), y = f_.Y(m.y);
                c.rect(x - 4, y - 4, 8, 8, m.filled ? "fill=\"#000000\"" : "fill=\"#ffffff\"");
                taken.add({x - 5, y - 5, x + 5, y + 5});
            }
            c.out += "</g>\n<g text-anchor=\"middle\">\n";
            const std::string* placed = nullptr;
            for (const PlanMark& m : nv.marks) {
                if (m.label.empty() || (placed && *placed == m.label)) continue;
                if (place_beside(c, taken, f_.X(m.x), f_.Y(m.y), m.label, label_font, 7, " fill=\"#000000\"" + halo())) placed = &m.label;
            }
            c.out += "</g>\n";
        }
        c.out += "<g text-anchor=\"middle\">\n";
        // The values at the first node of the largest and of the smallest
        // value, then the numbers.
        for (const double v : {lo, hi}) {
            const auto n = static_cast<std::size_t>(std::find(nv.values.begin(), nv.values.end(), v) - nv.values.begin());
            if (hi > lo && n < d_.nodes.size())
                place_beside(c, taken, f_.X(d_.nodes[n].x), f_.Y(d_.nodes[n].y), label(v), label_font, 7,
                             " fill=\"#1a1a1a\" font-style=\"italic\"" + halo());
        }
        const double font = large() ? small_number_font : number_font;
        node_numbers(c, taken, 7, font);
        element_numbers(c, taken, font);
        c.out += "</g>\n";

        // The legend: the colour of each ninth of the range.
        const double ly = y0 + title_height + plan_height_ + 16;
        const double w = 44;
        for (std::size_t k = 0; k < value_colours.size(); ++k) {
            const double x = 40 + w * static_cast<double>(k);
            c.rect(x, ly - 10, w, 12, std::string("fill=\"") + value_colours[k] + "\"");
        }
        c.out += "<g text-anchor=\"middle\">\n";
        for (int k = 0; k <= 9; k += 3) c.text(40 + w * k, ly + 16, label(lo + (hi - lo) * k / 9), legend_font);
        c.out += "</g>\n";
        if (std::any_of(all.begin(), all.end(), [](double v) { return !std::isfinite(v); })) {
            c.rect(40 + w * 9 + 30, ly - 10, 12, 12, std::string("fill=\"") + not_finite_colour + "\"");
            c.text(40 + w * 9 + 48, ly, "non finito", legend_font);
        }
        if (!nv.marks.empty()) {
            // The two kinds of mark, on the row below the scale.
            const double my = ly + legend_row + 16;
            c.out += "<g stroke=\"#000000\" stroke-width=\"1.2\">\n";
            c.rect(24, my - 9, 8, 8, "fill=\"#ffffff\"");
            const double second = std::max(42 + text_width(utf8_length(nv.open_mark), legend_font) + 30, 24 + legend_item);
            c.rect(second, my - 9, 8, 8, "fill=\"#000000\"");
            c.out += "</g>\n<g text-anchor=\"start\">\n";
            c.text(42, my, nv.open_mark, legend_font);
            c.text(second + 18, my, nv.filled_mark, legend_font);
            c.out += "</g>\n";
        }
    }

    double legend_height(std::size_t entries) const
    {
        const std::size_t rows = 1 + (entries + columns() - 1) / columns();
        return legend_row * static_cast<double>(rows) + 12;
    }

private:
    const PlanDrawing& d_;
    Families fam_;
    std::vector<double> lengths_;
    mutable Frame f_;
    double amp_ = 0;
    double width_ = 0;
    double plan_height_ = 0;

    const PlanNode& node(std::int32_t n) const { return d_.nodes[static_cast<std::size_t>(n - 1)]; }
    std::size_t columns() const { return std::max<std::size_t>(1, static_cast<std::size_t>((width_ - 24) / legend_item)); }

    void heading(Canvas& c, double y0, const std::string& sub) const
    {
        if (y0 > 0) c.line(0, y0, width_, y0, "stroke=\"#bbbbbb\" stroke-width=\"1\"");
        c.text(16, y0 + 24, d_.heading, 16, " font-weight=\"bold\"");
        c.text(16, y0 + 44, sub, 13);
    }

    static void swatch(Canvas& c, double x, double y, const char* colour, double opacity, bool outline)
    {
        const std::string col(colour);
        if (outline)
            c.rect(x, y - 10, 12, 11, "fill=\"none\" stroke=\"" + col + "\" stroke-width=\"1.2\" stroke-dasharray=\"3 2\"");
        else
            c.rect(x, y - 10, 12, 11, "fill=\"" + col + "\" fill-opacity=\"" + num(opacity, 2) + "\" stroke=\"" + col + "\"");
    }

    // The bar of a round value at the scale of a family whose largest value
    // is vmax, at most max_bar long.
    void scale_bar(Canvas& c, double x, double y, const std::string& name, double vmax) const
    {
        std::string t = name + ":";
        c.text(x, y, t, legend_font);
        const double x0 = x + text_width(t.size(), legend_font) + 4;
        if (!(vmax > 0) || !std::isfinite(vmax)) {
            c.text(x0, y, "nessun valore", legend_font);
            return;
        }
        const double r = round_below(std::min(vmax, vmax * max_bar / amp_));
        const double len = amp_ * r / vmax;
        const std::string style = "stroke=\"#222222\" stroke-width=\"1.5\"";
        c.line(x0, y - 4, x0 + len, y - 4, style);
        c.line(x0, y - 8, x0, y, style);
        c.line(x0 + len, y - 8, x0 + len, y, style);
        c.text(x0 + len + 6, y, round_label(r), legend_font);
    }

    // The beam lines (drawn by line_of, or plain), the supports and the
    // nodes; what they cover.
    template <class LineOf>
    Occupancy structure(Canvas& c, LineOf&& line_of) const
    {
        Occupancy taken;
        c.out += "<g stroke=\"#333333\" stroke-width=\"1.6\" stroke-linecap=\"round\">\n";
        for (std::size_t N = 0; N < d_.elements.size(); ++N) {
            const PlanNode& a = node(d_.elements[N].i);
            const PlanNode& b = node(d_.elements[N].j);
            const double ax = f_.X(a.x), ay = f_.Y(a.y), bx = f_.X(b.x), by = f_.Y(b.y);
            if constexpr (std::is_same_v<std::decay_t<LineOf>, std::nullptr_t>) c.line(ax, ay, bx, by, "");
            else line_of(N, ax, ay, bx, by);
            taken.add_segment(ax, ay, bx, by);
        }
        c.out += "</g>\n";
        const double r = support_size;
        for (const PlanNode& p : d_.nodes) {
            const double x = f_.X(p.x), y = f_.Y(p.y);
            support(c, x, y, p.held);
            if (p.held[0]) taken.add({x - r, y, x + r, y + 1.7 * r});
            if (p.held[1]) taken.add({x - 1.5 * r, y - 2, x + 1.5 * r, y + 2});
            if (p.held[2]) taken.add({x - 2, y - 1.5 * r, x + 2, y + 1.5 * r});
            taken.add({x - 3, y - 3, x + 3, y + 3});
        }
        c.out += "<g fill=\"#111111\">\n";
        for (const PlanNode& p : d_.nodes) c.circle(f_.X(p.x), f_.Y(p.y), 2.6, "");
        c.out += "</g>\n";
        return taken;
    }

    // Whether a text box lies inside the plan of the current view.
    bool inside(const Box& b) const { return b.x0 >= 0 && b.x1 <= width_ && b.y0 >= f_.top && b.y1 <= f_.top + plan_height_; }

    bool place(Canvas& c, Occupancy& taken, double x, double y, const std::string& t, double font, const std::string& attrs) const
    {
        const Box box = text_box(x, y, t.size(), font);
        if (!inside(box) || !taken.free(box)) return false;
        taken.add(box);
        c.text(x, y, t, font, attrs);
        return true;
    }

    // Numbers and values are written over a white halo.
    std::string halo() const
    {
        return std::string(" stroke=\"#ffffff\" stroke-width=\"") + (large() ? "1.5" : "3") + "\" paint-order=\"stroke\"";
    }

    // A text beside the point (x, y), in the first free corner at the given
    // gap, else further out.
    bool place_beside(Canvas& c, Occupancy& taken, double x, double y, const std::string& t, double font, double gap,
                      const std::string& attrs) const
    {
        const double half = text_width(t.size(), font) / 2;
        for (double g : {gap, 2 * gap + font})
            for (const auto& [sx, sy] : {std::pair{1.0, -1.0}, {-1.0, -1.0}, {1.0, 1.0}, {-1.0, 1.0}}) {
                const double base = sy < 0 ? y - g - font * 0.3 : y + g + font * 0.8;
                if (place(c, taken, x + sx * (half + g), base, t, font, attrs)) return true;
            }
        return false;
    }

    bool large() const { return d_.elements.size() > large_model; }

    // Each node's number beside it.
    void node_numbers(Canvas& c, Occupancy& taken, double gap, double font) const
    {
        const std::string attrs = std::string(" font-weight=\"bold\" fill=\"") + (large() ? "#555555" : "#000000") + "\"" + halo();
        for (std::size_t n = 0; n < d_.nodes.size(); ++n)
            place_beside(c, taken, f_.X(d_.nodes[n].x), f_.Y(d_.nodes[n].y), std::to_string(n + 1), font, gap, attrs);
    }

    // Each element's number beside its middle, clear of its line: on the
    // right of the axis from i to j, else on the left.
    void element_numbers(Canvas& c, Occupancy& taken, double font) const
    {
        const std::string attrs = std::string(" fill=\"") + (large() ? "#888888" : "#555555") + "\"" + halo();
        for (std::size_t N = 0; N < d_.elements.size(); ++N) {
            const PlanNode& a = node(d_.elements[N].i);
            const PlanNode& b = node(d_.elements[N].j);
            const double ax = f_.X(a.x), ay = f_.Y(a.y), bx = f_.X(b.x), by = f_.Y(b.y);
            const double len = std::hypot(bx - ax, by - ay);
            if (!(len > 0)) continue;
            const double nx = (by - ay) / len, ny = -(bx - ax) / len;
            const std::string t = "[" + std::to_string(N + 1) + "]";
            const double w = text_width(t.size(), font), h = font * 1.1;
            const double off = std::fabs(nx) * w / 2 + std::fabs(ny) * h / 2 + 3;
            for (double side : {-1.0, 1.0}) {
                const double cx = (ax + bx) / 2 + side * nx * off, cy = (ay + by) / 2 + side * ny * off;
                if (place(c, taken, cx, cy + font * 0.25, t, font, attrs)) break;
            }
        }
    }

    // The largest values first (relative to their family's), each where it
    // overlaps nothing drawn yet, up to the view's number of labels.
    void place_labels(Canvas& c, Occupancy& taken, std::vector<Label>& labels) const
    {
        const std::string attrs = " fill=\"#1a1a1a\"" + halo();
        std::stable_sort(labels.begin(), labels.end(), [](const Label& p, const Label& q) { return p.share > q.share; });
        std::vector<const Label*> placed;
        for (const Label& l : labels) {
            if (placed.size() == max_labels) break;
            // A value already written close by (the same end value of two
            // elements meeting at a node) is not written again.
            const bool repeated = std::any_of(placed.begin(), placed.end(), [&](const Label* q) {
                return std::hypot(q->x - l.x, q->y - l.y) < 4 * label_font && std::fabs(q->size - l.size) <= 0.02 * l.size &&
                       (q->nx * l.nx + q->ny * l.ny) > -0.5;
            });
            if (repeated) continue;
            // Beyond the tip of the diagram, then further out, then beside.
            const double half = text_width(l.text.size(), label_font) / 2 + 2;
            for (const auto& [out, side] : {std::pair{9.0, 0.0}, {22.0, 0.0}, {9.0, half}, {9.0, -half}, {35.0, 0.0}}) {
                const double x = l.x + l.nx * (out + half * std::fabs(l.nx)) + side * l.ny;
                const double y = l.y + l.ny * out - side * l.nx + label_font * 0.35;
                if (place(c, taken, x, y, l.text, label_font, attrs)) {
                    placed.push_back(&l);
                    break;
                }
            }
        }
    }
};

}  // namespace

std::string xml_escape(std::string_view text)
{
    std::string out;
    for (char ch : text) {
        switch (ch) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += ch;
        }
    }
    return out;
}

std::string plan_svg(const PlanDrawing& d)
{
    const Plan plan(d);
    std::vector<double> tops;
    double height = 0;
    for (std::size_t v = 0; v < d.views.size(); ++v) {
        tops.push_back(height);
        height += plan.view_height(plan.families());
    }
    for (const PlanNodeValues& nv : d.node_views) {
        tops.push_back(height);
        height += plan.view_height(nv.marks.empty() ? 0 : 1) + (nv.marks.empty() ? 0 : 16);
    }
    const double legend_height = 40;
    height += legend_height;
    const double width = plan.width();

    Canvas c;
    c.out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    c.add("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"", coord(width), "\" height=\"", coord(height), "\" viewBox=\"0 0 ",
          coord(width), " ", coord(height), "\" font-family=\"DejaVu Sans, Arial, sans-serif\">\n");
    c.add("<rect x=\"0\" y=\"0\" width=\"", coord(width), "\" height=\"", coord(height), "\" fill=\"#ffffff\"/>\n");
    std::size_t k = 0;
    for (const PlanDiagram& dg : d.views) {
        c.out += "<g>\n";
        plan.diagram_view(c, tops[k++], dg);
        c.out += "</g>\n";
    }
    for (const PlanNodeValues& nv : d.node_views) {
        c.out += "<g>\n";
        plan.node_view(c, tops[k++], nv);
        c.out += "</g>\n";
    }
    supports_legend(c, 24, height - 14);
    c.out += "</svg>\n";
    return c.out;
}

}  // namespace tvx
