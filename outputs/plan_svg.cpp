#include "plan_svg.hpp"

#include <algorithm>
#include <cmath>

#include "textnum.hpp"

namespace tvx {

namespace {

// Sizes on the drawing, in pixels.
constexpr double plan_size = 1000;        // the larger side of the plan, unless elements would be too short
constexpr double min_element = 70;        // the median element is drawn at least this long
constexpr double max_plan_size = 4000;    // ... unless the plan would then exceed this
constexpr double diagram_share = 0.35;    // the largest value spans this share of a short element
constexpr double min_label_share = 0.02;  // values below this share of the largest are not labelled
constexpr double label_font = 10;
constexpr double number_font = 10;
constexpr double title_height = 56;

const char* const positive_colour = "#2a64c8";
const char* const negative_colour = "#d2382a";

// A number as drawn: three significant digits, no leading blanks.
std::string num(double v, int decimals)
{
    std::string t = fixed(v, 0, decimals);
    t.erase(0, t.find_first_not_of(' '));
    return t;
}

std::string coord(double v) { return num(v, 1); }

std::string label(double v)
{
    const double a = std::fabs(v);
    const int d = a > 0 ? std::clamp(2 - static_cast<int>(std::floor(std::log10(a))), 0, 6) : 0;
    return num(v, d);
}

struct Box {
    double x0, y0, x1, y1;
    bool overlaps(const Box& b) const { return x0 < b.x1 && b.x0 < x1 && y0 < b.y1 && b.y0 < y1; }
};

// A text of the given font size centred at (x, y): its approximate extent.
Box text_box(double x, double y, std::size_t chars, double font)
{
    const double w = 0.6 * font * static_cast<double>(chars) + 2;
    return {x - w / 2, y - font * 0.8, x + w / 2, y + font * 0.3};
}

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
};

// Model coordinates to the drawing's pixels, y upwards.
struct Frame {
    double xmin = 0, ymax = 0, scale = 1, margin = 0, top = 0;
    double X(double x) const { return margin + (x - xmin) * scale; }
    double Y(double y) const { return top + margin + (ymax - y) * scale; }
};

// The supports of a node: a triangle for z, a bar along x for the rotation
// about x, a bar along y for the rotation about y.
void support(Canvas& c, double x, double y, const std::array<bool, 3>& held)
{
    const double r = 7;
    if (held[1]) c.line(x - 1.5 * r, y, x + 1.5 * r, y, "stroke=\"#1c8a4a\" stroke-width=\"3.5\"");
    if (held[2]) c.line(x, y - 1.5 * r, x, y + 1.5 * r, "stroke=\"#c07a10\" stroke-width=\"3.5\"");
    if (held[0]) c.polygon({{x, y}, {x - r, y + 1.7 * r}, {x + r, y + 1.7 * r}}, "fill=\"#222\" fill-opacity=\"0.85\"");
}

void legend(Canvas& c, double x, double y)
{
    support(c, x, y - 12, {true, false, false});
    c.text(x + 12, y, "z vincolato", 11);
    support(c, x + 110, y - 4, {false, true, false});
    c.text(x + 126, y, "rotazione x impedita", 11);
    support(c, x + 270, y - 4, {false, false, true});
    c.text(x + 282, y, "rotazione y impedita", 11);
    c.polygon({{x + 420, y - 9}, {x + 432, y - 9}, {x + 432, y + 1}, {x + 420, y + 1}},
              "fill=\"" + std::string(positive_colour) + "\" fill-opacity=\"0.4\"");
    c.text(x + 438, y, "positivo: a sinistra dell'asse i→j", 11);
    c.polygon({{x + 680, y - 9}, {x + 692, y - 9}, {x + 692, y + 1}, {x + 680, y + 1}},
              "fill=\"" + std::string(negative_colour) + "\" fill-opacity=\"0.4\"");
    c.text(x + 698, y, "negativo", 11);
}

// A value to label at the tip (x, y) of its diagram, whose outward
// direction is (nx, ny).
struct Label {
    double size;  // |value|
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
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    for (std::size_t n = 0; n < d.nodes.size(); ++n) {
        const PlanNode& p = d.nodes[n];
        xmin = n ? std::min(xmin, p.x) : p.x;
        xmax = n ? std::max(xmax, p.x) : p.x;
        ymin = n ? std::min(ymin, p.y) : p.y;
        ymax = n ? std::max(ymax, p.y) : p.y;
    }
    const double extent = std::max({xmax - xmin, ymax - ymin, 1e-300});
    std::vector<double> lengths;
    for (const PlanElement& e : d.elements) {
        const PlanNode& a = d.nodes[static_cast<std::size_t>(e.i - 1)];
        const PlanNode& b = d.nodes[static_cast<std::size_t>(e.j - 1)];
        lengths.push_back(std::hypot(b.x - a.x, b.y - a.y));
    }
    std::vector<double> sorted = lengths;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted.empty() ? extent : std::max(sorted[sorted.size() / 2], 1e-300);
    // Parallel beams are about as far apart as the short elements are long.
    const double short_length = sorted.empty() ? extent : std::max(sorted[sorted.size() / 10], 1e-300);

