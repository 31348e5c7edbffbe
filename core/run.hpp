// One run of a program, from the banner to the key press, as a list of
// stages. The element kind K is the only thing that differs between the
// programs.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "console.hpp"
#include "element.hpp"
#include "failure.hpp"
#include "heap.hpp"
#include "memory.hpp"
#include "model.hpp"
#include "reader.hpp"
#include "renumber.hpp"
#include "report_frame.hpp"
#include "textfile.hpp"
#include "textnum.hpp"

namespace tvx {

// How a run meets its user.
struct RunOptions {
    // The data file's base name; when absent it is asked for on the console.
    std::optional<std::string> name;
    // Wait for a key at the normal end.
    bool wait_key = true;
    // Memory the band matrix may take, in bytes; 0 asks the machine.
    std::uint64_t memory_limit = 0;
    // At most this many threads; 0: as many as the machine gives.
    int threads = 0;
    // Renumber the nodes for the solve even when the band fits in memory.
    bool renumber = false;
};

// Exit status of a run that ended without a failure report.
namespace status {
inline constexpr int ok = 0;
// The refinement did not converge, the structure is a mechanism, or some
// results are not finite: the results are not to be trusted.
inline constexpr int not_converged = 1;
}  // namespace status

// A pivot at or below this fraction of the stiffness that meets at its
// variable (the terms the elements add to its diagonal, in absolute value)
// marks a variable that nothing holds. Sound models give ratios near 0.2
// over their stiffness contrast: 2.2e-10 at 1e9 (a stiff beam hanging from a
// soft cantilever), 2.2e-11 at 1e10, 2.2e-12 at 1e11; generated decks and
// rafts of 10 x 10 to 200 x 200 bays stay above 0.05. In a free-floating grid
// of up to 2500 nodes the rounding left in the first pivot of a rigid mode
// stays below 3.1e-12 (the later ones, larger, are caught only when
// negative). Beyond a contrast of about 1e10 the two cannot be told apart by
// the pivot, so the warning says both. Against the diagonal alone a beam
// whose shear stiffness is lost in rounding against its bending one would
// pass: the diagonal is then the rounding of terms that cancel (E/G = 1e16,
// displacements 7 % off, gives a pivot of 0.25 of its diagonal but 1.2e-16
// of the terms).
inline constexpr double labile_pivot_ratio = 1e-11;

// What a labile line knows of the variable, after its name.
inline constexpr const char* labile_what = ": nulla la trattiene, o solo una rigidezza sotto 1e-11 di quella che vi concorre";

// A backward error of the solution above this is reported. Every sound
// model measured ends at 2.3e-16 or less, even equation by equation (the
// measure by kinds of equation is never larger): the examples, generated decks and
// rafts of 10 x 10 to 200 x 200 bays (121,203 equations), stiffness
// contrasts of 1e9. Ill-conditioned ones, contrasts up to 1e16 and
// free-floating grids up to 200 x 200 bays, stay below 1.6e-14, converged or
// not (the rounding of sums of a few dozen terms is bounded near 1e-14). Solutions that do not satisfy their equations give 4.2e-7 and
// more: a shear stiffness 1e17 times below the bending one, whose diagonals
// cancel to zero or less, and loaded beams without flexural inertia (1). An
// ill-conditioned system solved stably is not seen here (a contrast of 1e15
// leaves displacements wholly off with a backward error of 1.2e-16): that
// is for the pivots to say.
inline constexpr double backward_error_max = 1e-12;

// Bytes of a skipped line looked at for a record beyond a table's count.
inline constexpr std::size_t record_text_max = 256;

// Memory kept back while a run lasts, given back when an allocation fails
// (heap.hpp): room for the failure's unwinding and its report. The largest
// piece that unwinding allocates is the JSON writer's list of the values of
// one array to free, 16 bytes each: 8 MB serve arrays of half a million.
inline constexpr std::size_t memory_reserve = std::size_t{8} << 20;

template <ElementKind K>
class Run {
public:
    static constexpr int m = K::m;
    using kind = K;

    Run(Console& console, FileSystem& files, RunOptions options = {}) : con_(console), fs_(files), opt_(std::move(options)) {}

    Model<m> model;

    // Called right after PREPROCESSING, before any analysis (further input
    // checked against the numbered model).
    std::function<void()> after_preprocessing;

    // Called right after the report is written, while the model still holds
    // every result (further outputs, tests).
    std::function<void()> after_output;

    // A warning that after_output said on the console: the run ends with
    // status 1.
    void warned_after_output() { output_warned_ = true; }

    // The outputs of the run: the report and every file that after_output
    // writes through it are put in place together at the end of the run.
    Outputs& outputs() { return outputs_; }

    // The whole run; returns the exit status.
    int run();

