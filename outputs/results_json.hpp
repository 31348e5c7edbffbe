// The results of a run as JSON, NAME.json beside the report, with every
// number at full double precision. The layout is described by the schema
// docs/results.schema.json. Each list checks the memory before its next
// item, so that a run short of memory stops there (heap.hpp), and a
// document given up is freed without allocating (release()).
#pragma once

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "failure.hpp"
#include "results.hpp"

namespace tvx {

// Stations along each element at which the soil's compression is given: s = k*LE/8.
inline constexpr int json_soil_intervals = 8;

inline nlohmann::ordered_json to_json(const Resultant& r) { return {{"Fz", r.Fz}, {"Mx", r.Mx}, {"My", r.My}}; }

inline nlohmann::ordered_json to_json(const std::vector<NamedValue>& values)
{
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    for (const NamedValue& v : values) j[std::string(v.name)] = v.value;
    return j;
}

// An ordered object copies its members whenever it grows, and moves them:
// the large ones are built in place in an object that has room for them all.
inline nlohmann::ordered_json object_with_room(std::size_t n)
{
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j.get_ref<nlohmann::ordered_json::object_t&>().reserve(n);
    return j;
}

// Free j item by item from the end, allocating nothing. The library frees
// an array or an object by first moving all of its items to a list of its
// own: memory in proportion to their number, which a run that has run out
// of it may not find while it unwinds.
inline void release(nlohmann::ordered_json& j) noexcept
{
    if (j.is_array()) {
        auto& items = j.get_ref<nlohmann::ordered_json::array_t&>();
        for (; !items.empty(); items.pop_back()) release(items.back());
    } else if (j.is_object()) {
        auto& members = j.get_ref<nlohmann::ordered_json::object_t&>();
        for (; !members.empty(); members.pop_back()) release(members.back().second);
    }
}

// A document being built: released should its building fail.
class ReleasedOnFailure {
public:
    explicit ReleasedOnFailure(nlohmann::ordered_json& j) : j_(j), unwinding_(std::uncaught_exceptions()) {}
    ~ReleasedOnFailure()
    {
        if (std::uncaught_exceptions() > unwinding_) release(j_);
    }
    ReleasedOnFailure(const ReleasedOnFailure&) = delete;
    ReleasedOnFailure& operator=(const ReleasedOnFailure&) = delete;

private:
    nlohmann::ordered_json& j_;
    int unwinding_;
};

// Text appended to out with indent spaces after each of its line ends: a
// value's dump(2) text as it stands at that indentation inside a document.
inline void append_indented(std::string& out, std::string_view text, std::size_t indent)
{
    if (indent == 0) {
        out += text;
        return;
    }
    for (std::size_t from = 0; from < text.size();) {
        const std::size_t end = std::min(text.find('\n', from), text.size());
        out.append(text, from, end - from);
        if (end == text.size()) break;
        out += '\n';
        out.append(indent, ' ');
        from = end + 1;
    }
}

// Parts of a document written as text apart (on other threads, say), each
// in place of an empty array or object of the document, its stand-in: the
// dump(2) text of a value, or the items of an array as dump(2) writes them
// (indented, joined by ",\n"). The document's text is written as dump(2)
// writes it, those texts in place of their stand-ins. A container is known
// by its storage, which stays where it is when its value is moved.
class JsonSplices {
public:
    // text in place of stand_in, inside the containers within.
    void add(const nlohmann::ordered_json& stand_in, std::string text, std::initializer_list<const nlohmann::ordered_json*> within)
    {
        std::vector<std::string> pieces;
        pieces.push_back(std::move(text));
        put(stand_in, {std::move(pieces), false, 0, 0, {}}, within);
    }
    // An array of the items in place of stand_in, the same way: their
    // text in pieces, in order, each whole items.
    void add_items(const nlohmann::ordered_json& stand_in, std::vector<std::string> pieces,
                   std::initializer_list<const nlohmann::ordered_json*> within)
    {
        std::erase_if(pieces, [](const std::string& p) { return p.empty(); });
        put(stand_in, {std::move(pieces), true, 0, 0, {}}, within);
    }
    // The pieces of items [first, last) of a list, formed when it is written.
    using Form = std::function<std::vector<std::string>(std::size_t first, std::size_t last)>;
    // An array of count items in place of stand_in, the same way, formed
    // `batch` at a time by form as the text is written, each batch's freed
    // before the next is formed.
    void add_formed(const nlohmann::ordered_json& stand_in, std::size_t count, std::size_t batch, Form form,
                    std::initializer_list<const nlohmann::ordered_json*> within)
    {
        put(stand_in, {{}, true, count, std::max<std::size_t>(batch, 1), std::move(form)}, within);
    }
    // The text of doc and a line end handed to file a piece at a time.
    void write(const nlohmann::ordered_json& doc, OutFile& file) const
    {
        std::string out;
        write(out, file, doc, 0);
        out += '\n';
        file.write(out);
    }

private:
    struct Text {
        std::vector<std::string> pieces;
        bool items = false;
        std::size_t count = 0, batch = 0;  // of the items formed by form
        Form form;
    };
    static constexpr std::size_t piece = std::size_t{1} << 20;

