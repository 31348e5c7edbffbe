// travexgen: the data file of a bridge deck (for travex) or of a foundation
// raft (for travexsoil) from its geometry.
#include <csignal>
#include <iostream>
#include <string>

#include <CLI/CLI.hpp>

#include "generate.hpp"

// Defines an Italian command line with one required file name, parses it and passes the name to
// generate, whose result becomes the exit status. Help and version requests end with 0 and a parse
// error ends with 64 after one line on stderr; in these cases generate is not called.
int main(int argc, char** argv)
{
    // A closed pipe or a file-size limit makes the write fail and the run
    // report it, instead of killing the process.
#ifdef SIGPIPE
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    CLI::App app{"travexgen: scrive il file dati di un impalcato o di una platea dalla sua geometria", "travexgen"};
    auto fmt = app.get_formatter();
    fmt->label("Usage", "Uso");
    fmt->label("OPTIONS", "OPZIONI");
    fmt->label("Positionals", "Argomenti");
    fmt->label("REQUIRED", "OBBLIGATORIO");
    fmt->column_width(16);
    // Options copy these defaults at the moment they are added, so the group has to be set before
    // the help and version flags.
    app.option_defaults()->group("Opzioni");
    app.set_help_flag("-h,--help", "mostra questo aiuto ed esce");
    app.set_version_flag("--version", std::string("travexgen ") + TVX_VERSION, "mostra la versione ed esce");
    std::string name;
    app.add_option("NOME", name,
                   "il file NOME.toml, anche con un percorso (\".toml\" si puo' omettere); scrive accanto NOME.dat e, "
                   "con corsie, NOME.cases.toml")
        ->group("Argomenti")
        ->type_name("")
        ->required();
    app.footer(
        "Stato di uscita: 0 file scritto; 106 dati errati; 64 riga di comando errata; altrimenti il codice "
        "dell'errore di ingresso/uscita.");
    // CLI11 signals help, version and errors alike by exceptions derived from ParseError, so the
    // ParseError handler has to stay last or it would take the specific cases.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::cout << app.help();
        return 0;
    } catch (const CLI::CallForVersion& e) {
        std::cout << e.what() << "\n";
        return 0;
    } catch (const CLI::ExtrasError&) {
        std::string extras;
        // The blank goes before each argument but the first: a and b are shown as "a b".
        for (const std::string& a : app.remaining()) extras += (extras.empty() ? "" : " ") + a;
        std::cerr << "travexgen: argomento non previsto: " << extras << " (travexgen --help per l'uso)\n";
        return 64;
    } catch (const CLI::RequiredError&) {
        std::cerr << "travexgen: manca il nome del file NOME.toml (travexgen --help per l'uso)\n";
        return 64;
    } catch (const CLI::ParseError& e) {
        std::cerr << "travexgen: " << e.what() << " (travexgen --help per l'uso)\n";
        return 64;
    }
    tvx::StdConsole console;
    tvx::HostFileSystem files;
    return tvx::gen::generate(tvx::gen::toml_base_name(name), console, files);
}
