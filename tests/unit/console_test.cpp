// The title as the console shows it: control characters, which could drive
// the terminal, become '?'; every other byte stays as read.
#include <gtest/gtest.h>

#include <string>

#include "console.hpp"

namespace tvx {
namespace {

TEST(ConsoleText, ControlCharactersBecomeQuestionMarks)
{
    const struct {
        std::string in, out;
    } cases[] = {
        {"Ponte sul Po", "Ponte sul Po"},
        {"\x1b[2J\x1b]0;title\x07", "?[2J?]0;title?"},  // clear screen, window title
        {"a\tb\r\nc\x7f", "a?b??c?"},                   // C0 controls and DEL
        {std::string("a\0b", 3), "a?b"},                 // NUL
        {"CSI \xc2\x9b" "2J", "CSI ?2J"},                // U+009B in UTF-8: one '?'
        {"\xc2\x80\xc2\x9f\xc2\xa0", "??\xc2\xa0"},      // U+0080, U+009F; U+00A0 kept
        {"raw \x9b" "2J \x85", "raw ?2J ?"},             // C1 bytes outside UTF-8
        {"citt\xc3\xa0 citt\xe0", "citt\xc3\xa0 citt\xe0"},  // UTF-8 and Latin-1 letters kept
        {"\xe2\x82\xac \xf0\x9f\x8f\x97", "\xe2\x82\xac \xf0\x9f\x8f\x97"},  // three and four bytes
        {"\xe0\x9b\x80", "\xe0??"},                      // overlong: not UTF-8, its C1 bytes shown as '?'
        {"end \xc2", "end \xc2"},                        // cut short
    };
    for (const auto& c : cases) EXPECT_EQ(console_text(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace tvx