    void put(const nlohmann::ordered_json& stand_in, Text text, std::initializer_list<const nlohmann::ordered_json*> within)
    {
        texts_.emplace(storage(stand_in), std::move(text));
        for (const nlohmann::ordered_json* j : within) within_.insert(storage(*j));
    }
    static const void* storage(const nlohmann::ordered_json& j)
    {
        if (j.is_object()) return &j.get_ref<const nlohmann::ordered_json::object_t&>();
        if (j.is_array()) return &j.get_ref<const nlohmann::ordered_json::array_t&>();
        return nullptr;
    }
    // text at indentation indent, handed to file in pieces of lines.
    static void put_text(std::string& out, OutFile& file, std::string_view text, std::size_t indent)
    {
        for (std::size_t from = 0; from < text.size();) {
            const std::size_t to = from + piece < text.size() ? std::min(text.find('\n', from + piece), text.size()) : text.size();
            append_indented(out, text.substr(from, to - from), indent);
            from = to;
            if (out.size() >= piece) {
                file.write(out);
                out.clear();
            }
        }
    }
    void write(std::string& out, OutFile& file, const nlohmann::ordered_json& j, std::size_t indent) const
    {
        const void* at = storage(j);
        if (const auto t = texts_.find(at); at && t != texts_.end()) {
            const Text& x = t->second;
            if (!x.items || (x.pieces.empty() && x.count == 0)) {
                put_text(out, file, x.items ? "[]" : x.pieces.front(), indent);
                return;
            }
            out += "[\n";
            out.append(indent, ' ');
            bool first = true;
            const auto put_pieces = [&](const std::vector<std::string>& pieces) {
                for (const std::string& p : pieces) {
                    if (!first) put_text(out, file, ",\n", indent);
                    first = false;
                    put_text(out, file, p, indent);
                }
            };
            put_pieces(x.pieces);
            for (std::size_t k = 0; k < x.count; k += x.batch) put_pieces(x.form(k, std::min(x.count, k + x.batch)));
            out += '\n';
            out.append(indent, ' ');
            out += ']';
            return;
        }
        if (!at || !within_.contains(at) || j.empty()) {
            put_text(out, file, j.dump(2), indent);
            return;
        }
        const std::string inner(indent + 2, ' ');
        out += j.is_object() ? "{\n" : "[\n";
        for (auto i = j.begin(); i != j.end(); ++i) {
            if (i != j.begin()) out += ",\n";
            out += inner;
            if (j.is_object()) out += nlohmann::ordered_json(i.key()).dump() + ": ";
            write(out, file, *i, indent + 2);
        }
        out += '\n';
        out.append(indent, ' ');
        out += j.is_object() ? '}' : ']';
    }

