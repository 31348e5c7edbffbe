/*
 * Builds two texts in memory and returns them as strings, without opening a file: the records of a
 * grid in a fixed column order, and the lanes of a deck as TOML. Both print reals through
 * shortest; the TOML values also pass through toml_float and toml_string, which keep their type
 * and quoting. Records are numbered by their position in the grid's vectors, and grid.soil decides
 * both the headings and the extra Kf column.
 */
#include "write.hpp"

#include <cstdio>
#include <string_view>

namespace tvx::gen {

namespace {

// A TOML float: the shortest text, with a point when it would read as an integer.
std::string toml_float(double v)
{
    std::string s = shortest(v);
    // 12 becomes 12.0, while 0.5 and 1e+20 already read as floats in TOML and stay as they are.
    if (s.find_first_of(".e") == std::string::npos) s += ".0";
    return s;
}

// A TOML basic string, control characters escaped.
std::string toml_string(std::string_view s)
{
    std::string out = "\"";
    for (const char c : s) {
        // Where char is signed, the bytes of accented UTF-8 letters are negative and would count
        // as below 32; after the cast they are above 127 and are copied unchanged.
        const auto b = static_cast<unsigned char>(c);
        if (b < 32 || b == 127) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04X", static_cast<unsigned>(b));
            out += esc;
            continue;
        }
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

}  // namespace

std::string data_text(const Grid& grid, const std::string& title)
{
    std::string t;
    // Values of a record, each after one blank.
    auto real = [&](double v) {
        t += ' ';
        t += shortest(v);
    };
    auto integer = [&](long long v) {
        t += ' ';
        t += std::to_string(v);
    };
    t += grid.soil ? "GRATICCIO DI FONDAZIONE (travexgen)\n" : "GRATICCIO (travexgen)\n";
    t += title;
    t += "\nNT NN NE\n";
    t += std::to_string(grid.sections.size());
    integer(static_cast<long long>(grid.nodes.size()));
    integer(static_cast<long long>(grid.elems.size()));
    t += grid.soil ? "\nSEZIONI: n, A, Jf, Jt, chi, E, G, Kf\n" : "\nSEZIONI: n, A, Jf, Jt, chi, E, G\n";
    for (std::size_t k = 0; k < grid.sections.size(); ++k) {
        const Section& s = grid.sections[k];
        t += std::to_string(k + 1);
        for (double v : {s.A, s.JF, s.JT, s.XHI, s.E, s.G}) real(v);
        if (grid.soil) real(s.KF);
        t += '\n';
    }
    t += "NODI: n, x, y, Fz, Cx, Cy, vincoli z, rotx, roty\n";
    for (std::size_t k = 0; k < grid.nodes.size(); ++k) {
        const GridNode& n = grid.nodes[k];
        t += std::to_string(k + 1);
        real(n.x);
        real(n.y);
        for (double f : n.F) real(f);
        for (int w : n.W) integer(w);
        t += '\n';
    }
    t += "ELEMENTI: n, i, j, sezione, pne, mte\n";
    for (std::size_t k = 0; k < grid.elems.size(); ++k) {
        const GridElem& e = grid.elems[k];
        t += std::to_string(k + 1);
        // Node indices count from 0 here and from 1 in the file, so an element from node 0 to node
        // 1 is written as 1 2. The section number goes out unchanged and must already count from
        // 1.
        integer(e.i + 1);
        integer(e.j + 1);
        integer(e.section);
        real(e.pne);
        real(0);
        t += '\n';
    }
    t += "FINE\n";
    return t;
}

std::string lanes_text(const Deck& deck, const std::string& source, const std::string& dat)
{
    std::string t = "# Corsie di " + source + " (travexgen) sulla pianta di " + dat +
                    ": ogni percorso e' la linea d'asse della corsia,\n"
                    "# dalla linea degli appoggi iniziale a quella finale.\n";
    for (const Lane& lane : deck.lanes) {
        const auto path = lane_path(deck, lane);
        t += "\n[[lane]]\n";
        t += "name = " + toml_string(lane.name) + "\n";
        t += "# da y = " + shortest(lane.offset) + " a y = " + shortest(lane.offset + lane.width) + ", larghezza " +
             shortest(lane.width) + "\n";
        t += "path = [ [" + toml_float(path[0][0]) + ", " + toml_float(path[0][1]) + "], [" + toml_float(path[1][0]) + ", " +
             toml_float(path[1][1]) + "] ]\n";
        if (lane.step) t += "step = " + toml_float(*lane.step) + "\n";
        // The test is for presence, not for the value: an explicit false is still written, and
        // only an unset key is left out.
        if (lane.both_directions) t += std::string("both_directions = ") + (*lane.both_directions ? "true" : "false") + "\n";
    }
    return t;
}

}  // namespace tvx::gen
