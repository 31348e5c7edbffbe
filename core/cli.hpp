// The command line shared by both programs. Without a data file name a run
// is the interactive one: the name is asked on the console and a key is
// awaited at the end. With one, the same analysis runs without asking and
// without waiting, and --json and --svg add NAME.json and NAME.svg beside
// the report.
#pragma once

#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <CLI/CLI.hpp>

#include "cases_run.hpp"
#include "console.hpp"
#include "process.hpp"
#include "run_outputs.hpp"
#include "run.hpp"
#include "textfile.hpp"

namespace tvx {

namespace status {
// The command line could not be understood.
inline constexpr int usage = 64;
}  // namespace status

// The base name of a data file named on the command line: a trailing ".dat"
// is dropped, a path is kept.
inline std::string data_base_name(std::string arg)
{
    const std::string_view ext = ".dat";
    if (arg.size() >= ext.size() && arg.compare(arg.size() - ext.size(), ext.size(), ext) == 0)
        arg.resize(arg.size() - ext.size());
    return arg;
}

struct CommandLine {
    std::optional<std::string> name;  // base name of the data file
    bool json = false;
    bool svg = false;
    std::optional<std::string> cases;  // the load-case file
    int threads = 0;  // at most this many threads; 0: as many as the machine gives
    bool renumber = false;
};

// Read the command line into cl. When the program is to end at once (help,
// version, usage error) the exit status, after writing to out or err.
inline std::optional<int> parse_command_line(int argc, const char* const* argv, std::string_view program,
                                             std::string_view version, std::string_view task, bool soil, CommandLine& cl,
                                             std::ostream& out, std::ostream& err)
{
    const std::string prog(program);
    CLI::App app{prog + ": " + std::string(task), prog};
    auto fmt = app.get_formatter();
    fmt->label("Usage", "Uso");
    fmt->label("OPTIONS", "OPZIONI");
    fmt->label("Positionals", "Argomenti");
    fmt->column_width(16);
    app.option_defaults()->group("Opzioni");
    app.set_help_flag("-h,--help", "mostra questo aiuto ed esce");
    app.set_version_flag("--version", prog + " " + std::string(version), "mostra la versione ed esce");
    std::string name;
    app.add_option("NOME", name,
                   "il file dati NOME.dat, anche con un percorso (\".dat\" si puo' omettere); il rapporto e' NOME.out. "
                   "Senza NOME il nome e' chiesto sulla console e alla fine si attende un tasto")
        ->group("Argomenti")
        ->type_name("");
    app.add_flag("--json", cl.json,
                 std::string("scrive anche NOME.json: modello, spostamenti, sollecitazioni, reazioni vincolari, equilibrio") +
                     (soil ? ", pressione sul suolo" : ""));
    app.add_flag("--svg", cl.svg,
                 std::string("disegna in NOME.svg la pianta con il diagramma dei momenti flettenti") +
                     (soil ? " e quello della pressione sul suolo" : ""));
    std::string cases;
    app.add_option("--cases", cases,
                   "legge i casi di carico, le combinazioni e gli inviluppi dal file TOML FILE e scrive NOME.cas.out "
                   "(solo con NOME)")
        ->type_name("FILE");
    app.add_option("--threads", cl.threads,
                   "usa al piu' N thread per la fattorizzazione (in mancanza: i processori a disposizione del "
                   "processo, o OMP_NUM_THREADS se sono meno)")
        ->check(CLI::Range(1, 4096).description(""))
        ->type_name("N");
    app.add_flag("--renumber", cl.renumber,
                 "rinumera i nodi per la soluzione anche quando la banda entra in memoria (senza l'opzione solo quando "
                 "non vi entra); i risultati restano sotto i numeri dei dati");
    app.footer(
        "Stato di uscita: 0 analisi conclusa; 1 soluzione non convergente o poco accurata, struttura labile, "
        "risultati non finiti o record numerati o contati in modo dubbio; "
        "64 riga di comando errata; altrimenti il codice dell'errore di ingresso/uscita.");
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        out << app.help();
        return status::ok;
    } catch (const CLI::CallForVersion& e) {
        out << e.what() << "\n";
        return status::ok;
    } catch (const CLI::ExtrasError&) {
        std::string extras;
        for (const std::string& a : app.remaining()) extras += (extras.empty() ? "" : " ") + a;
        err << prog << ": argomento non previsto: " << extras << " (" << prog << " --help per l'uso)\n";
        return status::usage;
    } catch (const CLI::ParseError& e) {
        err << prog << ": " << e.what() << " (" << prog << " --help per l'uso)\n";
        return status::usage;
    }
    if (!name.empty()) cl.name = data_base_name(name);
    if (!cases.empty()) {
        if (!cl.name) {
            err << prog << ": --cases vuole anche il file dati NOME (" << prog << " --help per l'uso)\n";
            return status::usage;
        }
        cl.cases = cases;
    }
    return std::nullopt;
}

// The end of a program whose memory ran out outside its run (reading its
// command line): the run's own failure form.
template <ResultsKind K>
int out_of_memory_end()
{
    Failure f = out_of_memory();
    try {
        f.add_call(std::string(K::program));
        StdConsole().write(failure_text(f, K::failure_style));
    } catch (const std::bad_alloc&) {
    } catch (const Failure&) {
    }
    return failure_status(f, K::failure_style);
}

// The whole program: command line, run, further outputs; the exit status.
template <ResultsKind K>
int program_main(int argc, const char* const* argv, std::string_view program_name, std::string_view version)
try {
    std::string_view task = K::task_line;
    task.remove_prefix(task.find(": ") + 2);
    const std::vector<std::string> args = start_process(argc, argv);
    std::vector<const char*> arg_texts;
    for (const std::string& a : args) arg_texts.push_back(a.c_str());
    CommandLine cl;
    if (const std::optional<int> end =
            parse_command_line(static_cast<int>(arg_texts.size()), arg_texts.data(), program_name, version, task, Results<K>::has_soil, cl, std::cout, std::cerr))
        return *end;
    StdConsole console;
    HostFileSystem files;
    RunOptions options;
    if (cl.name) {
        options.name = *cl.name;
        options.wait_key = false;
    }
    options.threads = cl.threads;
    options.renumber = cl.renumber;
    Run<K> run(console, files, options);
    std::optional<CasesRun<K>> cases;
    if (cl.cases) cases.emplace(run, files, *cl.cases);
    if (cl.json || cl.svg || cases)
        run.after_output = [&] {
            write_run_outputs<K>(run.model, cases ? &cases->cases : nullptr, console, run.outputs(),
                                 {cl.json, cl.svg, program_name, version, run.threads()});
        };
    return run.run();
} catch (const std::bad_alloc&) {
    return out_of_memory_end<K>();
}

}  // namespace tvx
