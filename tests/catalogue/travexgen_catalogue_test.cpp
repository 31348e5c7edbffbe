// The catalogue of bad generator files: each one ends the run with the exact
// failure report on the console, its exit status, and no file written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes.hpp"
#include "generate.hpp"

namespace tvx::test {
namespace {

// Three lines of TOML: the header, then girder and cross_beam. The text ends with the [sections]
// table still open, so a bare key put straight after it becomes a section of its own. That is how
// the rows for end_diaphragm and edge_girder get keys such as sections.end_diaphragm.G.
const std::string sections = R"([sections]
girder = { A = 0.55, JF = 0.12, JT = 0.02, XHI = 0.8333, E = 3.4e7, G = 1.4e7 }
cross_beam = { A = 0.25, JF = 0.002, JT = 0.004, XHI = 0.8333, E = 3.4e7, G = 1.4e7 }
)";

// A sound deck (lines 1 to 10, sections from line 9) with text put in place of
// its deck lines or after them.
std::string deck(const std::string& deck_lines, const std::string& after = "")
{
    return "title = \"prova\"\n[deck]\n" + deck_lines + sections + after;
}
// Adding or removing a line here moves the line numbers expected by the rows that append to it,
// such as 9 for deck.colour. The values matter too: five girders 2.5 apart give a width of (5 - 1)
// * 2.5 = 10, which is why a lane from 8 to 11 is rejected while the lanes of LaneNamedTwice, 0 to
// 3 and 4 to 7, fit and only the repeated name is reported.
const std::string good = "span = 20.0\ngirders = 5\nspacing = 2.5\nbays = 10\nskew = 20.0\nmesh = \"oblique\"\n";

const std::string raft_head = "[raft]\nnx = 4\nny = 3\ndx = 3.0\ndy = 3.0\nk0 = 5.0e4\n";
// It has no header of its own and belongs to [raft] only because it directly follows raft_head.
// The table stays open after it, so a columns line can be added next. BeamWithoutWidth spells out
// its own beam, the same but for the width.
const std::string beam = "beam = { A = 0.8, JF = 0.06, JT = 0.05, XHI = 0.8333, E = 3.0e7, G = 1.25e7, width = 1.0 }\n";

// The defaults suit a fault found while reading the input. Rows that fail elsewhere pass their own
// stage, code and site: SpanBeyondTheDoubles uses GENERAZIONE because 1e308 is still a finite
// double and gets past the check that stops inf.
std::string report(const std::string& line, const std::string& stage = "LETTURA", int code = 106, const char* site = "601")
{
    // Thirteen zeros and a three-digit site make a 16-digit address, so 601 gives
    // $0000000000000601; a site of another length would change the width. The text closes with an
    // empty line, and the tests compare all of it, spaces and line ends included.
    return "Runtime error " + std::to_string(code) + " at $0000000000000" + site + "\n  " + line + "\n  " + stage +
           "\n  TRAVEXGEN\n\n";
}

// The rows fill this by position, so the order of the fields must stay as it is.
struct Bad {
    // Also becomes the last part of the test's name, so it must be unique and hold only letters,
    // digits and underscores, as GoogleTest requires.
    const char* name;
    std::string toml;  // empty: no file at all
    // The same number as the code inside the report: 106 for a bad input, 2 for the missing file.
    int status;
    // The whole expected output, not a fragment to search for, so any change in a message's
    // wording must be made here as well.
    std::string console;
};
// GoogleTest finds this by argument lookup, so it must stay in the namespace of Bad. Without it a
// failing row would be shown as a dump of the struct's bytes.
void PrintTo(const Bad& c, std::ostream* os) { *os << c.name; }

class GeneratorCatalogue : public ::testing::TestWithParam<Bad> {};

TEST_P(GeneratorCatalogue, EndsWithAClearMessageAndWritesNothing)
{
    const Bad& c = GetParam();
    ScriptConsole console;
    MemFileSystem files;
    // Leaving the file out, rather than storing an empty one, is what makes MissingFile test a
    // failed opening.
    if (!c.toml.empty()) files.files["ponte.toml"] = c.toml;
    // The name is given without its extension; the input is stored as ponte.toml and the reports
    // quote it that way.
    EXPECT_EQ(gen::generate("ponte", console, files), c.status);
    EXPECT_EQ(console.output, c.console);
    // One file means the input alone and zero means the missing-file row, so any output left
    // behind raises the count and fails the test.
    EXPECT_EQ(files.files.size(), c.toml.empty() ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, GeneratorCatalogue,
    ::testing::Values(
        Bad{"UnknownKey", deck(good + "colour = 3\n"), 106,
            report("file \"ponte.toml\", riga 9, chiave deck.colour: chiave sconosciuta (ammesse: span, girders, spacing, bays, "
                   "skew, mesh, supports)")},
        Bad{"ZeroGirders", deck("span = 20.0\ngirders = 0\nspacing = 2.5\nbays = 10\n"), 106,
            report("file \"ponte.toml\", riga 4, chiave deck.girders: serve almeno una trave, non 0")},
        Bad{"NegativeSpan", deck("span = -20.0\ngirders = 5\nspacing = 2.5\nbays = 10\n"), 106,
            report("file \"ponte.toml\", riga 3, chiave deck.span: la luce deve essere positiva, non -20")},
        Bad{"SkewOf75Degrees", deck("span = 20.0\ngirders = 5\nspacing = 2.5\nbays = 10\nskew = 75\n"), 106,
            report("file \"ponte.toml\", riga 7, chiave deck.skew: obliquita' di 75 gradi oltre il limite di 60: con appoggi "
                   "piu' obliqui il graticcio non rappresenta piu' l'impalcato")},
        Bad{"MissingSection",
            "[deck]\nspan = 20.0\ngirders = 5\nspacing = 2.5\nbays = 10\n[sections]\n"
            "girder = { A = 0.55, JF = 0.12, JT = 0.02, XHI = 0.8333, E = 3.4e7, G = 1.4e7 }\n",
            106, report("file \"ponte.toml\", riga 6, chiave sections.cross_beam: chiave mancante")},
        Bad{"MissingSectionValue", deck(good, "end_diaphragm = { A = 0.40, JF = 0.02, JT = 0.01, XHI = 0.8333, E = 3.4e7 }\n"),
            106, report("file \"ponte.toml\", riga 12, chiave sections.end_diaphragm.G: chiave mancante")},
        Bad{"NoSections", "[deck]\nspan = 20.0\ngirders = 5\nspacing = 2.5\nbays = 10\n", 106,
            report("file \"ponte.toml\", riga 1, chiave sections: chiave mancante: le sezioni dell'impalcato")},
        Bad{"GirdersNotAnInteger", deck("span = 20.0\ngirders = 5.0\nspacing = 2.5\nbays = 10\n"), 106,
            report("file \"ponte.toml\", riga 4, chiave deck.girders: deve essere un numero intero")},
        Bad{"SpanNotANumber", deck("span = \"venti\"\ngirders = 5\nspacing = 2.5\nbays = 10\n"), 106,
            report("file \"ponte.toml\", riga 3, chiave deck.span: deve essere un numero")},
        Bad{"SpanNotFinite", deck("span = inf\ngirders = 5\nspacing = 2.5\nbays = 10\n"), 106,
            report("file \"ponte.toml\", riga 3, chiave deck.span: valore non finito")},
        Bad{"UnknownMesh", deck("span = 20.0\ngirders = 5\nspacing = 2.5\nbays = 10\nmesh = \"skewed\"\n"), 106,
            report("file \"ponte.toml\", riga 7, chiave deck.mesh: \"skewed\" non previsto (ammessi: \"oblique\", "
                   "\"orthogonal\")")},
        Bad{"UnknownSupports", deck(good + "supports = \"x\"\n"), 106,
            report("file \"ponte.toml\", riga 9, chiave deck.supports: \"x\" non previsto (ammessi: \"z\", \"z rotx\", \"z "
                   "rotx roty\")")},
        Bad{"NegativeJT", deck(good, "end_diaphragm = { A = 0.40, JF = 0.02, JT = -0.01, XHI = 0.8333, E = 3.4e7, G = 1e7 }\n"),
            106, report("file \"ponte.toml\", riga 12, chiave sections.end_diaphragm.JT: non puo' essere negativo: -0.01")},
        Bad{"ZeroArea", deck(good, "edge_girder = { A = 0, JF = 0.02, JT = 0.01, XHI = 0.8333, E = 3.4e7, G = 1e7 }\n"), 106,
            report("file \"ponte.toml\", riga 12, chiave sections.edge_girder.A: deve essere positivo, non 0")},
        Bad{"TomlSyntax", "[deck]\nspan = = 20\n", 106,
            report("file \"ponte.toml\", riga 2, colonna 8: TOML non valido: Error while parsing value: could not determine "
                   "value type")},
        Bad{"LaneOffTheDeck", deck(good, "[[lane]]\noffset = 8.0\nwidth = 3.0\n"), 106,
            report("file \"ponte.toml\", riga 14, chiave lane[1].width: la corsia (da 8 a 11) esce dall'impalcato, largo 10 "
                   "tra le travi di bordo")},
        Bad{"LaneNamedTwice",
            deck(good,
                 "[[lane]]\nname = \"A\"\noffset = 0\nwidth = 3.0\n[[lane]]\nname = \"A\"\noffset = "
                 "4\nwidth = 3.0\n"),
            106, report("file \"ponte.toml\", riga 17, chiave lane[2].name: corsia \"A\" gia' definita")},
        Bad{"NeitherDeckNorRaft", "title = \"niente\"\n", 106,
            report("file \"ponte.toml\", riga 1, chiave deck: chiave mancante: serve [deck] (impalcato) o [raft] (platea)")},
        Bad{"DeckAndRaft", deck(good, raft_head + beam), 106,
            report("file \"ponte.toml\", riga 12, chiave raft: un file descrive o un impalcato [deck] o una platea [raft], "
                   "non entrambi")},
        Bad{"SectionsWithARaft", raft_head + beam + sections, 106,
            report("file \"ponte.toml\", riga 8, chiave sections: vale solo per un impalcato [deck], non per una platea "
                   "[raft]")},
        Bad{"ColumnOffTheNodes", raft_head + beam + "columns = [ { x = 1.5, y = 0.0, Fz = -900.0 } ]\n", 106,
            report("file \"ponte.toml\", riga 8, chiave raft.columns[1]: il pilastro in (1.5, 0) non sta su un nodo della "
                   "griglia")},
        Bad{"ColumnOutsideTheRaft", raft_head + beam + "columns = [ { x = 15.0, y = 0.0, Fz = -900.0 } ]\n", 106,
            report("file \"ponte.toml\", riga 8, chiave raft.columns[1]: il pilastro in (15, 0) non sta su un nodo della "
                   "griglia")},
        Bad{"BeamWithoutWidth", raft_head + "beam = { A = 0.8, JF = 0.06, JT = 0.05, XHI = 0.8333, E = 3.0e7, G = 1.25e7 }\n",
            106, report("file \"ponte.toml\", riga 7, chiave raft.beam.width: chiave mancante")},
        Bad{"TooManyNodes", deck("span = 20.0\ngirders = 1000\nspacing = 2.5\nbays = 1000\n"), 106,
            report("file \"ponte.toml\", riga 2, chiave deck: la griglia avrebbe piu' di 1000000 nodi")},
        Bad{"SpanBeyondTheDoubles", deck("span = 1e308\ngirders = 5\nspacing = 2.5\nbays = 3\n"), 106,
            report("file \"ponte.toml\", riga 2, chiave deck: misure troppo grandi: la griglia avrebbe coordinate non finite",
                   "GENERAZIONE")},
        Bad{"TitleWithALineEnd", "title = \"a\\nb\"\n" + raft_head + beam, 106,
            report("file \"ponte.toml\", riga 1, chiave title: il titolo contiene un carattere di controllo")},
        Bad{"MissingFile", "", 2, report("apertura del file \"ponte.toml\"", "LETTURA", 2, "201")}),
    [](const auto& info) { return std::string(info.param.name); });

// A deck with lanes writes two files; a failed write, or a failed close,
// puts neither in place.
TEST(GeneratorWrites, NothingWhenAFileCannotBeWritten)
{
    // The first pass fails during writing and the second at the close, each with its own code and
    // site: 101 at 502, then 102 at 503.
    for (const bool at_close : {false, true}) {
        // Console and files are made anew in each pass, so the second one's output and file count
        // hold nothing from the first.
        ScriptConsole console;
        MemFileSystem files;
        // The lane runs from 0.5 to 3.5, inside the width of 10, so the input is sound and the run
        // gets as far as writing.
        files.files["ponte.toml"] = deck(good, "[[lane]]\noffset = 0.5\nwidth = 3.0\n");
        if (at_close) {
            files.fail_commit = true;
        } else {
            files.fail_after = 200;
        }
        EXPECT_EQ(gen::generate("ponte", console, files), at_close ? 102 : 101);
        EXPECT_EQ(console.output, at_close ? report("scrittura del file \"ponte.dat\"", "SCRITTURA", 102, "503")
                                           : report("scrittura del file \"ponte.dat\"", "SCRITTURA", 101, "502"));
        // Only the input remains, so neither of the two outputs may appear, even though the report
        // names just ponte.dat.
        EXPECT_EQ(files.files.size(), 1u);
    }
}

}  // namespace
}  // namespace tvx::test
