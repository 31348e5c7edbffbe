/*
 * Turns the arguments into a CommandLine, or into an exit status when the program must end at
 * once. The options are first declared on a CLI11 parser, with their Italian help; parsing then
 * fills the bound variables, and what the parser throws becomes text on out or err and a status.
 * The caller goes on to a run only when no status comes back.
 */
#include "command_line.hpp"

#include <CLI/CLI.hpp>

#include "run.hpp"

namespace tvx {

std::optional<int> parse_command_line(int argc, const char* const* argv, std::string_view program, std::string_view version,
                                      std::string_view task, bool soil, CommandLine& cl, std::ostream& out, std::ostream& err)
{
    const std::string prog(program);
    CLI::App app{prog + ": " + std::string(task), prog};
    auto fmt = app.get_formatter();
    fmt->label("Usage", "Uso");
    fmt->label("OPTIONS", "OPZIONI");
    fmt->label("Positionals", "Argomenti");
    fmt->column_width(16);
    // Options copy these defaults when they are added, so this comes before them; NOME then
    // overrides the group with its own.
    app.option_defaults()->group("Opzioni");
    app.set_help_flag("-h,--help", "mostra questo aiuto ed esce");
    app.set_version_flag("--version", prog + " " + std::string(version), "mostra la versione ed esce");
    // Bound by reference and filled by the parse; still empty afterwards, it means that no NOME
    // was given.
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
    // A count outside 1..4096, such as 0 or 4097, fails the parse and ends as a usage error.
    app.add_option("--threads", cl.threads,
                   "usa al piu' N thread per la fattorizzazione, per la soluzione dei casi di carico e per le "
                   "tabelle dei rapporti (in mancanza: i processori a disposizione del processo, o OMP_NUM_THREADS "
                   "se sono meno)")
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
        // Help, version and extra arguments also arrive as exceptions derived from ParseError, so
        // their handlers must stand before the general one, which would report a request for help
        // as an error.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        out << app.help();
        return status::ok;
    } catch (const CLI::CallForVersion& e) {
        out << e.what() << "\n";
        return status::ok;
    } catch (const CLI::ExtrasError&) {
        std::string extras;
        // With "ponte x y", ponte is taken as NOME and the message lists "x y".
        for (const std::string& a : app.remaining()) extras += (extras.empty() ? "" : " ") + a;
        err << prog << ": argomento non previsto: " << extras << " (" << prog << " --help per l'uso)\n";
        return status::usage;
    } catch (const CLI::ParseError& e) {
        err << prog << ": " << e.what() << " (" << prog << " --help per l'uso)\n";
        return status::usage;
    }
    if (!name.empty()) cl.name = data_base_name(name);
    if (!cases.empty()) {
        // Checked only after the parse, since --cases may be written before NOME.
        if (!cl.name) {
            err << prog << ": --cases vuole anche il file dati NOME (" << prog << " --help per l'uso)\n";
            return status::usage;
        }
        cl.cases = cases;
    }
    // No status: cl is complete and the run can start, interactive if cl.name is unset.
    return std::nullopt;
}

}  // namespace tvx
