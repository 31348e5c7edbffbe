/*
 * Turns the TOML text of a load case file into a CaseFile, or throws a Failure that gives the
 * file, line and column of a fault. load_case_file reads the bytes and read_case_file parses them,
 * then hands each table to the reader of its kind. The readers see a table through Entry, which
 * refuses unknown keys and wrong types, and they check only what one table can tell. check_names
 * then compares names across tables, and form_convoys must come after it, since it looks up
 * vehicles and takes their first wheel without testing. lane_positions stands apart: plain
 * geometry along a path.
 */
#include "cases.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <string_view>

#include <toml++/toml.h>

namespace tvx {

// Ends in a throw on every path, and the readers count on that: after a test such as if (!v)
// case_error(...) they dereference v with no else. An edit that let this return would turn each
// such test into a null dereference.
void case_error(const std::string& file, FilePos at, const std::string& what)
{
    Failure f(code::invalid_input, Site::case_file, FailureKind::data);
    f.add_call("file \"" + printable(file) + "\", riga " + std::to_string(at.line) + ", colonna " + std::to_string(at.column) +
               ": " + what);
    throw f;
}

namespace {

// toml++ counts lines and columns from 1, so the numbers go into the messages as they are.
FilePos pos_of(const toml::source_region& r) { return {static_cast<int>(r.begin.line), static_cast<int>(r.begin.column)}; }

// The first control character of a name, which the reports would write raw:
// C0 (a line end, a form feed that ends a report, NUL), DEL, and C1, whose
// UTF-8 form is C2 80 .. C2 9F (NEL is a line end of its own to many
// readers). The parser hands over valid UTF-8 only.
std::optional<std::uint32_t> control_character(std::string_view s)
{
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        // Bytes from 0x80 up fall through here, as they belong to longer UTF-8 sequences; only a
        // C2 lead byte can start a C1 control.
        if (c < 0x20 || c == 0x7F) return c;
        if (c == 0xC2 && i + 1 < s.size()) {
            const auto d = static_cast<unsigned char>(s[i + 1]);
            // After C2 the second byte equals the code point, so it can be returned undecoded: NEL
            // is C2 85, and d = 0x85 is U+0085. C2 A0 and above are printable or spacing
            // characters and pass.
            if (d >= 0x80 && d <= 0x9F) return d;
        }
    }
    return std::nullopt;
}

// "U+000D": a code point as the error names it.
std::string code_point_text(std::uint32_t c)
{
    static const char* const hex = "0123456789ABCDEF";
    std::string s = "U+";
    // Four digits, highest first, are enough since control_character returns nothing above 0x9F.
    // For 0x85 the shifts 12, 8, 4, 0 give 0, 0, 8, 5, hence "U+0085".
    for (int shift = 12; shift >= 0; shift -= 4) s += hex[(c >> shift) & 0xF];
    return s;
}

// One table of the file, read key by key; every key it holds must be asked
// for, the others are reported as unknown.
class Entry {
public:
    // The check of unknown keys happens here, before any value is read, so a misspelt optional key
    // stops the file instead of being taken as missing. A key added to a reader must be added to
    // its list too. The list is used only during construction and not kept.
    Entry(const std::string& file, const toml::table& t, std::initializer_list<std::string_view> keys) : file_(file), t_(t)
    {
        for (auto&& [k, v] : t)
            if (std::find(keys.begin(), keys.end(), k.str()) == keys.end())
                case_error(file_, pos_of(k.source()), "chiave sconosciuta \"" + printable(k.str()) + "\"");
    }

    FilePos at() const { return pos_of(t_.source()); }
    const toml::node* get(std::string_view key) const { return t_.get(key); }
    // The key must be present, because the result of get is dereferenced untested. The position is
    // that of the value, not of the key.
    FilePos at(std::string_view key) const { return pos_of(t_.get(key)->source()); }

    std::string name() const
    {
        const toml::node* v = get("name");
        if (!v) case_error(file_, at(), "manca il nome (name = \"...\")");
        const std::optional<std::string> s = v->value<std::string>();
        // The optional is tested along with the type, so the dereferences below always have a
        // string.
        if (!v->is_string() || !s) case_error(file_, pos_of(v->source()), "il nome deve essere una stringa");
        if (s->empty()) case_error(file_, pos_of(v->source()), "nome vuoto");
        if (const std::optional<std::uint32_t> c = control_character(*s))
            case_error(file_, pos_of(v->source()), "il nome contiene un carattere di controllo (" + code_point_text(*c) + ")");
        return *s;
    }

    // A number given as an integer or a real; missing is 0.
    double real(std::string_view key) const
    {
        const toml::node* v = get(key);
        // A missing key and a written 0 look the same to the caller. Where they must differ, the
        // reader asks get first, as read_case does for "a" of a point load and read_moving for
        // "factor".
        if (!v) return 0;
        return real_value(file_, *v, key);
    }