    // Ask for the base name, read NAME.dat into the tables, echo the title.
    void INPUTDATISTRUTTURA();

    // Allocate S, P and U of 3*NN entries each.
    void INITWORKAREA();

    // Number the variables (free 1..NA, constrained NEQ downwards), place the
    // loads in P and the prescribed values in U, measure the band, order each
    // element's nodes, compute its geometry and add its span-load equivalents.
    // Data that give no element stop the run here, before any analysis.
    void PREPROCESSING();

    // Give the free variables new equation numbers, node by node in reverse
    // Cuthill-McKee order, when that narrows the band. Only the numbers
    // change: every table stays under the user's node and element numbers,
    // and the loads move with their variables.
    void renumber();

    // Allocate ST and add A^T D A of every element into it, free equations only.
    void MATRICEELASTICA();

    // Factorise ST once; note the variables whose pivot shows that nothing
    // holds them, judged against the stiffness that meets there. The
    // refinement's first right-hand side is formed in S and reduced by the
    // factors along the way.
    void FATTORIZZAZIONE();

    // The refinement loop. False after the non-convergence stop.
    bool SOLUZIONE();

    // Generalised forces SE of every element for the displacements U, and the
    // internal forces A^T SE of the free equations in S.
    void RISPOSTAELASTICA(const Vec1<double>& U, Vec1<double>& S);

    // Write the report NAME.out.
    void OUTPUT();

    void ENDWORKAREA();

    // Equation numbers whose pivot was zero, negative or tiny, after FATTORIZZAZIONE.
    const std::vector<std::int32_t>& labile() const { return labile_; }

    // The threads of the factorisation and of the solves of the cases: one
    // for a small model.
    int threads() const { return band_useful_threads(model.NA, model.BAND, threads_allowed()); }

private:
    // Bytes of the band matrix, and the most it may take.
    std::uint64_t band_bytes() const
    {
        return static_cast<std::uint64_t>(model.BAND) * static_cast<std::uint64_t>(model.NA) * sizeof(double);
    }
    std::uint64_t memory_limit() const { return opt_.memory_limit ? opt_.memory_limit : available_memory(); }

    // The threads of the run: those the machine gives, or fewer, and no more
    // than the memory can start.
    int threads_allowed() const
    {
        const int available = band_default_threads();
        return threads_within_memory(opt_.threads > 0 ? std::min(opt_.threads, available) : available);
    }

    // The end of a failed run: no output is put in place, and the failure is
    // reported on the console. Without memory the model is released first,
    // so that the report of the failure finds some; should the console or
    // the memory fail even so, the exit status still tells.
    int failed(Failure& f)
    {
        report_input_.reset();
        outputs_.discard();
        if (f.kind() == FailureKind::out_of_memory) model = Model<m>{};
        try {
            f.add_call(std::string(K::program));
            con_.write(failure_text(f, K::failure_style));
        } catch (const Failure&) {
        } catch (const std::bad_alloc&) {
        }
        return failure_status(f, K::failure_style);
    }

    template <class F>
    static void allocate(F&& body, Site site)
    {
        try {
            body();
        } catch (const std::bad_alloc&) {
            throw Failure(code::out_of_memory, site, FailureKind::out_of_memory);
        } catch (const std::length_error&) {
            throw Failure(code::out_of_memory, site, FailureKind::out_of_memory);
        }
    }

    [[noreturn]] void data_error(std::int32_t N, const std::string& why) const
    {
        Failure f(code::invalid_input, Site::element_data, FailureKind::data);
        f.add_call("Errore nei dati: elemento " + std::to_string(N) + " (riga " + std::to_string(model.PA[N].line) + "): " + why);
        throw f;
    }

    // A warning about the data: said on the console, and the run ends with
    // status 1.
    void warn_data(const std::string& text)
    {
        con_.line("Attenzione: " + text);
        data_warned_ = true;
    }

    // Record k of a table, begun at line (0: the file had ended), carries
    // number; when they differ, the first time in the table (said false),
    // the line is named.
    void check_number(bool& said, const char* record, std::int32_t number, std::int32_t k, int line)
    {
        if (said || number == k || line == 0) return;
        said = true;
        warn_data(std::string(record) + " alla riga " + std::to_string(line) + " porta il numero " + std::to_string(number) +
                  " ma e' il " + std::to_string(k) + "-esimo (vale la posizione)");
    }

    // Skip the line after a table of count records. When it reads as one
    // more record of the table, of the kinds given and numbered count + 1, it
    // is said with its line; true then. A heading, a closing text such as
    // END, a line of zeros stay silent.
    bool check_following(Reader& r, const char* record, std::int32_t count, std::string_view kinds)
    {
        const int line = r.line();
        const std::optional<std::int32_t> number = record_number(r.read_title(record_text_max), kinds);
        if (!number || std::int64_t{*number} != std::int64_t{count} + 1) return false;
        warn_data("la riga " + std::to_string(line) + " sembra un altro " + record + " (numero " + std::to_string(*number) +
                  "), ma ne sono contati " + std::to_string(count) + ": non e' letta");
        return true;
    }

