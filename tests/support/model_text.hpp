// Data files written from a few lines of C++, and whole runs made in
// process on them, for tests that check results against closed forms.
#pragma once

#include <charconv>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fakes.hpp"
#include "run.hpp"

namespace tvx::test {

struct Nd {
    double x = 0, y = 0, fz = 0, cx = 0, cy = 0;
    int wz = 0, wx = 0, wy = 0;
};
struct El {
    int i = 0, j = 0, k = 1;
    double pne = 0, mte = 0;
};

// Shortest text that reads back as the same double.
inline std::string num(double v)
{
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
}

// One record line: the values separated by blanks.
template <class... V>
std::string record(int n, const V&... values)
{
    std::string line = std::to_string(n);
    ((line += ' ', line += values), ...);
    line += '\n';
    return line;
}

inline std::string data_file(const std::vector<ETYPE>& secs, const std::vector<Nd>& nodes, const std::vector<El>& elems,
                             bool with_kf, const std::string& title = "test model")
{
    std::string t = "STRUTTURA\n";
    t += title;
    t += "\nNT NN NE\n";
    t += record(static_cast<int>(secs.size()), std::to_string(nodes.size()), std::to_string(elems.size()));
    t += "SEZIONI\n";
    int n = 0;
    for (const ETYPE& s : secs) {
        t += with_kf ? record(++n, num(s.AN), num(s.JF), num(s.JT), num(s.XHI), num(s.E), num(s.G), num(s.KF))
                     : record(++n, num(s.AN), num(s.JF), num(s.JT), num(s.XHI), num(s.E), num(s.G));
    }
    t += "NODI\n";
    n = 0;
    for (const Nd& d : nodes)
        t += record(++n, num(d.x), num(d.y), num(d.fz), num(d.cx), num(d.cy), std::to_string(d.wz), std::to_string(d.wx),
                    std::to_string(d.wy));
    t += "ELEMENTI\n";
    n = 0;
    for (const El& e : elems)
        t += record(++n, std::to_string(e.i), std::to_string(e.j), std::to_string(e.k), num(e.pne), num(e.mte));
    t += "FINE\n";
    return t;
}

// n x n bays of 2 m of one section, nodes numbered row by row, z held
// along the edges, a nodal load at every free node and a span load on
// every beam.
inline std::string square_grid(int n, const ETYPE& beam, bool with_kf)
{
    std::vector<Nd> nodes;
    std::vector<El> elems;
    const int side = n + 1;
    for (int row = 0; row < side; ++row) {
        for (int col = 0; col < side; ++col) {
            const bool edge = row == 0 || col == 0 || row == n || col == n;
            nodes.push_back({2.0 * col, 2.0 * row, edge ? 0.0 : -10.0 - row, 0, 0, edge ? 1 : 0, 0, 0});
            const int id = row * side + col + 1;
            if (col > 0) elems.push_back({id - 1, id, 1, -20.0, 0});
            if (row > 0) elems.push_back({id - side, id, 1, -15.0, 1.0});
        }
    }
    return data_file({beam}, nodes, elems, with_kf, "grid");
}

// One run in process on a data file given as text, typed as "case".
template <class K>
struct InProcessRun {
    explicit InProcessRun(const std::string& data, RunOptions options = {})
        : console({"case"}), run(console, files, std::move(options))
    {
        files.files["case.dat"] = data;
        run.after_output = [this] { result = run.model; };
        status = run.run();
    }

    // Final displacement of variable var (1 z, 2 rotx, 3 roty) of node n.
    double u(int n, int var) const { return result.U[result.PN[n].W[var]]; }
    // Final generalised forces of element N.
    const auto& SE(int N) const { return result.PA[N].SE; }
    const std::string& report() { return files.files.at("case.out"); }
    bool has_report() const { return files.files.count("case.out") != 0; }

    ScriptConsole console;
    MemFileSystem files;
    Run<K> run;
    Model<K::m> result;  // the model as it stood when the report was written
    int status = -1;
};

// Displacements of a rigid tilt w = a + bx x + by y of every node, with
// thetax = -by and thetay = bx.
template <int m>
void rigid_tilt(Model<m>& md, double a, double bx, double by)
{
    for (int n = 1; n <= md.NN; ++n) {
        md.U[md.PN[n].W[1]] = a + bx * md.PN[n].X + by * md.PN[n].Y;
        md.U[md.PN[n].W[2]] = -by;
        md.U[md.PN[n].W[3]] = bx;
    }
}

// A model filled by hand, without a data file, and taken through the
// numbering and geometry.
template <class K>
struct PreparedModel {
    PreparedModel(const std::vector<ETYPE>& secs, const std::vector<Nd>& nodes, const std::vector<El>& elems)
        : run(console, files)
    {
        Model<K::m>& md = run.model;
        for (const ETYPE& s : secs) md.PT.push_back(s);
        for (const Nd& d : nodes) {
            NODE n;
            n.X = d.x;
            n.Y = d.y;
            n.F[1] = d.fz;
            n.F[2] = d.cx;
            n.F[3] = d.cy;
            n.W[1] = d.wz;
            n.W[2] = d.wx;
            n.W[3] = d.wy;
            md.PN.push_back(n);
        }
        for (const El& e : elems) {
            ELEM<K::m> el;
            el.IE = e.i;
            el.JE = e.j;
            el.KE = e.k;
            el.PNE = e.pne;
            el.MTE = e.mte;
            md.PA.push_back(el);
        }
        md.NT = static_cast<std::int32_t>(secs.size());
        md.NN = static_cast<std::int32_t>(nodes.size());
        md.NE = static_cast<std::int32_t>(elems.size());
        run.INITWORKAREA();
        run.PREPROCESSING();
    }
    ScriptConsole console;
    MemFileSystem files;
    Run<K> run;
};

}  // namespace tvx::test