    Frame f;
    f.xmin = xmin;
    f.ymax = ymax;
    f.scale = std::min(std::max(plan_size / extent, min_element / median), max_plan_size / extent);
    const double amp = diagram_share * short_length * f.scale;
    f.margin = amp + 40;
    const double width = std::max((xmax - xmin) * f.scale + 2 * f.margin, 900.0);
    const double view_height = title_height + (ymax - ymin) * f.scale + 2 * f.margin;
    const double legend_height = 40;
    const std::size_t views = std::max<std::size_t>(d.views.size(), 1);
    const double height = view_height * static_cast<double>(views) + legend_height;

    Canvas c;
    c.out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    c.add("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"", coord(width), "\" height=\"", coord(height), "\" viewBox=\"0 0 ",
          coord(width), " ", coord(height), "\" font-family=\"DejaVu Sans, Arial, sans-serif\">\n");
    c.add("<rect x=\"0\" y=\"0\" width=\"", coord(width), "\" height=\"", coord(height), "\" fill=\"#ffffff\"/>\n");

    for (std::size_t v = 0; v < views; ++v) {
        const PlanDiagram* dg = v < d.views.size() ? &d.views[v] : nullptr;
        double hi = 0, lo = 0;
        bool any = false;
        if (dg)
            for (const auto& vals : dg->values)
                for (double x : vals) {
                    hi = any ? std::max(hi, x) : x;
                    lo = any ? std::min(lo, x) : x;
                    any = true;
                }
        const double vmax = std::max(std::fabs(hi), std::fabs(lo));
        const double y0 = view_height * static_cast<double>(v);
        f.top = y0 + title_height;
        c.out += "<g>\n";
        if (v > 0) c.line(0, y0, width, y0, "stroke=\"#bbbbbb\" stroke-width=\"1\"");
        c.text(16, y0 + 24, d.heading, 16, " font-weight=\"bold\"");
        std::string sub = dg ? dg->title : "";
        if (dg) {
            sub.append("   (max ");
            sub.append(label(hi));
            sub.append(", min ");
            sub.append(label(lo));
            sub.append(")");
        }
        c.text(16, y0 + 44, sub, 13);

        std::vector<Label> labels;
        if (dg && vmax > 0) {
            c.out += "<g stroke-width=\"0.8\" fill-opacity=\"0.35\" stroke-linejoin=\"round\">\n";
            for (std::size_t N = 0; N < d.elements.size() && N < dg->values.size(); ++N) {
                const PlanNode& a = d.nodes[static_cast<std::size_t>(d.elements[N].i - 1)];
                const PlanNode& b = d.nodes[static_cast<std::size_t>(d.elements[N].j - 1)];
                const double ax = f.X(a.x), ay = f.Y(a.y), bx = f.X(b.x), by = f.Y(b.y);
                const double len = std::hypot(bx - ax, by - ay);
                if (!(len > 0) || dg->values[N].size() < 2) continue;
                // Unit normal on the drawing, to the left of the axis from i to j
                // (the drawing's y runs downwards).
                const double nx = (by - ay) / len, ny = -(bx - ax) / len;
                auto at = [&](double t, double value) {
                    const double o = amp * value / vmax;
                    return std::pair{ax + (bx - ax) * t + nx * o, ay + (by - ay) * t + ny * o};
                };
                for (const auto& run : sign_runs(dg->values[N])) {
                    double sum = 0;
                    std::vector<std::pair<double, double>> pts{at(run.front().first, 0)};
                    for (const auto& [t, value] : run) {
                        pts.push_back(at(t, value));
                        sum += value;
                    }
                    pts.push_back(at(run.back().first, 0));
                    if (sum == 0) continue;
                    const char* colour = sum > 0 ? positive_colour : negative_colour;
                    std::string attrs = "fill=\"";
                    attrs.append(colour).append("\" stroke=\"").append(colour).append("\"");
                    c.polygon(pts, attrs);
                }
                if (N < dg->peaks.size())
                    for (const Peak& p : dg->peaks[N]) {
                        if (!(std::fabs(p.value) >= min_label_share * vmax)) continue;
                        const double t = lengths[N] > 0 ? p.s / lengths[N] : 0;
                        const double o = amp * p.value / vmax;
                        labels.push_back({std::fabs(p.value), ax + (bx - ax) * t + nx * o, ay + (by - ay) * t + ny * o,
                                          p.value > 0 ? nx : -nx, p.value > 0 ? ny : -ny, label(p.value)});
                    }
            }
            c.out += "</g>\n";
        }

        // The structure, its supports and its numbers.
        c.out += "<g stroke=\"#333333\" stroke-width=\"1.6\" stroke-linecap=\"round\">\n";
        for (const PlanElement& e : d.elements) {
            const PlanNode& a = d.nodes[static_cast<std::size_t>(e.i - 1)];
            const PlanNode& b = d.nodes[static_cast<std::size_t>(e.j - 1)];
            c.line(f.X(a.x), f.Y(a.y), f.X(b.x), f.Y(b.y), "");
        }
        c.out += "</g>\n";
        for (const PlanNode& p : d.nodes) support(c, f.X(p.x), f.Y(p.y), p.held);
        c.out += "<g fill=\"#111111\">\n";
        for (const PlanNode& p : d.nodes)
            c.add("<circle cx=\"", coord(f.X(p.x)), "\" cy=\"", coord(f.Y(p.y)), "\" r=\"2.6\"/>\n");
        c.out += "</g>\n";

        std::vector<Box> taken;
        // Numbers and values are written over a white halo.
        const std::string halo = " stroke=\"#ffffff\" stroke-width=\"3\" paint-order=\"stroke\"";
        const std::string node_attrs = " font-weight=\"bold\" fill=\"#000000\"" + halo;
        const std::string element_attrs = " fill=\"#555555\"" + halo;
        const std::string value_attrs = " fill=\"#1a1a1a\"" + halo;
        c.out += "<g text-anchor=\"middle\">\n";
        for (std::size_t n = 0; n < d.nodes.size(); ++n) {
            const std::string t = std::to_string(n + 1);
            const double x = f.X(d.nodes[n].x) + 9, y = f.Y(d.nodes[n].y) - 6;
            taken.push_back(text_box(x, y, t.size(), number_font));
            c.text(x, y, t, number_font, node_attrs);
        }
        for (std::size_t N = 0; N < d.elements.size(); ++N) {
            const PlanNode& a = d.nodes[static_cast<std::size_t>(d.elements[N].i - 1)];
            const PlanNode& b = d.nodes[static_cast<std::size_t>(d.elements[N].j - 1)];
            std::string t = "[";
            t.append(std::to_string(N + 1)).append("]");
            const double x = (f.X(a.x) + f.X(b.x)) / 2, y = (f.Y(a.y) + f.Y(b.y)) / 2 + number_font * 0.35;
            taken.push_back(text_box(x, y, t.size(), number_font));
            c.text(x, y, t, number_font, element_attrs);
        }
        // The largest values first, each where it overlaps nothing drawn yet.
        std::stable_sort(labels.begin(), labels.end(), [](const Label& p, const Label& q) { return p.size > q.size; });
        std::vector<const Label*> placed;
        for (const Label& l : labels) {
            // A value already written close by (the same end value of two
            // elements meeting at a node) is not written again.
            const bool repeated = std::any_of(placed.begin(), placed.end(), [&](const Label* q) {
                return std::hypot(q->x - l.x, q->y - l.y) < 4 * label_font && std::fabs(q->size - l.size) <= 0.02 * l.size &&
                       (q->nx * l.nx + q->ny * l.ny) > -0.5;
            });
            if (repeated) continue;
            // Beyond the tip of the diagram, then further out, then beside.
            const double half = 0.3 * label_font * static_cast<double>(l.text.size()) + 3;
            for (const auto& [out, side] : {std::pair{9.0, 0.0}, {22.0, 0.0}, {9.0, half}, {9.0, -half}, {35.0, 0.0}}) {
                const double x = l.x + l.nx * (out + half * std::fabs(l.nx)) + side * l.ny;
                const double y = l.y + l.ny * out - side * l.nx + label_font * 0.35;
                const Box box = text_box(x, y, l.text.size(), label_font);
                if (std::any_of(taken.begin(), taken.end(), [&](const Box& b) { return b.overlaps(box); })) continue;
                taken.push_back(box);
                placed.push_back(&l);
                c.text(x, y, l.text, label_font, value_attrs);
                break;
            }
        }
        c.out += "</g>\n</g>\n";
    }
    legend(c, 24, height - 14);
    c.out += "</svg>\n";
    return c.out;
}

}  // namespace tvx
