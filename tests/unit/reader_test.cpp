// The data file reader, driven by scripts of calls over small in-memory files
// served in chunks of 1 byte (every boundary, CR LF split included) and in one
// large chunk. A script is a string of calls: i read_int, r read_real,
// s skip_line, t read_title(60), l line(), b begin_record("elemento 12"),
// e end_record(); the transcript lists what each call
// gave, and a failure as "!code site message" without the file name part.
#include "reader.hpp"

#include <gtest/gtest.h>

#include <charconv>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "failure.hpp"
#include "mem_file.hpp"

namespace tvx {
namespace {

using test::MemFile;

const std::string file_prefix = R"(file "f.dat", )";
const std::string missing_real = "manca un valore reale, il file e' finito";
const std::string not_text = "il file non e' testo (UTF-16 o byte nulli): salvarlo come testo";

std::string shortest(double v)
{
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

const char* site_name(Site site)
{
    switch (site) {
    case Site::data_integer: return "int";
    case Site::data_real: return "real";
    case Site::data_read: return "read";
    case Site::data_not_text: return "text";
    default: return "other";
    }
}

std::string run_script(Reader& r, std::string_view script)
{
    std::string out;
    const auto put = [&](const std::string& s) {
        if (!out.empty()) out += ' ';
        out += s;
    };
    try {
        for (const char call : script) {
            switch (call) {
            case 'i': put(std::to_string(r.read_int())); break;
            case 'r': put(shortest(r.read_real())); break;
            case 's': r.skip_line(); break;
            case 't': put("[" + r.read_title(60) + "]"); break;
            case 'l': put("@" + std::to_string(r.line())); break;
            case 'b': r.begin_record("elemento 12"); break;
            case 'e': r.end_record(); break;
            default: ADD_FAILURE() << "unknown call " << call;
            }
        }
    } catch (const Failure& f) {
        put("!" + std::to_string(f.code()) + " " + site_name(f.site()));
        for (const std::string& c : f.calls()) put(c.starts_with(file_prefix) ? c.substr(file_prefix.size()) : "?" + c);
    }
    return out;
}

std::string rep(std::string_view s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

struct Case {
    std::string name;
    std::string data;
    std::string script;
    std::string expected;
    std::size_t fail_at = MemFile::never;
};

// Cases are shown by name in test listings.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

std::vector<Case> cases()
{
    std::vector<Case> t = {
        // Lines, records and separators.
        {"layout", "HEAD\r\nTwo beams\r\nNT NN NE\r\n1 3 2\r\nSECTIONS\r\n1 0.3 3.0E7\r\n", "stsiiissirr",
         "[Two beams] 1 3 2 1 0.3 3e+07"},
        {"skipped_lines", "c1\n\n   \t \nc4 5 6\n7\n", "ssssil", "7 @5"},
        {"split_record", "1 2\n3 rest of line\n4\n", "iiisil", "1 2 3 4 @3"},
        {"trailing_text", "1 2.5 comment 3\n4", "irsi", "1 2.5 4"},
        {"tabs_and_control_bytes",
         "\t1\t\x01\v2\f\x1f"
         "3",
         "iii", "1 2 3"},
        {"cr_only", "a\rb\r5 6\r7", "ssilsil", "5 @3 7 @4"},
        {"cr_lf", "a\r\nb\r\n\r\n5\r\n6", "sssilsil", "5 @4 6 @5"},
        {"lf_cr_two_line_ends", "a\n\r5", "ssil", "5 @3"},
        {"line_ends_between_tokens", "1\r\n\r\n\n\r2", "iil", "1 2 @5"},
        {"skip_at_end", "x", "sssil", "0 @1"},
        {"empty_file", "", "sstil", "[] 0 @1"},

        // The title.
        {"title_75", "c\n" + rep("0123456789", 7) + "abcde\n9\n", "sti", "[" + rep("0123456789", 6) + "] 9"},
        {"title_60_then_line_end", "c\n" + rep("x", 60) + "\r\n7\n", "stil", "[" + rep("x", 60) + "] 7 @3"},
        {"title_empty", "c\n\n5\n", "sti", "[] 5"},
        {"title_blanks_kept", "c\n  a\tb  \r\n5", "sti", "[  a\tb  ] 5"},
        {"title_at_end", "c\nlast", "stt", "[last] []"},
        {"title_ctrl_z",
         "c\nab\x1a"
         "cd\n5\n",
         "stir", "[ab] 0 !106 real riga 2: " + missing_real},

        // A title of valid UTF-8 is cut after 60 characters, any other after 60 bytes.
        {"title_utf8_two_bytes", "c\n" + rep("\xC3\xA8", 75) + "\n9", "sti", "[" + rep("\xC3\xA8", 60) + "] 9"},
        {"title_utf8_four_bytes", "c\n" + rep("\xF0\x9F\x98\x80", 61) + "\n9", "sti", "[" + rep("\xF0\x9F\x98\x80", 60) + "] 9"},
        {"title_utf8_mixed_short", "c\nPonte \xC3\xA0 tre campate \xE2\x82\xAC\n9", "sti",
         "[Ponte \xC3\xA0 tre campate \xE2\x82\xAC] 9"},
        {"title_latin1", "c\n" + rep("\xE8", 75) + "\n9", "sti", "[" + rep("\xE8", 60) + "] 9"},
        {"title_invalid_past_60", "c\n" + rep("\xC3\xA8", 70) + "\xE8\n9", "sti", "[" + rep("\xC3\xA8", 30) + "] 9"},
        {"title_overlong", "c\n" + rep("\xC0\xAF", 40) + "\n9", "sti", "[" + rep("\xC0\xAF", 30) + "] 9"},
        {"title_surrogate", "c\n" + rep("\xED\xA0\x80", 30) + "\n9", "sti", "[" + rep("\xED\xA0\x80", 20) + "] 9"},
        {"title_above_10ffff", "c\n" + rep("\xF4\x90\x80\x80", 20) + "\n9", "sti", "[" + rep("\xF4\x90\x80\x80", 15) + "] 9"},
        {"title_char_cut_by_line_end", "c\n" + rep("\xC3\xA8", 40) + "\xC3\n9", "sti", "[" + rep("\xC3\xA8", 30) + "] 9"},

        // A record cut short names the record and the line where it began.
        {"record_cut_short", "12 1 2\nEND\n", "biiii",
         R"(12 1 2 !106 int riga 2: valore intero non valido "END" (elemento 12, iniziato alla riga 1))"},
        {"record_begins_at_its_first_token", "\n\n12 1\n2 x", "biiir",
         R"(12 1 2 !106 real riga 4: valore reale non valido "x" (elemento 12, iniziato alla riga 3))"},
        {"record_fails_on_its_own_line", "12 x", "bii", R"(12 !106 int riga 1: valore intero non valido "x")"},
        {"record_ended", "12\n1\nx", "bieii", R"(12 1 !106 int riga 3: valore intero non valido "x")"},
        {"record_cut_by_the_end", "12 1\n2", "birrr",
         "12 1 2 !106 real riga 2: " + missing_real + " (elemento 12, iniziato alla riga 1)"},

        // Ctrl-Z ends the file wherever it stands.
        {"ctrl_z_in_token",
         "12\x1a"
         "34 5\n",
         "iir", "12 0 !106 real riga 1: " + missing_real},
        {"ctrl_z_after_blank",
         "1 \x1a"
         "2",
         "irr", "1 0 !106 real riga 1: " + missing_real},

        // Integers.
        {"int_decimal", "0 -0 +17 007 -42", "iiiii", "0 0 17 7 -42"},
        {"int_bases", "$ff 0x1F 0XaB x10 X10 %101 -%1 &17 +&7 -$A", "iiiiiiiiii", "255 31 171 16 16 5 -1 15 7 -10"},
        {"int_limits", "2147483647 -2147483648 $7FFFFFFF -$80000000 -0x80000000 0000000000002147483647", "iiiiii",
         "2147483647 -2147483648 2147483647 -2147483648 -2147483648 2147483647"},
        {"int_after_end", "5", "iii", "5 0 0"},

        // Reals.
        {"real_forms", "1 -2.5 +.5 5. 1e3 1E+3 -1.5e-2 0.1 00012.5000 1e0002 0e999999", "rrrrrrrrrrr",
         "1 -2.5 0.5 5 1000 1000 -0.015 0.1 12.5 100 0"},
        {"real_nearest", "9007199254740993 9007199254740993.000000000000000000001 2.2250738585072011e-308", "rrr",
         "9007199254740992 9007199254740994 2.225073858507201e-308"},
        {"real_largest", "1.7976931348623157e308 -1.7976931348623158e308", "rr",
         "1.7976931348623157e+308 -1.7976931348623157e+308"},
        {"real_underflow", "1e-400 -1e-400 2.4e-324 2.5e-324 1e-320 0.001e-400 100e-330 1e-99999999999999999999", "rrrrrrrr",
         "0 -0 0 5e-324 1e-320 0 0 0"},

        // A real expected where the file has ended.
        {"real_end_right_after_token", "1.5", "rr", "1.5 !106 real riga 1: " + missing_real},
        {"real_end_past_blank", "1.5 ", "rrr", "1.5 0 !106 real riga 1: " + missing_real},
        {"real_end_past_line_end", "1\r\n", "irr", "1 0 !106 real riga 1: " + missing_real},
        {"real_end_after_skipped_line", "a\nb\n", "ssr", "!106 real riga 2: " + missing_real},
        {"real_end_after_skipped_cr_line", "a\rb\r", "ssr", "!106 real riga 2: " + missing_real},
        {"real_in_empty_file", "", "r", "!106 real riga 1: " + missing_real},

        // Messages name the line where the token starts, and the token.
        {"bad_token_line", "1\n\n  x 2", "ii", R"(1 !106 int riga 3: valore intero non valido "x")"},
        {"decimal_comma", "c\r\n1 2,5", "sir", R"(1 !106 real riga 2: valore reale non valido "2,5")"},
        {"decimal_point_in_int", "c\r1.0", "si", R"(!106 int riga 2: valore intero non valido "1.0")"},
        {"high_bytes_are_token_bytes",
         "1\xA0"
         "2 3",
         "i", R"(!106 int riga 1: valore intero non valido "1?2")"},
        {"delete_is_a_token_byte",
         "\x7f"
         "5",
         "r", R"(!106 real riga 1: valore reale non valido "?5")"},

        // Files that are not 8-bit text: a NUL byte wherever the reader meets
        // it, the byte order mark of UTF-16 at the start. Bytes past a Ctrl-Z
        // are never met; the byte order mark of UTF-8 is text.
        {"nul_in_skipped_line", std::string("a\nb\0c\n5", 7), "ssi", "!106 text riga 2: " + not_text},
        {"nul_in_token", std::string("1 2\0003", 5), "iii", "1 2 !106 text riga 1: " + not_text},
        {"nul_only", std::string(8, '\0'), "s", "!106 text riga 1: " + not_text},
        {"utf16le_bom",
         std::string("\xFF\xFE"
                     "1\0\n\0",
                     6),
         "i", "!106 text riga 1: " + not_text},
        {"utf16be_bom_then_no_nul", "\xFE\xFF\x4E\x2D", "s", "!106 text riga 1: " + not_text},
        {"nul_after_ctrl_z", std::string("5\x1a\0", 3), "is", "5"},
        {"utf16_bom_bytes_later", "a\xFF\xFE\n5", "si", "5"},
        {"utf8_bom", "\xEF\xBB\xBFhead\n5", "si", "5"},

        // A host read error carries the reader's position.
        {"read_error", "a\nb\nc\n5", "ssi", "!100 read riga 3: errore di lettura", 4},
    };

    // Single tokens that are not a value of the kind expected, on line 2.
    const std::vector<std::string> bad_ints = {
        "1e3",
        "12a",
        "$",
        "0x",
        "x",
        "%",
        "&",
        "%2",
        "&8",
        "$G",
        "-",
        "+",
        "$-1",
        "--1",
        "+-1",
        "0b1",
        "1-",
        "2147483648",
        "-2147483649",
        "$80000000",
        "-$80000001",
        "$FFFFFFFF",
        "%100000000000000000000000000000000",
        "99999999999999999999999999",
    };
    const std::vector<std::string> bad_reals = {
        ".",
        "e5",
        "1e",
        "1e+",
        "1.2.3",
        "1e5.0",
        "1.5x",
        "5%",
        "-",
        "+",
        "+-1",
        "++1",
        "--1",
        "1d5",
        "$10",
        "0x1p3",
        "nan",
        "NaN",
        "inf",
        "-inf",
        "infinity",
        "1e309",
        "-1.7976931348623159e308",
        "0.1e310",
        "1e99999999999999999999",
    };
    for (std::size_t k = 0; k < bad_ints.size(); ++k) {
        t.push_back({"bad_int_" + std::to_string(k), "c\n\t" + bad_ints[k] + " 1\n", "si",
                     "!106 int riga 2: valore intero non valido \"" + bad_ints[k] + "\""});
    }
    for (std::size_t k = 0; k < bad_reals.size(); ++k) {
        t.push_back({"bad_real_" + std::to_string(k), "c\n\t" + bad_reals[k] + " 1\n", "sr",
                     "!106 real riga 2: valore reale non valido \"" + bad_reals[k] + "\""});
    }
    return t;
}

class ReaderScript : public testing::TestWithParam<std::tuple<Case, std::size_t>> {};

TEST_P(ReaderScript, GivesTranscript)
{
    const auto& [c, chunk] = GetParam();
    MemFile file(c.data, chunk, c.fail_at);
    Reader r(file, "f.dat");
    EXPECT_EQ(run_script(r, c.script), c.expected);
    // Nothing after a Ctrl-Z is ever asked of the file.
    const std::size_t ctrl_z = c.data.find('\x1a');
    if (chunk == 1 && ctrl_z != std::string::npos) {
        EXPECT_LE(file.served(), ctrl_z + 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Reader, ReaderScript,
                         testing::Combine(testing::ValuesIn(cases()), testing::Values(std::size_t{1}, std::size_t{1} << 20)),
                         [](const auto& info) {
                             return std::get<0>(info.param).name + "_chunk" + std::to_string(std::get<1>(info.param));
                         });

// A line of 10 MB: passed over in one linear pass, a token of it read whole
// and shown cut in the message.
TEST(ReaderLongLine, TenMegabytes)
{
    const std::size_t n = 10u << 20;
    const std::string junk(n, 'x');
    const std::string zeros(n, '0');
    MemFile file("c\n" + junk + "\n" + zeros + "7 " + zeros + "1.5" + zeros + "e" + zeros + "1 " + junk);
    Reader r(file, "f.dat");
    EXPECT_EQ(run_script(r, "ssiri"), "7 15 !106 int riga 3: valore intero non valido \"" + rep("x", 40) + "...\"");
}

// A line holding a whole record of the kinds asked gives its number.
TEST(RecordNumber, OfALineHoldingAWholeRecord)
{
    const std::vector<std::tuple<std::string, std::optional<std::int32_t>>> lines = {
        {"3 1 2 1 0 0", 3},          {"\t3  1 2 1 0.5 -1e3 and a comment", 3}, {"$A 1 2 1 0 0", 10},
        {"3 1 2 1 0", std::nullopt}, {"3 1 2 1.0 0 0", std::nullopt},          {"3 1 2 1 0,5 0", std::nullopt},
        {"END", std::nullopt},       {"ELEMENTI 1 2 1 0 0", std::nullopt},     {"", std::nullopt},
    };
    for (const auto& [line, number] : lines) EXPECT_EQ(record_number(line, "iiiirr"), number) << line;
    EXPECT_EQ(record_number("2 0.3 0.02 0.04 1.2 3e7 1.2e7", "irrrrrr"), 2);
    EXPECT_EQ(record_number("2 0.3 0.02 0.04 1.2 3e7 1.2e7", "irrrrrrr"), std::nullopt);
}

}  // namespace
}  // namespace tvx