    // Nodes and section of element N must lie in the tables.
    void check_references(std::int32_t N) const
    {
        const ELEM<m>& el = model.PA[N];
        for (std::int32_t node : {el.IE, el.JE})
            if (node < 1 || node > model.nn())
                data_error(N, "nodo " + std::to_string(node) + " inesistente (nodi 1.." + std::to_string(model.nn()) + ")");
        if (el.KE < 1 || el.KE > model.nt())
            data_error(N, "tipo sezione " + std::to_string(el.KE) + " inesistente (tipi 1.." + std::to_string(model.nt()) + ")");
    }

    // No value of section type k may be negative: a zero JT is a beam hinged
    // in torsion and a zero JF one that nothing bends, but a negative value
    // has no physical meaning and can make the stiffness indefinite.
    void check_section(std::int32_t k) const
    {
        const ETYPE& t = model.PT[k];
        const std::pair<double, const char*> values[] = {
            {t.AN, "area AN negativa"},
            {t.JF, "momento d'inerzia flessionale JF negativo"},
            {t.JT, "momento d'inerzia torsionale JT negativo"},
            {t.XHI, "fattore di taglio XHI negativo"},
            {t.E, "modulo di Young E negativo"},
            {t.G, "modulo di taglio G negativo"},
        };
        for (const auto& [v, why] : values) {
            if (v < 0) {
                Failure f(code::invalid_input, Site::element_data, FailureKind::data);
                f.add_call("Errore nei dati: tipo sezione " + std::to_string(k) + " (riga " + std::to_string(t.line) +
                           "): " + why);
                throw f;
            }
        }
    }

    // Element N, with its geometry computed, must give a finite element of the kind.
    void check_element(std::int32_t N)
    {
        const ELEM<m>& el = model.PA[N];
        if (!(el.LE > 0)) data_error(N, "lunghezza nulla, nodi " + std::to_string(el.IE) + " e " + std::to_string(el.JE));
        if (!std::isfinite(el.LE) || !std::isfinite(el.CA) || !std::isfinite(el.SA))
            data_error(N, "lunghezza non finita, nodi " + std::to_string(el.IE) + " e " + std::to_string(el.JE));
        const std::string why = K::check(model, N);
        if (!why.empty()) data_error(N, why);
        K::ELEMENT(model, N);
        for (int I = 1; I <= m; ++I) {
            for (int J = 1; J <= 6; ++J)
                if (!std::isfinite(model.PC.A[I][J])) data_error(N, "matrice di compatibilita' non finita");
            for (int J = 1; J <= m; ++J)
                if (!std::isfinite(model.PC.D[I][J])) data_error(N, "matrice di rigidezza non finita");
        }
    }

    // Add the span-load equivalents of element N to the free variables of its ends.
    void add_span_loads(std::int32_t N)
    {
        Model<m>& md = model;
        const ELEM<m>& el = md.PA[N];
        const std::array<double, 6> load = K::span_loads(md, N);
        for (double v : load)
            if (!std::isfinite(v)) data_error(N, "carichi nodali equivalenti non finiti");
        const Arr1<std::int32_t, 6> WE = equation_map(md, el);
        for (int k = 1; k <= 6; ++k)
            if (WE[k] <= md.NA) md.P[WE[k]] = md.P[WE[k]] + load[static_cast<std::size_t>(k - 1)];
    }

    // The loads and prescribed values must be finite numbers.
    void check_loads() const
    {
        for (std::int32_t N = 1; N <= model.nn(); ++N) {
            for (int I = 1; I <= 3; ++I) {
                const std::int32_t w = model.PN[N].W[I];
                const double v = w <= model.NA ? model.P[w] : model.U[w];
                if (!std::isfinite(v)) {
                    Failure f(code::invalid_input, Site::element_data, FailureKind::data);
                    f.add_call("Errore nei dati: nodo " + std::to_string(N) + " (riga " + std::to_string(model.PN[N].line) +
                               "): carico non finito");
                    throw f;
                }
            }
        }
    }

    // One warning line per variable that nothing holds; true when there is none.
    bool report_labile()
    {
        if (labile_.empty()) return true;
        static const char* const names[] = {"z", "rotx", "roty"};
        std::vector<std::pair<std::int32_t, int>> owner(static_cast<std::size_t>(model.NA) + 1);
        for (std::int32_t N = 1; N <= model.nn(); ++N)
            for (int I = 1; I <= 3; ++I)
                if (model.PN[N].W[I] <= model.NA) owner[static_cast<std::size_t>(model.PN[N].W[I])] = {N, I};
        for (std::int32_t p : labile_) {
            const auto [node, var] = owner[static_cast<std::size_t>(p)];
            con_.line("Attenzione: struttura labile, nodo " + std::to_string(node) + ", variabile " + names[var - 1] +
                      labile_what);
        }
        return false;
    }