    // Static, so that numbers which are not values of a known key can be read too: the coordinates
    // of a path and the factors of a table. The key serves only for the message.
    static double real_value(const std::string& file, const toml::node& v, std::string_view key)
    {
        double x = 0;
        // TOML keeps 3 and 3.0 as different types, and a file may write either, so both are taken
        // and become a double.
        if (v.is_integer())
            x = static_cast<double>(*v.value<std::int64_t>());
        else if (v.is_floating_point())
            x = *v.value<double>();
        else
            case_error(file, pos_of(v.source()), "\"" + std::string(key) + "\" deve essere un numero");
        // TOML can write inf and nan as numbers. Stopping them here means that later tests such as
        // b < a never compare a NaN, which would make them false.
        if (!std::isfinite(x)) case_error(file, pos_of(v.source()), "\"" + std::string(key) + "\" non e' un numero finito");
        return x;
    }

    // For a required whole number. Only the type and the 32 bit range are checked; whether the
    // model has such a node or element is not asked here.
    std::int32_t index(std::string_view key) const
    {
        const toml::node* v = get(key);
        if (!v) case_error(file_, at(), "manca \"" + std::string(key) + "\"");
        const std::optional<std::int64_t> n = v->value<std::int64_t>();
        // The type is tested besides the value because toml++ would convert a whole real, so 3.0
        // would pass as 3. The range test comes after !n, as it dereferences n, and it makes the
        // cast below lossless.
        if (!v->is_integer() || !n || *n < INT32_MIN || *n > INT32_MAX)
            case_error(file_, pos_of(v->source()), "\"" + std::string(key) + "\" deve essere un numero intero");
        return static_cast<std::int32_t>(*n);
    }

    // The tables of an array of tables (inline or not); none when missing.
    std::vector<const toml::table*> tables(std::string_view key) const
    {
        // The pointers lead into the parsed tree and are good only while the root table of
        // read_case_file lives. An empty array gives an empty vector, just as a missing key does.
        std::vector<const toml::table*> out;
        const toml::node* v = get(key);
        if (!v) return out;
        const toml::array* a = v->as_array();
        if (!a) case_error(file_, pos_of(v->source()), "\"" + std::string(key) + "\" deve essere una lista di tabelle [ { ... } ]");
        for (const toml::node& e : *a) {
            if (!e.is_table())
                case_error(file_, pos_of(e.source()), "\"" + std::string(key) + "\" deve essere una lista di tabelle [ { ... } ]");
            out.push_back(e.as_table());
        }
        return out;
    }

    // Null when the key is missing, which leaves it to the caller whether the table is required.
    const toml::table* table(std::string_view key) const
    {
        const toml::node* v = get(key);
        if (!v) return nullptr;
        if (!v->is_table()) case_error(file_, pos_of(v->source()), "\"" + std::string(key) + "\" deve essere una tabella { ... }");
        return v->as_table();
    }