    std::unordered_map<const void*, Text> texts_;
    std::unordered_set<const void*> within_;
};

inline const char* variable_name(int var) { return var == 1 ? "z" : var == 2 ? "rotx" : "roty"; }

template <ResultsKind K>
nlohmann::ordered_json model_json(const Model<K::m>& md)
{
    using json = nlohmann::ordered_json;
    json model = object_with_room(3);
    const ReleasedOnFailure building(model);
    json& sections = model["sections"] = json::array();
    for (std::int32_t k = 1; k <= md.nt(); ++k) {
        const ETYPE& t = md.PT[k];
        json s = {{"number", k}, {"AN", t.AN}, {"JF", t.JF}, {"JT", t.JT}, {"XHI", t.XHI}, {"E", t.E}, {"G", t.G}};
        if constexpr (K::has_kf) s["KF"] = t.KF;
        sections.push_back(std::move(s));
    }
    json& nodes = model["nodes"] = json::array();
    for (std::int32_t n = 1; n <= md.nn(); ++n) {
        check_memory();
        const NODE& nd = md.PN[n];
        nodes.push_back({{"number", n},
                         {"x", nd.X},
                         {"y", nd.Y},
                         {"constrained", {nd.W[1] > md.NA, nd.W[2] > md.NA, nd.W[3] > md.NA}},
                         {"F", {nd.F[1], nd.F[2], nd.F[3]}}});
    }
    json& elements = model["elements"] = json::array();
    for (std::int32_t N = 1; N <= md.ne(); ++N) {
        check_memory();
        const ELEM<K::m>& el = md.PA[N];
        elements.push_back({{"number", N},
                            {"IE", el.IE},
                            {"JE", el.JE},
                            {"KE", el.KE},
                            {"LE", el.LE},
                            {"CA", el.CA},
                            {"SA", el.SA},
                            {"PNE", el.PNE},
                            {"MTE", el.MTE}});
    }
    return model;
}

// The points of the largest and the smallest value of a line along an
// element, the first of each. Points whose value is not a number are passed
// over, unless all are (the extremes are then the first point).
inline std::pair<const Peak*, const Peak*> line_extremes(const std::vector<Peak>& ps)
{
    const auto first = std::find_if(ps.begin(), ps.end(), [](const Peak& p) { return !std::isnan(p.value); });
    const Peak* max = first == ps.end() ? &ps.front() : &*first;
    const Peak* min = max;
    for (const Peak& p : ps) {
        if (p.value > max->value) max = &p;
        if (p.value < min->value) min = &p;
    }
    return {max, min};
}

// Those extremes, each with the abscissa s where it occurs:
// {"max": {"M": .., "s": ..}, "min": ...} under the given name of the value
// (null where it is not a number).
inline nlohmann::ordered_json extremes_json(const std::vector<Peak>& ps, const char* name)
{
    const auto [max, min] = line_extremes(ps);
    return {{"max", {{name, max->value}, {"s", max->s}}}, {"min", {{name, min->value}, {"s", min->s}}}};
}

// The soil's compression at stations along every element, and the model's
// largest and smallest compression with where they occur.
template <ResultsKind K>
nlohmann::ordered_json soil_json(Model<K::m>& md)
{
    using json = nlohmann::ordered_json;
    json doc = object_with_room(3);
    const ReleasedOnFailure building(doc);
    json& elements = doc["elements"] = json::array();
    json max = nullptr;
    json min = nullptr;
    double max_p = 0;
    double min_p = 0;
    for (std::int32_t N = 1; N <= md.ne(); ++N) {
        check_memory();
        const ELEM<K::m>& el = md.PA[N];
        const NODE& a = md.PN[el.IE];
        const SoilLine soil = Results<K>::soil(md, N);
        auto where = [&](double s, double p) {
            return json{{"compression", p}, {"element", N}, {"s", s}, {"x", a.X + el.CA * s}, {"y", a.Y + el.SA * s}};
        };
        json stations = json::array();
        for (int k = 0; k <= json_soil_intervals; ++k) {
            const double s = el.LE * k / json_soil_intervals;
            stations.push_back(
                {{"s", s}, {"x", a.X + el.CA * s}, {"y", a.Y + el.SA * s}, {"w", soil.w(s)}, {"compression", soil.compression(s)}});
        }
        if (soil.on_soil) {
            for (const Peak& p : peaks(soil.compression, el.LE)) {
                if (max.is_null() || p.value > max_p) {
                    max_p = p.value;
                    max = where(p.s, p.value);
                }
                if (min.is_null() || p.value < min_p) {
                    min_p = p.value;
                    min = where(p.s, p.value);
                }
            }
        }
        elements.push_back(
            {{"element", N}, {"on_soil", soil.on_soil}, {"force", to_json(soil.force)}, {"stations", std::move(stations)}});
    }
    doc["largest_compression"] = std::move(max);
    doc["smallest_compression"] = std::move(min);
    return doc;
}

// Everything a run found, as a JSON document. Calls ELEMENT for every
// element (PC is overwritten).
template <ResultsKind K>
nlohmann::ordered_json results_json(Model<K::m>& md, std::string_view program, std::string_view version)
{
    using json = nlohmann::ordered_json;
    // With room for the four members of load cases (add_cases_json()).
    json doc = object_with_room(13);
    const ReleasedOnFailure building(doc);
    doc["program"] = program;
    doc["version"] = version;
    doc["title"] = utf8_text(md.TITOLOSTRUTTURA);
    doc["model"] = model_json<K>(md);
    json& displacements = doc["displacements"] = json::array();
    for (std::int32_t n = 1; n <= md.nn(); ++n) {
        check_memory();
        const NODE& nd = md.PN[n];
        displacements.push_back({{"node", n}, {"z", md.U[nd.W[1]]}, {"rotx", md.U[nd.W[2]]}, {"roty", md.U[nd.W[3]]}});
    }
    json& forces = doc["element_forces"] = json::array();
    for (std::int32_t N = 1; N <= md.ne(); ++N) {
        check_memory();
        const ElementForces f = Results<K>::forces(md, N);
        json SE = json::array();
        for (int I = 1; I <= K::m; ++I) SE.push_back(md.PA[N].SE[I]);
        forces.push_back({{"element", N},
                          {"SE", std::move(SE)},
                          {"nodal", to_json(f.nodal)},
                          {"general", to_json(f.general)},
                          {"moment", extremes_json(peaks(Results<K>::moment(md, N), md.PA[N].LE), "M")}});
    }
    const std::vector<Reaction> rs = reactions<K>(md);
    json& reaction_list = doc["reactions"] = json::array();
    for (const Reaction& r : rs) {
        check_memory();
        reaction_list.push_back(
            {{"node", r.node}, {"variable", variable_name(r.var)}, {"prescribed", r.prescribed}, {"reaction", r.value}});
    }
    const Equilibrium e = equilibrium<K>(md, rs);
    json& eq = doc["equilibrium"] = {{"applied", to_json(e.applied)}, {"reactions", to_json(e.reactions)}};
    if constexpr (Results<K>::has_soil) eq["soil"] = to_json(e.soil);
    eq["residual"] = to_json(e.residual);
    if constexpr (Results<K>::has_soil) doc["soil"] = soil_json<K>(md);
    return doc;
}

// Write NAME.json, with what extend adds to the document (and its parts
// written apart), a piece at a time; a failure ends the run like one of the
// report.
template <ResultsKind K>
void write_results_json(Model<K::m>& md, FileSystem& fs, std::string_view program, std::string_view version,
                        const std::function<void(nlohmann::ordered_json&, JsonSplices&)>& extend = {})
{
    in_stage("OUTPUTJSON", [&] {
        nlohmann::ordered_json doc = results_json<K>(md, program, version);
        const ReleasedOnFailure writing(doc);
        JsonSplices splices;
        if (extend) extend(doc, splices);
        std::unique_ptr<OutFile> file = fs.create(md.FILENAME + ".json");
        splices.write(doc, *file);
        file->commit();
    });
}

}  // namespace tvx
