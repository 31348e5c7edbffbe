// Whole runs in process with a load-case file, and the sections of a report
// that a case's listing repeats.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "run_outputs.hpp"
#include "cases_run.hpp"
#include "model_text.hpp"

namespace tvx::test {

// A run of data with the case file toml, in process; check is handed the
// model and the solved tables after the report.
template <CaseKind K>
void with_case_tables(const std::string& data, const std::string& toml, const std::function<void(Model<K::m>&, CaseTables<K>&)>& check)
{
    ScriptConsole console({"case"});
    MemFileSystem files;
    files.files["case.dat"] = data;
    files.files["cases.toml"] = toml;
    tvx::Run<K> run(console, files);
    CasesRun<K> cases(run, files, "cases.toml");
    run.after_output = [&] {
        CaseTables<K> t(run.model, cases.cases);
        check(run.model, t);
    };
    EXPECT_EQ(run.run(), 0) << console.output;
}

// A run of "case.dat" with the case file "cases.toml", both given as text.
template <ResultsKind K>
struct CasesInProcessRun {
    CasesInProcessRun(const std::string& data, const std::string& toml, OutputChoice choice = {})
        : console({"case"}), run(console, files)
    {
        files.files["case.dat"] = data;
        files.files["cases.toml"] = toml;
        CasesRun<K> cases(run, files, "cases.toml");
        run.after_output = [&] { write_run_outputs<K>(run.model, &cases.cases, console, run.outputs(), choice); };
        status = run.run();
    }
    const std::string& report() { return files.files.at("case.cas.out"); }

    ScriptConsole console;
    MemFileSystem files;
    Run<K> run;
    int status = -1;
};

// The displacement and element-force sections of a report NAME.out, from
// the displacements' header to the empty line before the closing form feed.
inline std::string result_sections(const std::string& report)
{
    const std::size_t b = report.find("* SPOSTAMENTI NODALI");
    const std::size_t e = report.rfind("\f\r\n");
    if (b == std::string::npos || e == std::string::npos) return {};
    return report.substr(b, e - b);
}

// The same sections of one case or combination in NAME.cas.out, after its
// title line and the empty line that follows it.
inline std::string listing_sections(const std::string& cas, const std::string& title)
{
    const std::string head = title + "\r\n\r\n";
    std::size_t b = cas.find(head);
    if (b == std::string::npos) return {};
    b += head.size();
    std::size_t e = cas.size();
    for (const char* next : {"\r\n* CASO DI CARICO / ", "\r\n* COMBINAZIONE / ", "\r\n>>>", "\r\n\f"}) {
        const std::size_t p = cas.find(next, b);
        if (p != std::string::npos) e = std::min(e, p + 2);
    }
    return cas.substr(b, e - b);
}

}  // namespace tvx::test

#include <random>

namespace tvx::test {

// A generated model and load cases, each case also written as the data file
// that carries its loads: a grid of nx x ny bays with supported edges, some
// element lines written with the larger node number first.
struct GeneratedCases {
    std::string data;                // the model with its own loads
    std::string toml;                // the case file
    std::vector<std::string> names;  // of the cases
    std::vector<std::string> datas;  // per case, the data file of its loads
};

inline GeneratedCases generate_cases(unsigned seed, const ETYPE& sec, bool with_kf, int ncases)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> value(-10.0, 10.0);
    std::uniform_int_distribution<int> coin(0, 3);
    const int nx = 3, ny = 2;
    std::vector<Nd> nodes;
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i) {
            Nd d{4.0 * i, 3.0 * j};
            const bool edge = i == 0 || i == nx;
            d.wz = edge ? 1 : 0;
            d.wx = edge && (j == 0 || j == ny) ? 1 : 0;
            nodes.push_back(d);
        }
    std::vector<El> elems;
    const auto id = [&](int i, int j) { return j * (nx + 1) + i + 1; };
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i < nx; ++i) elems.push_back(coin(rng) == 0 ? El{id(i + 1, j), id(i, j)} : El{id(i, j), id(i + 1, j)});
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i <= nx; ++i) elems.push_back(coin(rng) == 0 ? El{id(i, j + 1), id(i, j)} : El{id(i, j), id(i, j + 1)});

    // Loads: nodal at free variables, settlements at constrained ones, span loads.
    const auto loaded = [&](std::vector<Nd> ns, std::vector<El> es) {
        for (Nd& d : ns) {
            double* f[] = {&d.fz, &d.cx, &d.cy};
            for (double* v : f) *v = coin(rng) == 0 ? value(rng) : 0.0;
            if (d.wz) d.fz = coin(rng) == 0 ? value(rng) / 1000 : 0.0;
            if (d.wx) d.cx = coin(rng) == 0 ? value(rng) / 1000 : 0.0;
        }
        for (El& e : es) {
            e.pne = coin(rng) == 0 ? value(rng) : 0.0;
            e.mte = coin(rng) == 0 ? value(rng) : 0.0;
        }
        return std::pair{ns, es};
    };
    GeneratedCases g;
    const auto [n0, e0] = loaded(nodes, elems);
    g.data = data_file({sec}, n0, e0, with_kf);
    for (int c = 0; c < ncases; ++c) {
        const auto [ns, es] = loaded(nodes, elems);
        std::string name = "C";
        name += std::to_string(c + 1);
        g.names.push_back(name);
        g.datas.push_back(data_file({sec}, ns, es, with_kf));
        std::string nodal, settlement, span;
        for (std::size_t n = 0; n < ns.size(); ++n) {
            const Nd& d = ns[n];
            const std::string node = "{ node = " + std::to_string(n + 1);
            std::string free = node, held = node;
            const auto put = [&](std::string& s, const char* key, double v) { s += std::string(", ") + key + " = " + num(v); };
            (d.wz ? held : free) += "";
            d.wz ? put(held, "z", d.fz) : put(free, "Fz", d.fz);
            d.wx ? put(held, "rotx", d.cx) : put(free, "Cx", d.cx);
            put(free, "Cy", d.cy);
            nodal += free + " },\n";
            if (d.wz || d.wx) settlement += held + " },\n";
        }
        for (std::size_t N = 0; N < es.size(); ++N)
            if (es[N].pne != 0 || es[N].mte != 0 || coin(rng) == 0)
                span += "{ element = " + std::to_string(N + 1) + ", pne = " + num(es[N].pne) + ", mte = " + num(es[N].mte) + " },\n";
        g.toml += "[[case]]\nname = \"" + name + "\"\nnodal = [\n" + nodal + "]\nsettlement = [\n" + settlement + "]\nspan = [\n" +
                  span + "]\n";
    }
    return g;
}

}  // namespace tvx::test