    // Takes the node and not just the key, so that the inner lists of "exclusive" can be read as
    // well. An empty list is accepted and gives no names; callers that need at least one test the
    // result. Each name carries its own position, which check_names uses to point at the one it
    // cannot find.
    std::vector<NameRef> names(const toml::node& v, std::string_view key) const
    {
        const toml::array* a = v.as_array();
        if (!a) case_error(file_, pos_of(v.source()), "\"" + std::string(key) + "\" deve essere una lista di nomi [\"...\"]");
        std::vector<NameRef> out;
        for (const toml::node& e : *a) {
            if (!e.is_string())
                case_error(file_, pos_of(e.source()), "\"" + std::string(key) + "\" deve essere una lista di nomi [\"...\"]");
            out.push_back({*e.value<std::string>(), pos_of(e.source())});
        }
        return out;
    }

private:
    // References, not copies: the file name and the table must outlive the Entry.
    const std::string& file_;
    const toml::table& t_;
};

// Each inner table gets an Entry of its own, so an unknown key is caught at that level too. Load
// components left out are 0, while node and element numbers are required by index().
LoadCase read_case(const std::string& file, const toml::table& t)
{
    const Entry e(file, t, {"name", "nodal", "span", "settlement", "point", "patch"});
    LoadCase c;
    c.name = e.name();
    c.at = e.at("name");
    for (const toml::table* l : e.tables("nodal")) {
        const Entry x(file, *l, {"node", "Fz", "Cx", "Cy"});
        c.nodal.push_back({x.index("node"), x.real("Fz"), x.real("Cx"), x.real("Cy"), x.at()});
    }
    for (const toml::table* l : e.tables("span")) {
        const Entry x(file, *l, {"element", "pne", "mte"});
        c.span.push_back({x.index("element"), x.real("pne"), x.real("mte"), x.at()});
    }
    for (const toml::table* l : e.tables("settlement")) {
        const Entry x(file, *l, {"node", "z", "rotx", "roty"});
        CaseSettlement s;
        s.node = x.index("node");
        int I = 1;
        for (const char* k : {"z", "rotx", "roty"}) {
            // Keeps a displacement written as 0 apart from one left out, which real() would both
            // give as 0. With { node = 5, rotx = 0 } given[2] is true and value[2] is 0, while
            // given[1] and given[3] are false.
            s.given[I] = x.get(k) != nullptr;
            s.value[I] = x.real(k);
            ++I;
        }
        s.at = x.at();
        c.settlement.push_back(s);
    }
    for (const toml::table* l : e.tables("point")) {
        const Entry x(file, *l, {"element", "a", "Fz", "Mt"});
        // Asked for explicitly, since 0 is a position like any other and real() would silently put
        // the load there.
        if (!x.get("a")) case_error(file, x.at(), "manca \"a\"");
        c.point.push_back({x.index("element"), x.real("a"), x.real("Fz"), x.real("Mt"), x.at()});
    }
    for (const toml::table* l : e.tables("patch")) {
        const Entry x(file, *l, {"element", "a", "b", "q"});
        for (const char* k : {"a", "b"})
            if (!x.get(k)) case_error(file, x.at(), "manca \"" + std::string(k) + "\"");
        CasePatch p{x.index("element"), x.real("a"), x.real("b"), x.real("q"), x.at()};
        // Equal ends pass; only a reversed patch is refused. at("b") may be called because the
        // loop above has made sure of the key.
        if (p.b < p.a) case_error(file, x.at("b"), "b minore di a");
        c.patch.push_back(p);
    }
    return c;
}

// A vehicle has either wheels of its own or a convoy of other vehicles, and in both cases it may
// have a lane load. Only the names of a convoy's vehicles are stored here, as those vehicles may
// be defined further down.
Vehicle read_vehicle(const std::string& file, const toml::table& t)
{
    const Entry e(file, t, {"name", "wheels", "lane_load", "convoy"});
    Vehicle v;
    v.name = e.name();
    v.at = e.at("name");
    if (const toml::table* c = e.table("convoy")) {
        const Entry x(file, *c, {"vehicles", "gap"});
        // Presence is what counts: even an empty "wheels" list is refused beside a convoy, whose
        // wheels form_convoys will fill in.
        if (e.get("wheels"))
            case_error(file, e.at("wheels"), "un convoglio ha le ruote dei suoi veicoli: \"wheels\" o \"convoy\"");
        if (x.get("vehicles")) v.convoy = x.names(*x.get("vehicles"), "vehicles");
        // Covers both a missing "vehicles" key and an empty list, as each leaves v.convoy empty.
        if (v.convoy.empty()) case_error(file, x.at(), "mancano i veicoli del convoglio (vehicles = [\"...\"])");
        if (!x.get("gap")) case_error(file, x.at(), "manca \"gap\"");
        v.gap = x.real("gap");
        // A gap of 0 is accepted, but it has to be written: the line above refuses a missing one.
        if (v.gap < 0) case_error(file, x.at("gap"), "distanza fra i veicoli del convoglio negativa");
    }
    for (const toml::table* w : e.tables("wheels")) {
        const Entry x(file, *w, {"dx", "dy", "Fz"});
        v.wheels.push_back({x.real("dx"), x.real("dy"), x.real("Fz"), x.at()});
    }
    if (const toml::table* l = e.table("lane_load")) {
        const Entry x(file, *l, {"q", "width"});
        v.has_lane_load = true;
        v.q = x.real("q");
        v.width = x.real("width");
        v.lane_load_at = x.at();
        // A missing width reads as 0 and fails here as well. In that case the position is that of
        // the whole table, because at("width") needs the key.
        if (!(v.width > 0)) case_error(file, x.get("width") ? x.at("width") : x.at(), "larghezza del carico di corsia non positiva");
    }
    // v.wheels is still empty for a convoy at this point, so the convoy has to be part of the
    // test. Since wheels, lane load and convoy cannot all be absent, a vehicle with neither of the
    // last two has at least one wheel, which form_convoys needs.
    if (v.wheels.empty() && !v.has_lane_load && v.convoy.empty())
        case_error(file, v.at, "veicolo vuoto: nessuna ruota (wheels) ne' carico di corsia");
    return v;
}

Lane read_lane(const std::string& file, const toml::table& t)
{
    const Entry e(file, t, {"name", "path", "step", "both_directions"});
    Lane l;
    l.name = e.name();
    l.at = e.at("name");
    const toml::node* p = e.get("path");
    if (!p) case_error(file, l.at, "manca il percorso (path = [ [x, y], ... ])");
    const toml::array* a = p->as_array();
    const std::string shape = "\"path\" deve essere una lista di punti [ [x, y], ... ]";
    if (!a) case_error(file, pos_of(p->source()), shape);
    for (const toml::node& q : *a) {
        const toml::array* xy = q.as_array();
        if (!xy || xy->size() != 2) case_error(file, pos_of(q.source()), shape);
        // path and path_at grow together, so path_at[i] is where point i was written; the check of
        // coinciding points below relies on it.
        l.path.push_back({Entry::real_value(file, *xy->get(0), "path"), Entry::real_value(file, *xy->get(1), "path")});
        l.path_at.push_back(pos_of(q.source()));
    }
    if (l.path.size() < 2) case_error(file, pos_of(p->source()), "il percorso vuole almeno due punti");
    // A leg of length 0 has no direction: lane_positions would divide by it. Only neighbours are
    // compared, so a path may return to a point it has already passed, as a closed one does.
    for (std::size_t i = 1; i < l.path.size(); ++i)
        if (l.path[i] == l.path[i - 1]) case_error(file, l.path_at[i], "due punti consecutivi del percorso coincidono");
    if (const toml::node* s = e.get("step")) {
        l.step = Entry::real_value(file, *s, "step");
        l.step_at = pos_of(s->source());
        // A step of 0 would keep lane_positions in its loop for ever, as the next position would
        // stay at 0.
        if (!(l.step > 0)) case_error(file, l.step_at, "passo della corsia non positivo");
    }
    if (const toml::node* b = e.get("both_directions")) {
        if (!b->is_boolean()) case_error(file, pos_of(b->source()), "\"both_directions\" vale true oppure false");
        l.both_directions = *b->value<bool>();
    }
    return l;
}

Moving read_moving(const std::string& file, const toml::table& t)
{
    const Entry e(file, t, {"name", "vehicles", "lanes", "factor", "add", "simultaneous", "adverse_only", "per_lane"});
    Moving v;
    v.name = e.name();
    v.at = e.at("name");
    // Tests presence before calling names(), which takes a reference to the node. After this loop
    // the two reads below can dereference get() freely.
    for (const char* k : {"vehicles", "lanes"})
        if (!e.get(k) || e.names(*e.get(k), k).empty())
            case_error(file, v.at, "mancano i nomi di \"" + std::string(k) + "\" = [\"...\"]");
    v.vehicles = e.names(*e.get("vehicles"), "vehicles");
    v.lanes = e.names(*e.get("lanes"), "lanes");
    if (const toml::node* a = e.get("add")) v.add = e.names(*a, "add");
    // Without the test a missing factor would become the 0 of real() instead of keeping the value
    // Moving starts with.
    if (e.get("factor")) v.factor = e.real("factor");
    // Leaves the flag as Moving set it when the key is missing, and takes true or false only, not
    // 0 or 1.
    const auto flag = [&](const char* key, bool& to) {
        if (const toml::node* b = e.get(key)) {
            if (!b->is_boolean()) case_error(file, pos_of(b->source()), "\"" + std::string(key) + "\" vale true oppure false");
            to = *b->value<bool>();
        }
    };
    flag("simultaneous", v.simultaneous);
    flag("adverse_only", v.adverse_only);
    // Comes after both flags are read, so their order in the file does not matter. at() needs the
    // key, hence adverse_only must be false in a fresh Moving.
    if (v.adverse_only && !v.simultaneous)
        case_error(file, e.at("adverse_only"), "\"adverse_only\" vale solo con le corsie caricate insieme (simultaneous = true)");
    for (const toml::table* l : e.tables("per_lane")) {
        const Entry x(file, *l, {"lane", "vehicles", "factor"});
        LaneLoading p;
        const toml::node* n = x.get("lane");
        if (!n) case_error(file, x.at(), "manca \"lane\"");
        if (!n->is_string()) case_error(file, pos_of(n->source()), "\"lane\" deve essere il nome di una corsia");
        p.lane = {*n->value<std::string>(), pos_of(n->source())};
        if (const toml::node* w = x.get("vehicles")) {
            p.vehicles = x.names(*w, "vehicles");
            // A written but empty list is refused, so an empty p.vehicles can only mean that the
            // key was left out.
            if (p.vehicles.empty()) case_error(file, pos_of(w->source()), "mancano i nomi di \"vehicles\" = [\"...\"]");
        }
        if (x.get("factor")) p.factor = x.real("factor");
        v.per_lane.push_back(std::move(p));
    }
    return v;
}

// The quantity decides which other keys are required and which are refused, so it is read first.
// One at a node wants "node", and "variable" too if it is a reaction; the others want "element"
// and "s".
Influence read_influence(const std::string& file, const toml::table& t)
{
    const Entry e(file, t, {"name", "quantity", "node", "variable", "element", "s"});
    Influence f;
    f.name = e.name();
    f.at = e.at("name");
    const toml::node* q = e.get("quantity");
    if (!q) case_error(file, f.at, "manca \"quantity\"");
    static const std::pair<std::string_view, InfluenceQuantity> quantities[] = {
        {"z", InfluenceQuantity::z},         {"rotx", InfluenceQuantity::rotx},     {"roty", InfluenceQuantity::roty},
        {"reaction", InfluenceQuantity::reaction}, {"moment", InfluenceQuantity::moment}, {"shear", InfluenceQuantity::shear},
        {"torque", InfluenceQuantity::torque}};
    const std::optional<std::string> name = q->value<std::string>();
    // is_string() comes first in the test because *name is good only for a string. Any other type
    // therefore matches nothing and gets the same error as an unknown word, and past that error
    // *name can be used, as the lambda below does.
    const auto* found = std::find_if(std::begin(quantities), std::end(quantities),
                                     [&](const auto& x) { return q->is_string() && x.first == *name; });
    if (found == std::end(quantities))
        case_error(file, pos_of(q->source()),
                   "grandezza sconosciuta: \"quantity\" vale z, rotx, roty, reaction, moment, shear oppure torque");
    f.quantity = found->second;
    // Refuses keys that Entry allows in general but that have no meaning for this quantity: "s"
    // beside "rotx", for instance, is an error and not ignored.
    const auto none = [&](std::initializer_list<const char*> keys) {
        for (const char* k : keys)
            if (e.get(k)) case_error(file, e.at(k), "\"" + std::string(k) + "\" non vale per \"" + *name + "\"");
    };
    if (at_node(f.quantity)) {
        none({"element", "s"});
        f.node = e.index("node");
        f.where = e.at("node");
        if (f.quantity == InfluenceQuantity::reaction) {
            const toml::node* v = e.get("variable");
            if (!v) case_error(file, f.at, "manca \"variable\" (z, rotx oppure roty)");
            const std::optional<std::string> var = v->value<std::string>();
            // 0 marks anything not valid, including a value that is not a string, for which *var
            // is never touched. "rotx" gives 2.
            const int I = !v->is_string() ? 0 : *var == "z" ? 1 : *var == "rotx" ? 2 : *var == "roty" ? 3 : 0;
            if (I == 0) case_error(file, pos_of(v->source()), "\"variable\" vale z, rotx oppure roty");
            f.variable = I;
        } else
            none({"variable"});
    } else {
        none({"node", "variable"});
        f.element = e.index("element");
        f.where = e.at("element");
        // Required by an explicit test, since s = 0 is a value that may be meant.
        if (!e.get("s")) case_error(file, f.at, "manca \"s\"");
        f.s = e.real("s");
    }
    return f;
}

// A table keeps its keys sorted; the order in which they were written.
template <class T>
void sort_as_written(std::vector<T>& v)
{
    // Line first, then column, so tables on one line sort correctly too: { B = 1.5, A = 1.35 }
    // comes out of the parser as A, B and is put back to B, A. Two keys cannot start at the same
    // place, so there are no ties.
    std::sort(v.begin(), v.end(), [](const T& a, const T& b) {
        return a.at.line != b.at.line ? a.at.line < b.at.line : a.at.column < b.at.column;
    });
}

std::vector<Factor> read_factors(const std::string& file, const toml::table& t, std::string_view key)
{
    std::vector<Factor> out;
    // Takes the position of the key, not of the value, because sort_as_written orders by it and
    // check_names reports the case name with it.
    for (auto&& [k, v] : t) out.push_back({std::string(k.str()), Entry::real_value(file, v, key), pos_of(k.source())});
    sort_as_written(out);
    return out;
}

Combination read_combination(const std::string& file, const toml::table& t)
{
    const Entry e(file, t, {"name", "factors"});
    Combination c;
    c.name = e.name();
    c.at = e.at("name");
    const toml::table* f = e.table("factors");
    if (!f || f->empty()) case_error(file, c.at, "la combinazione non ha fattori (factors = { CASO = fattore, ... })");
    c.factors = read_factors(file, *f, "factors");
    return c;
}

// An envelope is either a list of combinations or a rule over cases, made of permanent, variable
// and exclusive. Both kinds are read first and the choice is checked at the end.
Envelope read_envelope(const std::string& file, const toml::table& t)
{
    const Entry e(file, t, {"name", "combinations", "permanent", "variable", "exclusive"});
    Envelope v;
    v.name = e.name();
    v.at = e.at("name");
    if (const toml::node* c = e.get("combinations")) v.combinations = e.names(*c, "combinations");
    if (const toml::table* p = e.table("permanent")) {
        for (auto&& [k, x] : *p) {
            const toml::array* a = x.as_array();
            if (!a || a->size() != 2)
                case_error(file, pos_of(x.source()), "un caso permanente vuole [favorevole, sfavorevole]");
            // The first number is the favourable factor, the second the unfavourable one. No order
            // of size between them is required. The case name is passed as the key, so a wrong
            // number is reported under the case it belongs to.
            v.permanent.push_back({std::string(k.str()), Entry::real_value(file, *a->get(0), k.str()),
                                   Entry::real_value(file, *a->get(1), k.str()), pos_of(k.source())});
        }
        sort_as_written(v.permanent);
    }
    if (const toml::table* p = e.table("variable")) v.variable = read_factors(file, *p, "variable");
    if (const toml::node* x = e.get("exclusive")) {
        const toml::array* a = x->as_array();
        if (!a) case_error(file, pos_of(x->source()), "\"exclusive\" deve essere una lista di gruppi [[\"...\", ...], ...]");
        // Each group is itself a list of names, and names() refuses an element that is not a list.
        for (const toml::node& g : *a) v.exclusive.push_back(e.names(g, "exclusive"));
    }
    // Exclusive groups count as a rule even alone, so they cannot be mixed with combinations
    // either. Groups naming cases that are not variable get past this function and are stopped by
    // check_names.
    const bool rule = !v.permanent.empty() || !v.variable.empty() || !v.exclusive.empty();
    if (rule && !v.combinations.empty())
        case_error(file, v.at, "un inviluppo e' di combinazioni oppure di casi (permanent, variable), non di entrambi");
    if (!rule && v.combinations.empty()) case_error(file, v.at, "inviluppo vuoto: mancano combinations oppure permanent e variable");
    return v;
}

// Every name given once, every name used defined.
void check_names(const CaseFile& cf)
{
    const std::string& file = cf.file;
    // The name of the loads of the data file is entered beforehand, so combinations and envelopes
    // may use it although no [[case]] defines it.
    std::map<std::string, FilePos> cases{{std::string(data_case_name), {}}};
    for (const LoadCase& c : cf.cases) {
        // Has to precede the emplace below, which would find the name already taken and report a
        // line of the file where nothing is defined.
        if (c.name == data_case_name) case_error(file, c.at, "il nome \"dati\" e' dei carichi del file dati");
        // A failed emplace leaves the first entry in place, so the message can give the line of
        // the first definition. The same pattern serves the other kinds below.
        if (!cases.emplace(c.name, c.at).second)
            case_error(file, c.at,
                       "caso \"" + printable(c.name) + "\" gia' definito alla riga " + std::to_string(cases[c.name].line));
    }
    const auto is_case = [&](const std::string& n, FilePos at) {
        if (!cases.count(n)) case_error(file, at, "caso \"" + printable(n) + "\" inesistente");
    };
    std::map<std::string, FilePos> combinations;
    for (const Combination& c : cf.combinations) {
        // Cases and combinations share one set of names, so a name found among either means one
        // thing only.
        if (cases.count(c.name))
            case_error(file, c.at, "combinazione \"" + printable(c.name) + "\": il nome e' gia' di un caso");
        if (!combinations.emplace(c.name, c.at).second)
            case_error(file, c.at,
                       "combinazione \"" + printable(c.name) + "\" gia' definita alla riga " +
                           std::to_string(combinations[c.name].line));
        for (const Factor& f : c.factors) is_case(f.name, f.at);
    }
    std::map<std::string, FilePos> envelopes;
    for (const Envelope& v : cf.envelopes) {
        if (!envelopes.emplace(v.name, v.at).second)
            case_error(file, v.at,
                       "inviluppo \"" + printable(v.name) + "\" gia' definito alla riga " + std::to_string(envelopes[v.name].line));
        // Holds combination names or case names, never both, because read_envelope has refused an
        // envelope that mixes them.
        std::set<std::string> used;
        for (const NameRef& c : v.combinations) {
            if (!combinations.count(c.name)) case_error(file, c.at, "combinazione \"" + printable(c.name) + "\" inesistente");
            if (!used.insert(c.name).second)
                case_error(file, c.at, "combinazione \"" + printable(c.name) + "\" ripetuta nell'inviluppo");
        }
        for (const PermanentFactor& p : v.permanent) {
            is_case(p.name, p.at);
            // The result of insert is not needed: TOML does not allow a key twice in one table, so
            // a permanent case cannot repeat. For the same reason a clash in the loop below can
            // come only from a permanent case.
            used.insert(p.name);
        }
        for (const Factor& f : v.variable) {
            is_case(f.name, f.at);
            if (!used.insert(f.name).second)
                case_error(file, f.at, "caso \"" + printable(f.name) + "\" sia permanente sia variabile");
        }
        // One set for all groups of the envelope, so a case belongs to at most one group: [["A",
        // "B"], ["B", "C"]] stops at the second B.
        std::set<std::string> grouped;
        for (const std::vector<NameRef>& g : v.exclusive)
            for (const NameRef& n : g) {
                if (std::none_of(v.variable.begin(), v.variable.end(), [&](const Factor& f) { return f.name == n.name; }))
                    case_error(file, n.at, "il gruppo esclusivo nomina \"" + printable(n.name) + "\", che non e' un caso variabile");
                if (!grouped.insert(n.name).second)
                    case_error(file, n.at, "il caso \"" + printable(n.name) + "\" compare due volte nei gruppi esclusivi");
            }
    }
    // For the kinds whose names need only be unique among themselves. The map it returns also
    // serves to look names up, as is done for vehicles and lanes; for the other two kinds the
    // check alone matters.
    const auto unique = [&](const auto& entries, const char* what) {
        std::map<std::string, FilePos> seen;
        for (const auto& x : entries)
            if (!seen.emplace(x.name, x.at).second)
                case_error(file, x.at,
                           std::string(what) + " \"" + printable(x.name) + "\" gia' definito alla riga " + std::to_string(seen[x.name].line));
        return seen;
    };
    const std::map<std::string, FilePos> vehicles = unique(cf.vehicles, "veicolo");
    const std::map<std::string, FilePos> lanes = unique(cf.lanes, "corsia");
    unique(cf.movings, "carico mobile");
    unique(cf.influences, "superficie d'influenza");
    for (const Moving& v : cf.movings) {
        for (const NameRef& n : v.vehicles)
            if (!vehicles.count(n.name)) case_error(file, n.at, "veicolo \"" + printable(n.name) + "\" inesistente");
        for (const NameRef& n : v.lanes)
            if (!lanes.count(n.name)) case_error(file, n.at, "corsia \"" + printable(n.name) + "\" inesistente");
        for (const NameRef& n : v.add)
            if (!cases.count(n.name) && !combinations.count(n.name) && !envelopes.count(n.name))
                case_error(file, n.at, "caso, combinazione o inviluppo \"" + printable(n.name) + "\" inesistente");
        std::set<std::string> loaded;
        // Repeated lanes are refused only when loaded together; otherwise this loop inserts
        // nothing and lets them pass.
        for (const NameRef& n : v.lanes)
            if (v.simultaneous && !loaded.insert(n.name).second)
                case_error(file, n.at,
                           "corsia \"" + printable(n.name) + "\" ripetuta: caricate insieme, ogni corsia porta un veicolo");
        std::set<std::string> given;
        for (const LaneLoading& l : v.per_lane) {
            // per_lane may only refine lanes the moving load already lists, and each at most once.
            if (std::none_of(v.lanes.begin(), v.lanes.end(), [&](const NameRef& n) { return n.name == l.lane.name; }))
                case_error(file, l.lane.at,
                           "la corsia \"" + printable(l.lane.name) + "\" non e' tra le corsie del carico mobile");
            if (!given.insert(l.lane.name).second)
                case_error(file, l.lane.at, "corsia \"" + printable(l.lane.name) + "\" ripetuta in \"per_lane\"");
            for (const NameRef& n : l.vehicles)
                if (!vehicles.count(n.name)) case_error(file, n.at, "veicolo \"" + printable(n.name) + "\" inesistente");
        }
    }
    for (const Vehicle& v : cf.vehicles)
        for (const NameRef& n : v.convoy) {
            const auto w =
                std::find_if(cf.vehicles.begin(), cf.vehicles.end(), [&](const Vehicle& x) { return x.name == n.name; });
            if (w == cf.vehicles.end()) case_error(file, n.at, "veicolo \"" + printable(n.name) + "\" inesistente");
            // Members must have wheels of their own, as form_convoys does not go through convoys
            // inside convoys. This also catches a convoy that names itself. The same vehicle may
            // still appear more than once.
            if (!w->convoy.empty()) case_error(file, n.at, "il convoglio comprende il convoglio \"" + printable(n.name) + "\"");
            if (w->has_lane_load)
                case_error(file, n.at,
                           "il veicolo \"" + printable(n.name) + "\" del convoglio ha un carico di corsia: va dato al convoglio");
        }
}

// The wheels of every convoy: each vehicle's behind the one in front, its
// first wheel (the largest dx) gap behind the other's last (the smallest).
void form_convoys(CaseFile& cf)
{
    // Vehicles without a convoy skip the inner loop and keep their wheels. For a convoy, w is
    // never v itself, so adding to v.wheels does not disturb the loop over w.wheels.
    for (Vehicle& v : cf.vehicles) {
        double shift = 0;
        double last = 0;
        for (std::size_t k = 0; k < v.convoy.size(); ++k) {
            const Vehicle& w = *std::find_if(cf.vehicles.begin(), cf.vehicles.end(),
                                             [&](const Vehicle& x) { return x.name == v.convoy[k].name; });
            // front() needs at least one wheel, which read_vehicle and check_names together ensure
            // for every member.
            double front = w.wheels.front().dx;
            double rear = front;
            for (const Wheel& x : w.wheels) {
                front = std::max(front, x.dx);
                rear = std::min(rear, x.dx);
            }
            // Puts the foremost wheel at last - gap; the first vehicle keeps its own dx. With gap
            // 10 and two vehicles having wheels at 2 and -2, last is -2 after the first, shift is
            // -2 - 10 - 2 = -14, and the second's wheels fall at -12 and -16.
            if (k > 0) shift = last - v.gap - front;
            for (const Wheel& x : w.wheels) v.wheels.push_back({x.dx + shift, x.dy, x.Fz, x.at});
            last = shift + rear;
        }
    }
}

}  // namespace

