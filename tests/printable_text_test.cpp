#include <gtest/gtest.h>

#include "output/printable_text.h"

namespace orb {
namespace {

TEST(PrintableText, EscapesControlsAndBytesThatAreNotUtf8) {
    struct Case {
        std::string text, shown;
    } cases[] = {
        {"plain C:\\ORB.EXE \"x\"", "plain C:\\ORB.EXE \"x\""},
        {"a\nb\tc\rd", "a\\nb\\tc\\rd"},
        {"\x1b[2J\x1b[31mred\x07", "\\x1b[2J\\x1b[31mred\\x07"},
        {std::string("nul\0end", 7), "nul\\x00end"},
        {"del\x7f", "del\\x7f"},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
        {"csi \xc2\x9b"
         "31m",
         "csi \\xc2\\x9b31m"},    // a C1 control: a terminal's escape
        {"\xc2\xa0", "\xc2\xa0"}, // the first code point after them
        {"lone \xff\xfe", "lone \\xff\\xfe"},
        {"cut \xe2\x82", "cut \\xe2\\x82"},   // a sequence cut short
        {"over \xc0\xaf", "over \\xc0\\xaf"}, // overlong form of '/'
        {"surrogate \xed\xa0\x80", "surrogate \\xed\\xa0\\x80"},
        {"past \xf4\x90\x80\x80", "past \\xf4\\x90\\x80\\x80"}, // above U+10FFFF
        {"\xe2\x82"
         "A",
         "\\xe2\\x82A"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(printableText(c.text), c.shown) << c.shown;
}

TEST(PrintableText, QuotesAtMostEightyCharactersOfAnInput) {
    const std::string eighty(80, '7');
    const std::string euros = [] {
        std::string text;
        for (int i = 0; i < 81; ++i)
            text += "\xe2\x82\xac";
        return text;
    }();
    struct Case {
        std::string input, quoted;
    } cases[] = {
        {"", ""},
        {eighty, eighty},
        {eighty + "8", eighty + "..."},
        {std::string(3000000, '1'), std::string(80, '1') + "..."},
        // Characters are counted, not bytes, and a cut never splits one.
        {euros, euros.substr(0, 240) + "..."},
        // The cut comes before the escaping: an escape is never split, and ESC counts as one.
        {std::string(79, 'a') + "\x1b[2J", std::string(79, 'a') + "\\x1b..."},
        {std::string(79, 'a') + "\xff\xfe", std::string(79, 'a') + "\\xff..."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(quotedInput(c.input), c.quoted) << c.quoted.substr(0, 100);
    EXPECT_EQ(shortenedInput(std::string(79, 'a') + "\x1b[2J"), std::string(79, 'a') + "\x1b...");
}

} // namespace
} // namespace orb
