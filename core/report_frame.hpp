// The frame of the report, shared by both programs: header, echo of the
// input as numbered, nodal displacements. The element kind adds its task
// line, its section headers, the KF column and its element-force sections.
#pragma once

#include <string>

#include "model.hpp"
#include "report.hpp"

namespace tvx {

// The nodal displacements: header, one line per node, an empty line.
template <int m>
void write_displacements(const Model<m>& md, Report& out)
{
    out.line("* SPOSTAMENTI NODALI / (z,rotx,roty)");
    out.records(1, md.nn(), [&](Report& o, std::int32_t I) {
        const NODE& nd = md.PN[I];
        o << Int{I, 5};
        for (int J = 1; J <= 3; ++J) o << Fixed{md.U[nd.W[J]], 15, 5};
        o.end_line();
    });
    out.line("");
}

// The header and the echo of the input, up to the OUTPUT line: from the
// input tables alone, which the analysis leaves as they are.
template <class K, int m>
void write_report_input(const Model<m>& md, Report& out)
{
    out.line(">>> PROGRAMMA : TRAVEX");
    out.line(K::task_line);
    out.line("");
    out.line("* DATI GENERALI / Titolo struttura");
    out.line(md.TITOLOSTRUTTURA);
    out.line("");
    out.line(">>>........................................................>>>>>>>>> INPUT");
    out.line("");
    out << "* Numero tipi sezione ................................ Nt =" << Int{md.NT, 3};
    out.end_line();
    out << "* Numero nodi ........................................ Nn =" << Int{md.NN, 3};
    out.end_line();
    out << "* Numero elementi .................................... Ne =" << Int{md.NE, 3};
    out.end_line();
    out.line("");

    out.line(K::geometry_header);
    for (std::int32_t I = 1; I <= md.nt(); ++I) {
        const ETYPE& t = md.PT[I];
        out << Int{I, 4} << Fixed{t.AN, 16, 4} << Fixed{t.JF, 16, 4} << Fixed{t.JT, 16, 4} << Fixed{t.XHI, 16, 4};
        out.end_line();
    }
    out.line("");
    out.line(K::moduli_header);
    for (std::int32_t I = 1; I <= md.nt(); ++I) {
        const ETYPE& t = md.PT[I];
        out << Int{I, 4} << Fixed{t.E, 16, 4} << Fixed{t.G, 16, 4};
        if constexpr (K::has_kf) out << Fixed{t.KF, 16, 4};
        out.end_line();
    }
    out.line("");

    static const char* const words[] = {"  z.vincolo    ", "  rotx.vinc    ", "  roty.vinc   "};
    static const char* const filler = "  ........";
    out.line("* DATI NODI / coordinate (x,y), vincoli");
    out.records(1, md.nn(), [&](Report& o, std::int32_t I) {
        const NODE& nd = md.PN[I];
        o << Int{I, 5} << Fixed{nd.X, 10, 2} << Fixed{nd.Y, 10, 2};
        for (int J = 1; J <= 3; ++J)
            if (nd.W[J] > md.NA) o << words[J - 1];
        o.end_line();
    });
    out.line("");
    out.line("* DATI NODI / carichi-cedimenti (Fz,Cx,Cy)");
    out.records(1, md.nn(), [&](Report& o, std::int32_t I) {
        const NODE& nd = md.PN[I];
        o << Int{I, 4};
        for (bool loads : {true, false}) {
            for (int J = 1; J <= 3; ++J) {
                if ((nd.W[J] <= md.NA) == loads)
                    o << Fixed{nd.F[J], 10, 2};
                else
                    o << filler;
            }
        }
        o.end_line();
    });
    out.line("");
    out.line("* DATI ELEMENTI / nodi (i,j), tipo-sezione, lungh, pne, mte");
    out.records(1, md.ne(), [&](Report& o, std::int32_t I) {
        const ELEM<m>& el = md.PA[I];
        o << Int{I, 5} << Int{el.IE, 5} << Int{el.JE, 5} << Int{el.KE, 5} << Fixed{el.LE, 15, 2} << Fixed{el.PNE, 15, 2}
          << Fixed{el.MTE, 15, 2};
        o.end_line();
    });
    out.line("");
    out.line(">>>....................................................>>>>>>>>> OUTPUT");
    out.line("");
}

}  // namespace tvx