// Gives the points at 0, step, 2 step and so on along the path, plus its end, each with the unit
// direction of its leg. Needs step > 0 and no leg of length 0, as read_lane checks; fewer than two
// points give an empty result.
std::vector<LanePosition> lane_positions(const std::vector<std::array<double, 2>>& path, double step)
{
    std::vector<LanePosition> out;
    double start = 0;  // distance of the current leg's first point from the path's
    double next = 0;   // distance of the next position
    for (std::size_t i = 1; i < path.size(); ++i) {
        const double dx = path[i][0] - path[i - 1][0];
        const double dy = path[i][1] - path[i - 1][1];
        const double L = std::hypot(dx, dy);
        const double cx = dx / L;
        const double cy = dy / L;
        // next is computed from the count and not by adding step, so rounding does not pile up. It
        // carries over corners: for (0,0), (10,0), (10,5) and step 4 the first leg gives 0, 4, 8,
        // then 12 falls in the second at t = (12 - 10) / 5 = 0.4, the point (10,2). With the
        // strict < a position right on a corner goes to the next leg and takes its direction.
        for (; next < start + L; next = static_cast<double>(out.size()) * step) {
            const double t = (next - start) / L;
            out.push_back({path[i - 1][0] + (t * dx), path[i - 1][1] + (t * dy), cx, cy, next});
        }
        start = start + L;
        // The end is added whatever the step, so the last interval may be shorter: 12 to 15 in the
        // example above. It must come last, since the loop takes out.size() as the number of steps
        // made.
        if (i + 1 == path.size()) out.push_back({path[i][0], path[i][1], cx, cy, start});
    }
    return out;
}