namespace tvx::test {

// A case file for square_grid(n, ...): a permanent case of span loads, six
// lane cases of nodal, point and patch loads, a settlement of node 1, two
// combinations, a rule envelope with exclusive groups and an envelope of the
// combinations; with `moving`, an axle run along a line of the grid with the
// permanent case added.
inline std::string grid_cases(int n, bool moving)
{
    const int side = n + 1;
    const int elements = 2 * n * side;
    std::string t = "listing = false\n[[case]]\nname = \"G2\"\nspan = [\n";
    for (int e = 1; e <= elements; e += 3) t += "{ element = " + std::to_string(e) + ", pne = -4.5, mte = 0.25 },\n";
    t += "]\n";
    for (int k = 1; k <= 6; ++k) {
        const int row = k * n / 7 + 1;
        t += "[[case]]\nname = \"Q" + std::to_string(k) + "\"\nnodal = [\n";
        for (int col = 1; col < n; col += 2) t += "{ node = " + std::to_string(row * side + col + 1) + ", Fz = -" + std::to_string(10 * k) + " },\n";
        t += "]\npoint = [\n";
        for (int e = 5 * k; e <= elements; e += 43) t += "{ element = " + std::to_string(e) + ", a = 0.7, Fz = -25.0, Mt = 1.5 },\n";
        t += "]\npatch = [\n";
        for (int e = 7 * k; e <= elements; e += 61) t += "{ element = " + std::to_string(e) + ", a = 0.25, b = 1.5, q = -8.0 },\n";
        t += "]\n";
    }
    t += R"([[case]]
name = "S1"
settlement = [ { node = 1, z = -0.01 } ]
[[combination]]
name = "C1"
factors = { dati = 1.35, G2 = 1.5, Q1 = 1.5, S1 = 1.0 }
[[combination]]
name = "C2"
factors = { dati = 1.0, Q4 = 1.5, Q5 = 0.75 }
[[envelope]]
name = "PROGETTO"
permanent = { dati = [1.0, 1.35], G2 = [0.0, 1.5] }
variable = { Q1 = 1.5, Q2 = 1.5, Q3 = 1.5, Q4 = 1.35, Q5 = 1.35, Q6 = 1.35, S1 = 1.2 }
exclusive = [ ["Q1", "Q2"], ["Q3", "Q4", "Q5"] ]
[[envelope]]
name = "SLU"
combinations = ["C1", "C2"]
)";
    if (moving)
        t += "[[vehicle]]\nname = \"asse\"\nwheels = [ { dx = 0.0, dy = -1.0, Fz = -100.0 }, { dx = 0.0, dy = 1.0, Fz = -100.0 } ]\n"
             "[[lane]]\nname = \"L1\"\npath = [ [0.0, 3.0], [" + std::to_string(2 * n) + ".0, 3.0] ]\nstep = 0.5\nboth_directions = true\n"
             "[[moving]]\nname = \"TRAFFICO\"\nvehicles = [\"asse\"]\nlanes = [\"L1\"]\nfactor = 1.35\nadd = [\"G2\", \"PROGETTO\"]\n";
    return t;
}

}  // namespace tvx::test