    // A warning line for the first displacement and the first element whose
    // results are not finite (a system that is near-singular or overflows);
    // true when there is none.
    bool report_non_finite()
    {
        static const char* const names[] = {"z", "rotx", "roty"};
        bool finite = true;
        for (std::int32_t N = 1; N <= model.nn() && finite; ++N) {
            for (int I = 1; I <= 3 && finite; ++I) {
                if (!std::isfinite(model.U[model.PN[N].W[I]])) {
                    con_.line("Attenzione: risultati non finiti, nodo " + std::to_string(N) + ", variabile " + names[I - 1]);
                    finite = false;
                }
            }
        }
        for (std::int32_t N = 1; N <= model.ne(); ++N) {
            const Arr1<double, m>& se = model.PA[N].SE;
            if (!std::all_of(se.begin(), se.end(), [](double v) { return std::isfinite(v); })) {
                con_.line("Attenzione: risultati non finiti, elemento " + std::to_string(N));
                return false;
            }
        }
        return finite;
    }

    // The backward error of the final displacements U, the measure that
    // iterative refinement judges a solution by: |P - K U| against
    // |P| + |K| |U|, with K U the internal forces RISPOSTAELASTICA left in S
    // and |K| |U| the same sums element by element in absolute values, the
    // size of the rounding they can carry. Equations of one kind of variable
    // (the forces of z, the couples of rotx, those of roty) share one unit
    // and are measured together: the largest residual of the kind against
    // the largest |P| + |K| |U| of the kind. Measured equation by equation,
    // a couple that nothing loads and that only rounding reaches (1e-13
    // against couples of thousands, in a long deck) would count its rounding
    // as an error of the solution.
    double backward_error()
    {
        Model<m>& md = model;
        std::vector<double> scale;
        allocate([&] { scale.assign(static_cast<std::size_t>(md.NA) + 1, 0.0); }, Site::work_area);
        const CHARELEM<m>& pc = md.PC;
        for (std::int32_t N = 1; N <= md.ne(); ++N) {
            K::ELEMENT(md, N);
            Arr1<double, m> eps;
            for (int I = 1; I <= m; ++I) {
                double C = 0;
                for (int J = 1; J <= 6; ++J) C = C + std::abs(pc.A[I][J]) * std::abs(md.U[pc.WE[J]]);
                eps[I] = C;
            }
            Arr1<double, m> se;
            for (int I = 1; I <= m; ++I) {
                double C = 0;
                for (int J = 1; J <= m; ++J) C = C + std::abs(pc.D[I][J]) * eps[J];
                se[I] = C;
            }
            for (int I = 1; I <= 6; ++I) {
                if (pc.WE[I] > md.NA) continue;
                double& s = scale[static_cast<std::size_t>(pc.WE[I])];
                for (int J = 1; J <= m; ++J) s = s + std::abs(pc.A[J][I]) * se[J];
            }
        }
        std::array<double, 3> residual{}, size{};
        for (std::int32_t n = 1; n <= md.nn(); ++n)
            for (int k = 1; k <= 3; ++k) {
                const std::int32_t I = md.PN[n].W[k];
                if (I > md.NA) continue;
                const auto kind = static_cast<std::size_t>(k - 1);
                residual[kind] = std::max(residual[kind], std::abs(md.P[I] - md.S[I]));
                size[kind] = std::max(size[kind], std::abs(md.P[I]) + scale[static_cast<std::size_t>(I)]);
            }
        double worst = 0;
        for (std::size_t kind = 0; kind < 3; ++kind)
            if (size[kind] > 0) worst = std::max(worst, residual[kind] / size[kind]);
        return worst;
    }

    // A warning line when the displacements do not satisfy the equations
    // they solve to the precision of the arithmetic; true when they do.
    bool report_accuracy()
    {
        const double berr = backward_error();
        if (!(berr > backward_error_max)) return true;
        con_.line("Attenzione: soluzione poco accurata (residuo relativo" + expo(berr, 10) + ")");
        return false;
    }

    // A warning line when the energy of a correction overflowed, so that the
    // convergence test could not judge the solution; true when none did.
    bool report_dot_not_finite()
    {
        if (dot_not_finite_ == 0) return true;
        con_.line("Attenzione: energia della correzione non finita al passo " + std::to_string(dot_not_finite_) +
                  ", convergenza non verificata");
        return false;
    }

