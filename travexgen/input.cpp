/*
 * Parses the TOML text of a generator file into an Input that holds either a deck or a raft, and
 * refuses values the grid builders could not use. read_input parses the text and hands the root
 * table to InputReader::input, which checks the top-level keys and chooses deck or raft. Those two
 * read their values through small typed getters that take the dotted path of the key, so a
 * complaint can name both line and key. The first fault throws, so a run reports one complaint.
 */
#include "input.hpp"

#include <toml++/toml.h>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <numbers>

namespace tvx::gen {

std::string shortest(double v)
{
    // The comparison is true for negative zero too.
    if (v == 0) return "0";  // never "-0"
    char buf[32];
    // Without a format argument to_chars writes the shortest text that reads back as the same
    // double, so 0.1 stays "0.1". That takes at most 24 characters, which fits the buffer.
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

void input_error(const std::string& file, int line, const std::string& key, const std::string& what)
{
    // Builds, for instance, file "ponte.toml", riga 12, chiave deck.span, followed by the
    // complaint. An empty key leaves its part out.
    std::string text = "file \"" + printable(file) + "\", riga " + std::to_string(line);
    if (!key.empty()) text += ", chiave " + key;
    throw Failure(code::invalid_input, site_input, FailureKind::data).add_call(text + ": " + what);
}

namespace {

// No grid is made beyond this many nodes.
constexpr int max_nodes = 1'000'000;

// Reads one file and names its place in every complaint.
class InputReader {
public:
    explicit InputReader(std::string file) : file_(std::move(file)) {}

    // Must not return: the getters go on to dereference or convert a node on the strength of the
    // test that called this.
    [[noreturn]] void fail(const toml::source_region& where, const std::string& key, const std::string& what) const
    {
        input_error(file_, static_cast<int>(where.begin.line), key, what);
    }

    // Refuse every key of t outside allowed.
    void only(const toml::table& t, const std::string& path, std::initializer_list<std::string_view> allowed) const
    {
        // Called before the values of a table are read. Without it a misspelt optional key would
        // be ignored and its default used in silence, and a misspelt required one would be
        // reported as missing.
        for (auto&& [k, v] : t) {
            bool known = false;
            for (std::string_view a : allowed) known = known || k.str() == a;
            if (known) continue;
            std::string list;
            for (std::string_view a : allowed) list += (list.empty() ? "" : ", ") + std::string(a);
            fail(k.source(), join(path, k.str()), "chiave sconosciuta (ammesse: " + list + ")");
        }
    }

    static std::string join(const std::string& path, std::string_view key)
    {
        // The root has an empty path, so its keys stand alone: "title", but "deck.span".
        return path.empty() ? std::string(key) : path + "." + std::string(key);
    }

    const toml::node& need(const toml::table& t, const std::string& path, std::string_view key) const
    {
        const toml::node* n = t.get(key);
        // A missing key has no place of its own, so the complaint points at the table that should
        // hold it.
        if (!n) fail(t.source(), join(path, key), "chiave mancante");
        return *n;
    }

    const toml::table& table(const toml::node& n, const std::string& key) const
    {
        if (!n.is_table()) fail(n.source(), key, "deve essere una tabella");
        return *n.as_table();
    }

    double real(const toml::node& n, const std::string& key) const
    {
        double v = 0;
        // TOML keeps integers and floats apart; both are taken, so 20 and 20.0 mean the same span.
        if (n.is_integer()) {
            v = static_cast<double>(n.as_integer()->get());
        } else if (n.is_floating_point()) {
            v = n.as_floating_point()->get();
        } else {
            fail(n.source(), key, "deve essere un numero");
        }
        // TOML can spell inf and nan. Refusing them here means the range tests on values read
        // through this getter need not consider them.
        if (!std::isfinite(v)) fail(n.source(), key, "valore non finito");
        return v;
    }
    double real(const toml::table& t, const std::string& path, std::string_view key) const
    {
        return real(need(t, path, key), join(path, key));
    }
    double real_or(const toml::table& t, const std::string& path, std::string_view key, double otherwise) const
    {
        // The default stands in for an absent key alone; a key that is present with a wrong type
        // still fails.
        const toml::node* n = t.get(key);
        return n ? real(*n, join(path, key)) : otherwise;
    }

    int integer(const toml::table& t, const std::string& path, std::string_view key) const
    {
        const toml::node& n = need(t, path, key);
        const std::string k = join(path, key);
        // A float is refused even when whole, so 5.0 girders is an error.
        if (!n.is_integer()) fail(n.source(), k, "deve essere un numero intero");
        const std::int64_t v = n.as_integer()->get();
        // Tested on the 64-bit value, before the cast, so the conversion to int cannot lose
        // anything.
        if (v > 1'000'000 || v < -1'000'000) fail(n.source(), k, "valore " + std::to_string(v) + " fuori misura");
        return static_cast<int>(v);
    }

    std::string text(const toml::node& n, const std::string& key) const
    {
        if (!n.is_string()) fail(n.source(), key, "deve essere una stringa");
        return n.as_string()->get();
    }

    bool boolean(const toml::node& n, const std::string& key) const
    {
        if (!n.is_boolean()) fail(n.source(), key, "deve essere true o false");
        return n.as_boolean()->get();
    }

    // A value that must be positive, with the words that say so.
    void positive(const toml::table& t, const std::string& path, std::string_view key, double v, const char* what) const
    {
        // The key must be present in t, since its node is dereferenced for the line number;
        // callers read the value first. Zero is refused along with negative values.
        if (!(v > 0)) fail(t.get(key)->source(), join(path, key), std::string(what) + ", non " + shortest(v));
    }

    // k0 matters only when with_width is true; otherwise "width" is an unknown key and KF keeps
    // its default.
    Section section(const toml::node& n, const std::string& key, bool with_width, double k0) const
    {
        const toml::table& t = table(n, key);
        if (with_width) {
            only(t, key, {"A", "JF", "JT", "XHI", "E", "G", "width"});
        } else {
            only(t, key, {"A", "JF", "JT", "XHI", "E", "G"});
        }
        Section s;
        s.A = real(t, key, "A");
        s.JF = real(t, key, "JF");
        s.JT = real(t, key, "JT");
        s.XHI = real(t, key, "XHI");
        s.E = real(t, key, "E");
        s.G = real(t, key, "G");
        const struct {
            const char* key;
            double v;
        } must_be_positive[] = {{"A", s.A}, {"JF", s.JF}, {"XHI", s.XHI}, {"E", s.E}, {"G", s.G}};
        // The first value in table order that is not positive is the one reported.
        for (const auto& p : must_be_positive)
            if (!(p.v > 0)) fail(t.get(p.key)->source(), join(key, p.key), "deve essere positivo, non " + shortest(p.v));
        // JT is left out of the list above because zero is accepted for it.
        if (s.JT < 0) fail(t.get("JT")->source(), join(key, "JT"), "non puo' essere negativo: " + shortest(s.JT));
        if (with_width) {
            const double width = real(t, key, "width");
            if (!(width > 0)) fail(t.get("width")->source(), join(key, "width"), "deve essere positiva, non " + shortest(width));
            // With k0 = 20000 and width = 1.5, KF is 30000.
            s.KF = k0 * width;
        }
        return s;
    }

    Deck deck(const toml::table& root) const
    {
        // The caller must have found "deck" in root, since the result of get is dereferenced
        // untested; input() does so.
        const toml::table& d = table(*root.get("deck"), "deck");
        only(d, "deck", {"span", "girders", "spacing", "bays", "skew", "mesh", "supports"});
        Deck k;
        // Kept for check_geometry, which runs after the TOML tree is gone and still has to name a
        // line.
        k.line = static_cast<int>(d.source().begin.line);
        k.span = real(d, "deck", "span");
        positive(d, "deck", "span", k.span, "la luce deve essere positiva");
        k.girders = integer(d, "deck", "girders");
        if (k.girders < 1)
            fail(d.get("girders")->source(), "deck.girders", "serve almeno una trave, non " + std::to_string(k.girders));
        k.spacing = real(d, "deck", "spacing");
        positive(d, "deck", "spacing", k.spacing, "l'interasse delle travi deve essere positivo");
        k.bays = integer(d, "deck", "bays");
        if (k.bays < 1) fail(d.get("bays")->source(), "deck.bays", "serve almeno un campo, non " + std::to_string(k.bays));
        k.skew = real_or(d, "deck", "skew", 0.0);
        // The absolute value limits skew to both sides alike; the limit itself is accepted.
        if (std::fabs(k.skew) > max_skew)
            fail(d.get("skew")->source(), "deck.skew",
                 "obliquita' di " + shortest(k.skew) + " gradi oltre il limite di " + shortest(max_skew) +
                     ": con appoggi piu' obliqui il graticcio non rappresenta piu' l'impalcato");
        // An absent key leaves the default mesh of Deck.
        if (const toml::node* n = d.get("mesh")) {
            const std::string m = text(*n, "deck.mesh");
            if (m == "oblique") {
                k.mesh = Mesh::oblique;
            } else if (m == "orthogonal") {
                k.mesh = Mesh::orthogonal;
            } else {
                fail(n->source(), "deck.mesh", "\"" + printable(m) + "\" non previsto (ammessi: \"oblique\", \"orthogonal\")");
            }
        }
        // A bound on the nodes the mesh will have, before any is made.
        const double across = k.spacing * (k.girders - 1) * std::fabs(std::tan(k.skew * std::numbers::pi / 180.0));
        // The oblique mesh has exactly bays + 1 lines. The orthogonal one may add a line for each
        // of the two ends of every girder, and the skew lengthens the stretch to divide. With 5
        // girders at spacing 2, span 20, 10 bays and a skew tangent of 0.5, across is 4 and lines
        // is 10 + 10 + 2 + 1 = 23, so the bound is 115 nodes. The sum is done in doubles, so large
        // counts cannot overflow an int, and span is already known to be positive for the
        // division.
        const double lines = k.mesh == Mesh::oblique ? k.bays + 1.0 : k.bays + 2.0 * k.girders + across * k.bays / k.span + 1;
        if (k.girders * lines > max_nodes)
            fail(d.source(), "deck", "la griglia avrebbe piu' di " + std::to_string(max_nodes) + " nodi");
        if (const toml::node* n = d.get("supports")) {
            const std::string s = text(*n, "deck.supports");
            // The words are matched as one whole string, so "rotx z" is refused. An absent key
            // leaves the default supports.
            if (s == "z") {
                k.supports = {true, false, false};
            } else if (s == "z rotx") {
                k.supports = {true, true, false};
            } else if (s == "z rotx roty") {
                k.supports = {true, true, true};
            } else {
                fail(n->source(), "deck.supports",
                     "\"" + printable(s) + "\" non previsto (ammessi: \"z\", \"z rotx\", \"z rotx roty\")");
            }
        }

        const toml::node* sections = root.get("sections");
        if (!sections) fail(root.source(), "sections", "chiave mancante: le sezioni dell'impalcato");
        const toml::table& s = table(*sections, "sections");
        only(s, "sections", {"girder", "edge_girder", "cross_beam", "end_diaphragm"});
        k.girder = section(need(s, "sections", "girder"), "sections.girder", false, 0);
        // Left empty when absent; the grid builder then gives the outer girders the ordinary
        // girder section.
        if (const toml::node* n = s.get("edge_girder")) k.edge_girder = section(*n, "sections.edge_girder", false, 0);
        // A single girder has no cross members, so the section may be left out there. If it is
        // given anyway it is still read and checked.
        if (k.girders > 1 || s.get("cross_beam"))
            k.cross_beam = section(need(s, "sections", "cross_beam"), "sections.cross_beam", false, 0);
        if (const toml::node* n = s.get("end_diaphragm")) k.end_diaphragm = section(*n, "sections.end_diaphragm", false, 0);

        if (const toml::node* loads = root.get("loads")) {
            const toml::table& l = table(*loads, "loads");
            only(l, "loads", {"girder_pne"});
            k.girder_pne = real_or(l, "loads", "girder_pne", 0.0);
        }

        if (const toml::node* lanes = root.get("lane")) {
            // This test is what lets the loop below take each element as a table without checking
            // it again.
            if (!lanes->is_array_of_tables()) fail(lanes->source(), "lane", "deve essere una lista di tabelle [[lane]]");
            // Measured between the two outer girders. With a single girder it is 0, so no lane can
            // fit.
            const double width = k.spacing * (k.girders - 1);
            int index = 0;
            for (const toml::node& n : *lanes->as_array()) {
                ++index;
                const std::string path = "lane[" + std::to_string(index) + "]";
                const toml::table& t = *n.as_table();
                only(t, path, {"name", "offset", "width", "step", "both_directions"});
                Lane lane;
                lane.name = std::string("L") + std::to_string(index);
                if (const toml::node* v = t.get("name")) lane.name = text(*v, path + ".name");
                for (const Lane& other : k.lanes)
                    if (other.name == lane.name)
                        fail(t.get("name")->source(), path + ".name", "corsia \"" + printable(lane.name) + "\" gia' definita");
                lane.offset = real(t, path, "offset");
                if (lane.offset < 0)
                    fail(t.get("offset")->source(), path + ".offset", "non puo' essere negativa: " + shortest(lane.offset));
                lane.width = real(t, path, "width");
                positive(t, path, "width", lane.width, "la larghezza della corsia deve essere positiva");
                // The small relative margin absorbs rounding: offset 0.1 and width 0.2 add up to
                // 0.30000000000000004, which must still fit between two girders 0.3 apart.
                if (lane.offset + lane.width > width * (1 + 1e-12))
                    fail(t.get("width")->source(), path + ".width",
                         "la corsia (da " + shortest(lane.offset) + " a " + shortest(lane.offset + lane.width) +
                             ") esce dall'impalcato, largo " + shortest(width) + " tra le travi di bordo");
                // Left empty when absent, so later code can tell a step that was not given from
                // one that was.
                if (const toml::node* v = t.get("step")) {
                    lane.step = real(*v, path + ".step");
                    positive(t, path, "step", *lane.step, "il passo deve essere positivo");
                }
                if (const toml::node* v = t.get("both_directions")) lane.both_directions = boolean(*v, path + ".both_directions");
                k.lanes.push_back(std::move(lane));
            }
        }
        return k;
    }

    Raft raft(const toml::table& root) const
    {
        // As in deck(), the caller must have found the key first.
        const toml::table& r = table(*root.get("raft"), "raft");
        only(r, "raft", {"nx", "ny", "dx", "dy", "k0", "beam", "columns"});
        Raft f;
        f.line = static_cast<int>(r.source().begin.line);
        f.nx = integer(r, "raft", "nx");
        if (f.nx < 1) fail(r.get("nx")->source(), "raft.nx", "serve almeno un campo, non " + std::to_string(f.nx));
        f.ny = integer(r, "raft", "ny");
        if (f.ny < 1) fail(r.get("ny")->source(), "raft.ny", "serve almeno un campo, non " + std::to_string(f.ny));
        f.dx = real(r, "raft", "dx");
        positive(r, "raft", "dx", f.dx, "la distanza dx deve essere positiva");
        f.dy = real(r, "raft", "dy");
        positive(r, "raft", "dy", f.dy, "la distanza dy deve essere positiva");
        f.k0 = real(r, "raft", "k0");
        positive(r, "raft", "k0", f.k0, "la costante di sottofondo k0 deve essere positiva");
        // Adding 1.0 makes the product a double; with nx and ny both at a million an int would
        // overflow. A raft of 999 by 999 fields has exactly 1,000,000 nodes and passes.
        if ((f.nx + 1.0) * (f.ny + 1.0) > max_nodes)
            fail(r.source(), "raft", "la griglia avrebbe piu' di " + std::to_string(max_nodes) + " nodi");
        // Comes after k0 has been read and checked, because section() multiplies it by the beam's
        // width to get KF.
        f.beam = section(need(r, "raft", "beam"), "raft.beam", true, f.k0);
        if (const toml::node* cols = r.get("columns")) {
            if (!cols->is_array()) fail(cols->source(), "raft.columns", "deve essere una lista di tabelle");
            int index = 0;
            for (const toml::node& n : *cols->as_array()) {
                ++index;
                const std::string path = "raft.columns[" + std::to_string(index) + "]";
                const toml::table& t = table(n, path);
                only(t, path, {"x", "y", "Fz", "Cx", "Cy"});
                const double x = real(t, path, "x");
                const double y = real(t, path, "y");
                Column c;
                c.Fz = real_or(t, path, "Fz", 0.0);
                c.Cx = real_or(t, path, "Cx", 0.0);
                c.Cy = real_or(t, path, "Cy", 0.0);
                // The node nearest the column, which must stand on it.
                const double fx = std::round(x / f.dx), fy = std::round(y / f.dy);
                // The margin scales with the larger side of the raft: 20 by 10 gives 2e-8. With dx
                // = 2, x = 6 falls on node 3, while x = 6.1 also rounds to 3 but lies 0.1 away and
                // is refused.
                const double tol = 1e-9 * std::max(f.dx * f.nx, f.dy * f.ny);
                // The range is tested while the indices are still doubles, so a far-off coordinate
                // is refused before the casts to int below.
                if (fx < 0 || fx > f.nx || fy < 0 || fy > f.ny || std::fabs(x - fx * f.dx) > tol ||
                    std::fabs(y - fy * f.dy) > tol)
                    fail(t.source(), path,
                         "il pilastro in (" + shortest(x) + ", " + shortest(y) + ") non sta su un nodo della griglia");
                c.ix = static_cast<int>(fx);
                c.iy = static_cast<int>(fy);
                // Two columns may stand on the same node; both are kept, and raft_grid adds up
                // their loads.
                f.columns.push_back(c);
            }
        }
        return f;
    }

    Input input(const toml::table& root) const
    {
        // Accepts the keys of both models, so the ones that do not suit a raft have to be refused
        // separately further down.
        only(root, "", {"title", "deck", "sections", "loads", "lane", "raft"});
        Input in;
        if (const toml::node* t = root.get("title")) {
            in.title = text(*t, "title");
            // The cast keeps bytes above 127, such as those of accented letters in UTF-8, from
            // counting as negative where char is signed. Line breaks and tabs are refused, so the
            // title stays on one line.
            for (const char c : in.title)
                if (static_cast<unsigned char>(c) < 32 || c == 127)
                    fail(t->source(), "title", "il titolo contiene un carattere di controllo");
        }
        const bool has_deck = root.get("deck") != nullptr;
        const bool has_raft = root.get("raft") != nullptr;
        if (has_deck && has_raft)
            fail(root.get("raft")->source(), "raft", "un file descrive o un impalcato [deck] o una platea [raft], non entrambi");
        // With neither table there is no better place to point at than the root.
        if (!has_deck && !has_raft) fail(root.source(), "deck", "chiave mancante: serve [deck] (impalcato) o [raft] (platea)");
        if (has_deck) {
            in.model = deck(root);
        } else {
            // Refused rather than ignored, so nobody believes that these tables affect a raft.
            for (const char* k : {"sections", "loads", "lane"})
                if (const toml::node* n = root.get(k))
                    fail(n->source(), k, "vale solo per un impalcato [deck], non per una platea [raft]");
            in.model = raft(root);
        }
        return in;
    }

private:
    std::string file_;
};

}  // namespace

Input read_input(std::string_view text, const std::string& file_name)
{
    const InputReader reader(file_name);
    toml::table root;
    // Syntax errors become the same kind of Failure as bad values. They give a column as well,
    // since there may be no key to name.
    try {
        root = toml::parse(text, file_name);
    } catch (const toml::parse_error& e) {
        throw Failure(code::invalid_input, site_input, FailureKind::data)
            .add_call("file \"" + printable(file_name) + "\", riga " + std::to_string(e.source().begin.line) + ", colonna " +
                      std::to_string(e.source().begin.column) + ": TOML non valido: " + printable(e.description(), 120));
    }
    return reader.input(root);
}

}  // namespace tvx::gen
