/*
 * Runs the generator from its TOML input to the written files. The text is read whole and parsed,
 * the grid is built, checked and renumbered, and the output texts are written as one set. Errors
 * travel as Failure exceptions to which each level adds what it was doing; generate turns them
 * into a console report and an exit status.
 */
#include "generate.hpp"

#include <cmath>
#include <memory>
#include <new>
#include <stdexcept>
#include <variant>

#include "grid.hpp"
#include "input.hpp"
#include "write.hpp"

namespace tvx::gen {

// The strict size test leaves a bare ".toml" as it is, so the cut never yields an empty name.
// "ponte.toml" gives "ponte"; "ponte.TOML" is kept, because the comparison is case-sensitive.
std::string toml_base_name(std::string arg)
{
    const std::string ext = ".toml";
    if (arg.size() > ext.size() && arg.compare(arg.size() - ext.size(), ext.size(), ext) == 0)
        arg.resize(arg.size() - ext.size());
    return arg;
}

namespace {

std::string read_whole(FileSystem& files, const std::string& name)
{
    std::unique_ptr<InFile> in;
    try {
        in = files.open_read(name);
    } catch (Failure& f) {
        // The bare throw passes on the same exception object, now carrying this call.
        f.add_call("apertura del file \"" + printable(name) + "\"");
        throw;
    }
    std::string text;
    char buf[65536];
    try {
        // A read of 0 bytes ends the loop; a short read is fine, since n and not the buffer size
        // is what gets appended.
        for (std::size_t n; (n = in->read(buf, sizeof buf)) > 0;) text.append(buf, n);
    } catch (Failure& f) {
        f.add_call("lettura del file \"" + printable(name) + "\"");
        throw;
    }
    return text;
}

// Sizes near the limits of the doubles can make a coordinate overflow or two
// nodes meet; such a grid is refused rather than written.
void check_geometry(const Grid& grid, const std::string& source, const Input& in)
{
    // The grid keeps no link to the input, so a complaint points at the line of the table that
    // gave the sizes.
    const Deck* deck = std::get_if<Deck>(&in.model);
    const int line = deck ? deck->line : std::get<Raft>(in.model).line;
    const char* key = deck ? "deck" : "raft";
    for (const GridNode& n : grid.nodes)
        if (!std::isfinite(n.x) || !std::isfinite(n.y))
            input_error(source, line, key, "misure troppo grandi: la griglia avrebbe coordinate non finite");
    for (const GridElem& e : grid.elems) {
        const GridNode& a = grid.nodes[static_cast<std::size_t>(e.i)];
        const GridNode& b = grid.nodes[static_cast<std::size_t>(e.j)];
        const double length = std::hypot(b.x - a.x, b.y - a.y);
        // The negated test also catches NaN. The second one is needed because the distance between
        // two finite points can still overflow to infinity.
        if (!(length > 0) || !std::isfinite(length))
            input_error(source, line, key, "misure fuori scala: la griglia avrebbe aste di lunghezza nulla o non finita");
    }
}

// The name shown for a file: without its folder.
std::string leaf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Write one file of a set; it takes its name when the set is committed.
void written(Outputs& files, const std::string& name, const std::string& text)
{
    // Runs once per file before the set's own commit, so a failure here leaves the set
    // uncommitted.
    try {
        std::unique_ptr<OutFile> out = files.create(name);
        out->write(text);
        out->commit();
    } catch (Failure& f) {
        f.add_call("scrittura del file \"" + printable(name) + "\"");
        throw;
    }
}

}  // namespace

int generate(const std::string& base, Console& console, FileSystem& files)
{
    // The inner try turns exhausted memory into a Failure, so the outer handler is the single
    // place that reports and picks the status.
    try {
        try {
            const std::string source = base + ".toml";
            const std::string dat = base + ".dat";
            const std::string cases = base + ".cases.toml";
            Input in;
            in_stage("LETTURA", [&] { in = read_input(read_whole(files, source), source); });
            Grid grid;
            int band = 0;
            in_stage("GENERAZIONE", [&] {
                grid = std::holds_alternative<Deck>(in.model) ? deck_grid(std::get<Deck>(in.model))
                                                              : raft_grid(std::get<Raft>(in.model));
                // Checked before numbering, so no numbering is tried on a grid that will be
                // refused.
                check_geometry(grid, source, in);
                band = number_nodes(grid);
            });
            const Deck* deck = std::get_if<Deck>(&in.model);
            // A raft gives a null deck, so lanes being true is also what makes the later uses of
            // deck valid.
            const bool lanes = deck && !deck->lanes.empty();
            in_stage("SCRITTURA", [&] {
                // Both files take their names together, once both are complete.
                Outputs out(files);
                written(out, dat, data_text(grid, in.title));
                if (lanes) written(out, cases, lanes_text(*deck, leaf(source), leaf(dat)));
                try {
                    out.commit();
                } catch (Failure& f) {
                    // One commit covers the whole set, so the message names both files when there
                    // are two.
                    f.add_call(lanes ? "scrittura dei file \"" + printable(dat) + "\" e \"" + printable(cases) + "\""
                                     : "scrittura del file \"" + printable(dat) + "\"");
                    throw;
                }
            });
            auto count = [](std::size_t n, const char* one, const char* many) {
                return std::to_string(n) + " " + (n == 1 ? one : many);
            };
            std::string said = "travexgen: " + printable(dat, 200) + ": " + count(grid.nodes.size(), "nodo", "nodi") + ", " +
                               count(grid.elems.size(), "elemento", "elementi") + ", " +
                               count(grid.sections.size(), "sezione", "sezioni") + ", banda " + std::to_string(band);
            if (lanes) said += "; " + count(deck->lanes.size(), "corsia", "corsie") + " in " + printable(cases, 200);
            console.line(said);
            return 0;
        } catch (const std::bad_alloc&) {
            throw Failure(code::out_of_memory, site_input, FailureKind::out_of_memory);
        } catch (const std::length_error&) {
            // Thrown when a string or vector is asked to grow past its maximum size; treated as
            // running out of memory.
            throw Failure(code::out_of_memory, site_input, FailureKind::out_of_memory);
        }
    } catch (Failure& f) {
        f.add_call("TRAVEXGEN");
        try {
            console.write(failure_text(f, FailureStyle::runtime_error));
        } catch (const Failure&) {
            // The console itself has failed; the exit status still tells.
        }
        return failure_status(f, FailureStyle::runtime_error);
    }
}

}  // namespace tvx::gen