    // A warning line when the report shows numbers that are not finite (a
    // value along an element that overflows although the element's forces do
    // not); true when it shows none.
    bool report_non_finite_text()
    {
        if (report_non_finite_ == 0) return true;
        con_.line("Attenzione: il rapporto contiene " + std::to_string(report_non_finite_) + " valori non finiti");
        return false;
    }

    Console& con_;
    FileSystem& fs_;
    Outputs outputs_{fs_};
    std::size_t report_non_finite_ = 0;
    // S holds the first refinement pass's right-hand side reduced by the
    // factors (FATTORIZZAZIONE did it along the way).
    bool first_reduced_ = false;
    std::int32_t dot_not_finite_ = 0;  // first refinement pass whose DOT was not finite
    bool data_warned_ = false;         // a warning about the data was said
    bool output_warned_ = false;       // and one about the further outputs
    RunOptions opt_;
    std::vector<std::int32_t> labile_;

    // The report's header and input echo, formed on a thread of its own
    // while the solution runs, and taken by OUTPUT; none where the thread
    // could not be started, and OUTPUT forms them itself. Last of the
    // members, so that the thread has ended before the model goes.
    struct ReportInput {
        TextBuffer text;
        std::size_t non_finite = 0;
        std::exception_ptr failed;
        std::jthread worker;
    };
    std::unique_ptr<ReportInput> report_input_;
    void prepare_report_input();