CaseFile read_case_file(const std::string& file, std::string_view text)
{
    toml::table root;
    try {
        root = toml::parse(text, file);
    } catch (const toml::parse_error& e) {
        // Turns the parser's own exception into the same Failure as all other faults, so callers
        // have one type to catch.
        case_error(file, pos_of(e.source()), "sintassi TOML: " + std::string(e.description()));
    }
    CaseFile cf;
    cf.file = file;
    const Entry top(file, root, {"listing", "case", "combination", "envelope", "vehicle", "lane", "moving", "influence"});
    if (const toml::node* l = top.get("listing")) {
        if (!l->is_boolean()) case_error(file, pos_of(l->source()), "\"listing\" vale true oppure false");
        cf.listing = *l->value<bool>();
    }
    // A missing kind is fine and leaves its vector empty. Tables are read in the order of the
    // file, which the vectors of cf keep.
    const auto each = [&](std::string_view key, auto&& read) {
        const toml::node* v = top.get(key);
        if (!v) return;
        const toml::array* a = v->as_array();
        if (!a || !a->is_array_of_tables())
            case_error(file, pos_of(v->source()), "\"" + std::string(key) + "\" va scritto [[" + std::string(key) + "]]");
        for (const toml::node& t : *a) read(*t.as_table());
    };
    // The kinds are read one after another, so with several faults the one reported first follows
    // this order and not the order of the file.
    each("case", [&](const toml::table& t) { cf.cases.push_back(read_case(file, t)); });
    each("combination", [&](const toml::table& t) { cf.combinations.push_back(read_combination(file, t)); });
    each("envelope", [&](const toml::table& t) { cf.envelopes.push_back(read_envelope(file, t)); });
    each("vehicle", [&](const toml::table& t) { cf.vehicles.push_back(read_vehicle(file, t)); });
    each("lane", [&](const toml::table& t) { cf.lanes.push_back(read_lane(file, t)); });
    each("moving", [&](const toml::table& t) { cf.movings.push_back(read_moving(file, t)); });
    each("influence", [&](const toml::table& t) { cf.influences.push_back(read_influence(file, t)); });
    // Runs when all tables are in, which lets a name be used above the place where it is defined.
    check_names(cf);
    form_convoys(cf);
    return cf;
}

CaseFile load_case_file(FileSystem& fs, const std::string& name)
{
    std::string text;
    try {
        const std::unique_ptr<InFile> in = fs.open_read(name);
        char buf[1 << 14];
        // Reads until a call returns 0; each block is appended by its length, so NUL bytes in the
        // file do not cut the text.
        for (std::size_t n; (n = in->read(buf, sizeof buf)) > 0;) text.append(buf, n);
    } catch (Failure& f) {
        // Caught by non-const reference so that the added line stays on the same object that
        // throw; sends on.
        f.add_call("lettura del file dei casi \"" + printable(name) + "\"");
        throw;
    }
    // Outside the try, because faults of content already name the file through case_error and are
    // not failures to read it.
    return read_case_file(name, text);
}

}  // namespace tvx