    // S := P - K U on the free equations: a refinement pass's right-hand
    // side.
    void residual()
    {
        Model<m>& md = model;
        RISPOSTAELASTICA(md.U, md.S);
        for (std::int32_t I = 1; I <= md.NA; ++I) md.S[I] = md.P[I] - md.S[I];
    }
};

template <ElementKind K>
int Run<K>::run()
{
    try {
        const MemoryReserve reserve(memory_reserve);
        con_.clear();
        con_.line(">>>>.....................................>>>>>>>>>> PROGRAMMA TRAVEX");
        con_.line(">>> Lettura Dati ........................................>>>  Input");
        INPUTDATISTRUTTURA();
        con_.line(">>> Preprocessing Dati");
        INITWORKAREA();
        PREPROCESSING();
        if (after_preprocessing) after_preprocessing();
        con_.line(">>> Assemblaggio .............................>>>  Matrice Elastica");
        MATRICEELASTICA();
        con_.line(">>> Fattorizzazione");
        FATTORIZZAZIONE();
        con_.line(">>>..........................................>>> Soluzione Elastica");
        prepare_report_input();
        if (!SOLUZIONE()) {
            report_labile();
            return status::not_converged;
        }
        // Every warning is written; any of them makes the results untrusted.
        bool trusted = report_labile() && !data_warned_;
        trusted = report_dot_not_finite() && trusted;
        RISPOSTAELASTICA(model.U, model.S);
        const bool finite = report_non_finite();
        // The accuracy of results that are not finite means nothing.
        trusted = (!finite || report_accuracy()) && trusted;
        con_.line(">>>......................................................>>> Output");
        OUTPUT();
        // Numbers of the report that are not finite are said only when the
        // results themselves were.
        trusted = finite && report_non_finite_text() && trusted;
        if (after_output) after_output();
        trusted = !output_warned_ && trusted;
        in_stage("OUTPUT", [&] { outputs_.commit(); });
        con_.line(">>>....................................................>>>>>>>> End");
        ENDWORKAREA();
        if (opt_.wait_key) con_.wait_key();
        return trusted ? status::ok : status::not_converged;
    } catch (Failure& f) {
        return failed(f);
    } catch (const std::bad_alloc&) {
        Failure f = out_of_memory();
        return failed(f);
    }
}

template <ElementKind K>
void Run<K>::INPUTDATISTRUTTURA()
{
    in_stage("INPUTDATISTRUTTURA", [&] {
        con_.write("    Nome del file dati ....... ");
        if (opt_.name) {
            con_.line(*opt_.name);
            model.FILENAME = *opt_.name;
        } else {
            model.FILENAME = con_.read_line();
        }
        std::string name = model.FILENAME + ".dat";
        std::unique_ptr<InFile> file;
        try {
            file = fs_.open_read(name);
        } catch (Failure& f) {
            // A name typed with its ".dat" (frame.dat for frame.dat)
            // opens that file when NAME.dat does not exist; the report
            // is then frame.out.
            if (f.code() == code::file_not_found && model.FILENAME.ends_with(".dat")) {
                try {
                    file = fs_.open_read(model.FILENAME);
                    name = model.FILENAME;
                    model.FILENAME.resize(model.FILENAME.size() - 4);
                } catch (const Failure&) {
                    // Not a file either: the failure to tell is NAME.dat's.
                }
            }
            if (!file) {
                f.add_call("apertura del file dati \"" + printable(name) + "\"");
                throw;
            }
        }
        Reader r(*file, name);
        r.skip_line();
        model.TITOLOSTRUTTURA = r.read_title(60);
        con_.line("    Titolo struttura : " + console_text(model.TITOLOSTRUTTURA));
        r.skip_line();
        model.NT = r.read_int();
        model.NN = r.read_int();
        model.NE = r.read_int();
        r.skip_line();
        r.skip_line();
        // Records count by position; which tables said a number that differs.
        bool numbered[3] = {false, false, false};
        for (std::int32_t k = 1; k <= model.nt(); ++k) {
            ETYPE t;
            r.begin_record("tipo sezione " + std::to_string(k));
            const std::int32_t number = r.read_int();
            t.line = r.line();
            check_number(numbered[0], "il tipo sezione", number, k, r.record_line());
            t.AN = r.read_real();
            t.JF = r.read_real();
            t.JT = r.read_real();
            t.XHI = r.read_real();
            t.E = r.read_real();
            t.G = r.read_real();
            if constexpr (K::has_kf) t.KF = r.read_real();
            r.end_record();
            r.skip_line();
            model.PT.push_back(t);
        }
        check_following(r, "tipo sezione", model.nt(), K::has_kf ? "irrrrrrr" : "irrrrrr");
        for (std::int32_t k = 1; k <= model.nn(); ++k) {
            NODE n;
            r.begin_record("nodo " + std::to_string(k));
            const std::int32_t number = r.read_int();
            n.line = r.line();
            check_number(numbered[1], "il nodo", number, k, r.record_line());
            n.X = r.read_real();
            n.Y = r.read_real();
            for (int i = 1; i <= 3; ++i) n.F[i] = r.read_real();
            for (int i = 1; i <= 3; ++i) n.W[i] = r.read_int();
            r.end_record();
            r.skip_line();
            model.PN.push_back(n);
        }
        check_following(r, "nodo", model.nn(), "irrrrriii");
        for (std::int32_t k = 1; k <= model.ne(); ++k) {
            ELEM<m> e;
            r.begin_record("elemento " + std::to_string(k));
            const std::int32_t number = r.read_int();
            e.line = r.line();
            check_number(numbered[2], "l'elemento", number, k, r.record_line());
            e.IE = r.read_int();
            e.JE = r.read_int();
            e.KE = r.read_int();
            e.PNE = r.read_real();
            e.MTE = r.read_real();
            r.end_record();
            r.skip_line();
            model.PA.push_back(e);
        }
        // The lines after the elements are not read; the first two are
        // looked at for elements beyond the count.
        if (!check_following(r, "elemento", model.ne(), "iiiirr")) check_following(r, "elemento", model.ne(), "iiiirr");
    });
}

template <ElementKind K>
void Run<K>::INITWORKAREA()
{
    in_stage("INITWORKAREA", [&] {
        const std::int64_t n = std::int64_t{3} * model.nn();
        if (n > INT32_MAX) throw Failure(code::out_of_memory, Site::work_area, FailureKind::out_of_memory);
        allocate(
            [&] {
                model.S.assign(static_cast<std::size_t>(n), 0.0);
                model.P.assign(static_cast<std::size_t>(n), 0.0);
                model.U.assign(static_cast<std::size_t>(n), 0.0);
            },
            Site::work_area);
    });
}

template <ElementKind K>
void Run<K>::PREPROCESSING()
{
    in_stage("PREPROCESSING", [&] {
        Model<m>& md = model;
        md.NEQ = 3 * md.nn();
        for (std::int32_t k = 1; k <= md.NEQ; ++k) {
            md.P[k] = 0;
            md.U[k] = 0;
        }
        md.NA = 0;
        md.NV = md.NEQ;
        for (std::int32_t N = 1; N <= md.nn(); ++N) {
            NODE& nd = md.PN[N];
            for (int I = 1; I <= 3; ++I) {
                if (nd.W[I] == 0) {
                    md.NA = md.NA + 1;
                    nd.W[I] = md.NA;
                    md.P[md.NA] = nd.F[I];
                } else {
                    nd.W[I] = md.NV;
                    md.U[md.NV] = nd.F[I];
                    md.NV = md.NV - 1;
                }
            }
        }
        md.BAND = 2;
        for (std::int32_t N = 1; N <= md.ne(); ++N) {
            ELEM<m>& el = md.PA[N];
            check_references(N);
            check_section(el.KE);
            const std::int32_t I = MIN(el.IE, el.JE);
            const std::int32_t J = MAX(el.IE, el.JE);
            for (int KI = 1; KI <= 3; ++KI) {
                const std::int32_t I1 = md.PN[I].W[KI];
                if (I1 <= md.NA) {
                    for (int KJ = 1; KJ <= 3; ++KJ) {
                        const std::int32_t J1 = md.PN[J].W[KJ];
                        if (J1 <= md.NA) md.BAND = MAX(md.BAND, J1 - I1);
                    }
                }
            }
            el.reversed = el.IE != I;
            el.IE = I;
            el.JE = J;
            el.CA = md.PN[el.JE].X - md.PN[el.IE].X;
            el.SA = md.PN[el.JE].Y - md.PN[el.IE].Y;
            el.LE = std::sqrt(el.CA * el.CA + el.SA * el.SA);
            el.CA = el.CA / el.LE;
            el.SA = el.SA / el.LE;
            check_element(N);
            add_span_loads(N);
        }
        md.BAND = MIN(md.BAND + 1, md.NA);
        check_loads();
        if (opt_.renumber || band_bytes() > memory_limit()) renumber();
    });
}

template <ElementKind K>
void Run<K>::renumber()
{
    Model<m>& md = model;
    const std::int32_t before = md.BAND;
    std::vector<std::pair<std::int32_t, std::int32_t>> edges;
    edges.reserve(static_cast<std::size_t>(md.ne()));
    for (std::int32_t N = 1; N <= md.ne(); ++N) edges.emplace_back(md.PA[N].IE, md.PA[N].JE);
    std::vector<std::int32_t> to(static_cast<std::size_t>(md.NA) + 1);  // old number -> new
    std::int32_t next = 0;
    for (std::int32_t N : reverse_cuthill_mckee(md.nn(), edges))
        for (int I = 1; I <= 3; ++I)
            if (md.PN[N].W[I] <= md.NA) to[static_cast<std::size_t>(md.PN[N].W[I])] = ++next;
    std::int32_t band = 2;
    for (std::int32_t N = 1; N <= md.ne(); ++N) {
        const ELEM<m>& el = md.PA[N];
        for (int KI = 1; KI <= 3; ++KI) {
            const std::int32_t I1 = md.PN[el.IE].W[KI];
            if (I1 > md.NA) continue;
            for (int KJ = 1; KJ <= 3; ++KJ) {
                const std::int32_t J1 = md.PN[el.JE].W[KJ];
                if (J1 <= md.NA) band = MAX(band, std::abs(to[static_cast<std::size_t>(J1)] - to[static_cast<std::size_t>(I1)]));
            }
        }
    }
    band = MIN(band + 1, md.NA);
    if (band < before) {
        for (std::int32_t N = 1; N <= md.nn(); ++N)
            for (int I = 1; I <= 3; ++I)
                if (md.PN[N].W[I] <= md.NA) md.PN[N].W[I] = to[static_cast<std::size_t>(md.PN[N].W[I])];
        Vec1<double> loads(static_cast<std::size_t>(md.NA));
        for (std::int32_t k = 1; k <= md.NA; ++k) loads[to[static_cast<std::size_t>(k)]] = md.P[k];
        for (std::int32_t k = 1; k <= md.NA; ++k) md.P[k] = loads[k];
        md.BAND = band;
    }
    con_.line("    Nodi rinumerati per la soluzione: banda " + std::to_string(before) + " -> " + std::to_string(md.BAND));
}

template <ElementKind K>
void Run<K>::MATRICEELASTICA()
{
    in_stage("MATRICEELASTICA", [&] {
        Model<m>& md = model;
        if (band_bytes() > memory_limit()) throw Failure(code::out_of_memory, Site::band_matrix, FailureKind::out_of_memory);
        allocate([&] { md.ST.allocate(md.NA, md.BAND, threads()); }, Site::band_matrix);
        const CHARELEM<m>& pc = md.PC;
        for (std::int32_t N = 1; N <= md.ne(); ++N) {
            K::ELEMENT(md, N);
            for (int J = 1; J <= 6; ++J) {
                if (pc.WE[J] > md.NA) continue;
                for (int I = 1; I <= 6; ++I) {
                    if (pc.WE[I] > pc.WE[J]) continue;
                    double& st = md.ST[pc.WE[J] - pc.WE[I] + 1][pc.WE[I]];
                    for (int KI = 1; KI <= m; ++KI)
                        for (int KJ = 1; KJ <= m; ++KJ) st = st + pc.A[KI][I] * pc.D[KI][KJ] * pc.A[KJ][J];
                }
            }
        }
    });
}

template <ElementKind K>
void Run<K>::FATTORIZZAZIONE()
{
    in_stage("BANDDEC", [&] {
        Model<m>& md = model;
        std::vector<double> meets;
        allocate([&] { meets.assign(static_cast<std::size_t>(md.NA) + 1, 0.0); }, Site::work_area);
        const CHARELEM<m>& pc = md.PC;
        for (std::int32_t N = 1; N <= md.ne(); ++N) {
            K::ELEMENT(md, N);
            for (int I = 1; I <= 6; ++I) {
                if (pc.WE[I] > md.NA) continue;
                double& s = meets[static_cast<std::size_t>(pc.WE[I])];
                for (int KI = 1; KI <= m; ++KI)
                    for (int KJ = 1; KJ <= m; ++KJ)
                        s = s + std::abs(pc.A[KI][I]) * std::abs(pc.D[KI][KJ]) * std::abs(pc.A[KJ][I]);
            }
        }
        // The first pass's right-hand side is reduced along the way: that
        // pass is left with the back substitution.
        residual();
        BANDDEC_REDUCING(md.ST, md.S, md.NA, md.BAND, band_factor_threads(md.NA, md.BAND, threads()));
        first_reduced_ = true;
        labile_.clear();
        for (std::int32_t p = 1; p <= md.NA; ++p) {
            const double d0 = meets[static_cast<std::size_t>(p)];
            if (!(md.ST[1][p] > labile_pivot_ratio * d0) || !(d0 > 0)) labile_.push_back(p);
        }
    });
}

template <ElementKind K>
bool Run<K>::SOLUZIONE()
{
    Model<m>& md = model;
    std::int32_t LOOP = 0;
    double DOT = 0;
    double DOT2 = 0;
    for (;;) {
        LOOP = LOOP + 1;
        if (LOOP == 1 && first_reduced_) {
            band_back(md.ST, md.S, DOT, md.NA, md.BAND);
        } else {
            residual();
            BANDSOL(md.ST, md.S, DOT, md.NA, md.BAND, threads());
        }
        first_reduced_ = false;
        if (LOOP == 1) DOT2 = DOT * (TOLL * TOLL);
        if (!std::isfinite(DOT) && dot_not_finite_ == 0) dot_not_finite_ = LOOP;
        con_.line("    loop" + int_field(LOOP, 3) + "     dot =" + expo(DOT, 10) + "   dot2 =" + expo(DOT2, 10));
        for (std::int32_t I = 1; I <= md.NA; ++I) md.U[I] = md.U[I] + md.S[I];
        if (LOOP > MAXLOOP) {
            con_.line("Attenzione il loop non converge!");
            return false;
        }
        if (!(DOT > DOT2)) return true;
    }
}

template <ElementKind K>
void Run<K>::RISPOSTAELASTICA(const Vec1<double>& U, Vec1<double>& S)
{
    Model<m>& md = model;
    for (std::int32_t k = 1; k <= md.NEQ; ++k) S[k] = 0;
    const CHARELEM<m>& pc = md.PC;
    for (std::int32_t N = 1; N <= md.ne(); ++N) {
        K::ELEMENT(md, N);
        Arr1<double, m> EPS;
        for (int I = 1; I <= m; ++I) {
            double C = 0;
            for (int J = 1; J <= 6; ++J) C = C + pc.A[I][J] * U[pc.WE[J]];
            EPS[I] = C;
        }
        ELEM<m>& el = md.PA[N];
        for (int I = 1; I <= m; ++I) {
            double C = 0;
            for (int J = 1; J <= m; ++J) C = C + pc.D[I][J] * EPS[J];
            el.SE[I] = C;
        }
        for (int I = 1; I <= 6; ++I) {
            if (pc.WE[I] > md.NA) continue;
            for (int J = 1; J <= m; ++J) S[pc.WE[I]] = S[pc.WE[I]] + pc.A[J][I] * el.SE[J];
        }
    }
}

// The thread reads the input tables only; the solution writes none of
// them (U, S and the elements' SE lie apart from what it reads).
template <ElementKind K>
void Run<K>::prepare_report_input()
{
    try {
        auto prepared = std::make_unique<ReportInput>();
        ReportInput* const p = prepared.get();
        p->worker = std::jthread([this, p] {
            try {
                Report out(p->text);
                write_report_input<K>(model, out);
                out.flush();
                p->non_finite = out.non_finite();
            } catch (...) {
                p->failed = std::current_exception();
            }
        });
        report_input_ = std::move(prepared);
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
}

template <ElementKind K>
void Run<K>::OUTPUT()
{
    in_stage("OUTPUT", [&] {
        std::unique_ptr<OutFile> file = outputs_.create(model.FILENAME + ".out");
        Report out(*file, threads_allowed());
        if (report_input_) {
            report_input_->worker.join();
            if (report_input_->failed) std::rethrow_exception(report_input_->failed);
            out.put(report_input_->text, report_input_->non_finite);
            report_input_.reset();
        } else {
            write_report_input<K>(model, out);
        }
        write_displacements(model, out);
        K::report_forces(model, out);
        out.line("\f");
        out.flush();
        file->commit();
        report_non_finite_ = out.non_finite();
    });
}

template <ElementKind K>
void Run<K>::ENDWORKAREA()
{
    model.S.clear();
    model.P.clear();
    model.U.clear();
    model.ST.release();
}

}  // namespace tvx
