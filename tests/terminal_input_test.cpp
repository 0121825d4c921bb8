#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "display/terminal/input.h"

namespace orb {
namespace {

using Kind = TerminalEvent::Kind;

// The decoder lives for this call alone, so no remainder leaks from one case into the next.
// Without the flush, a string that ends in a lone Esc would yield no event for it.
std::vector<TerminalEvent> decode(const std::string& bytes, bool flush = true) {
    TerminalInputDecoder decoder;
    std::vector<TerminalEvent> out;
    decoder.feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), out);
    if (flush) decoder.flush(out);
    return out;
}

// Other kinds of event are dropped, so an empty result means no key, not that nothing was decoded.
std::vector<uint16_t> keys(const std::string& bytes) {
    std::vector<uint16_t> result;
    for (const TerminalEvent& e : decode(bytes))
        if (e.kind == Kind::Key) result.push_back(e.key);
    return result;
}

TEST(TerminalInput, KeysInTheFormsTerminalsSend) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<uint16_t> expected;
    };
    // Some strings are split in two because a hex escape takes in every hex digit after it:
    // "\x1bd" would be one escape, not Esc and d. In the modified keys the second number is 1 plus
    // 1 for Shift, 2 for Alt and 4 for Ctrl, so 1;5A is Ctrl+Up. The final R has two meanings:
    // 1;2R is Shift+F3, but 12;40R is a cursor report. In the broken-off case the new Esc discards
    // the unfinished part and starts afresh.
    const Case cases[] = {
        {"letters and digits", "cZ7", {0x2E63, 0x2C5A, 0x0837}},
        {"enter, space, tab, backspace", "\r\n \t\x7f", {0x1C0D, 0x1C0D, 0x3920, 0x0F09, 0x0E08}},
        {"ctrl+c", "\x03", {0x2E03}},
        {"lone esc", "\x1b", {0x011B}},
        {"esc esc", "\x1b\x1b", {0x011B, 0x011B}},
        {"alt+letter",
         "\x1b"
         "d",
         {0x2000}},
        {"alt+digit",
         "\x1b"
         "1",
         {0x7800}},
        {"arrows", "\x1b[A\x1b[B\x1b[C\x1b[D", {0x4800, 0x5000, 0x4D00, 0x4B00}},
        {"arrows in application mode", "\x1bOA\x1bOD", {0x4800, 0x4B00}},
        {"home end xterm", "\x1b[H\x1b[F", {0x4700, 0x4F00}},
        {"home end vt220", "\x1b[1~\x1b[4~\x1b[7~\x1b[8~", {0x4700, 0x4F00, 0x4700, 0x4F00}},
        {"ins del pgup pgdn", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {0x5200, 0x5300, 0x4900, 0x5100}},
        {"F1-F4 xterm", "\x1bOP\x1bOQ\x1bOR\x1bOS", {0x3B00, 0x3C00, 0x3D00, 0x3E00}},
        {"F1-F4 vt220", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~", {0x3B00, 0x3C00, 0x3D00, 0x3E00}},
        {"F5-F12",
         "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~",
         {0x3F00, 0x4000, 0x4100, 0x4200, 0x4300, 0x4400, 0x8500, 0x8600}},
        {"F1 linux console", "\x1b[[A\x1b[[E", {0x3B00, 0x3F00}},
        {"modified keys", "\x1b[1;5A\x1b[1;2P\x1b[5;3~\x1b[1;2R", {0x8D00, 0x5400, 0x9900, 0x5600}},
        {"bytes beyond ASCII give no key",
         "\xc3\xa9"
         "a",
         {0x1E61}},
        {"cursor report is no key",
         "\x1b[12;40R"
         "b",
         {0x3062}},
        {"a sequence broken off", "\x1b[1\x1b[A", {0x4800}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(keys(c.bytes), c.expected) << c.name;
}

TEST(TerminalInput, SequencesSplitAcrossReadsWaitForTheirRest) {
    TerminalInputDecoder decoder;
    std::vector<TerminalEvent> out;
    const std::string bytes = "\x1b[1;5A\x1b[<0;12;34M";
    // One byte per feed is the hardest split, as every position inside both sequences becomes a
    // break.
    for (char b : bytes)
        decoder.feed(reinterpret_cast<const uint8_t*>(&b), 1, out);
    // Exactly two events also proves that neither leading Esc was given out early as a key.
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].key, 0x8D00);
    EXPECT_EQ(out[1].kind, Kind::Mouse);
    EXPECT_FALSE(decoder.pending());
    // A lone Esc waits for the quiet time; the caller's flush makes it the key.
    out.clear();
    decoder.feed(reinterpret_cast<const uint8_t*>("\x1b"), 1, out);
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(decoder.pending());
    decoder.flush(out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].key, 0x011B);
}

TEST(TerminalInput, MouseReports) {
    // In the SGR form the numbers are button, x and y, with M for a press and m for a release. The
    // older form has three bytes, each raised by 32: a space is button 0, "!" is 1, and "#" is 3,
    // which means release without naming the button.
    std::vector<TerminalEvent> e = decode("\x1b[<0;101;202M\x1b[<0;101;202m\x1b[<2;5;6M"
                                          "\x1b[<64;1;1M\x1b[M !!\x1b[M#!!");
    // Six reports go in and five events come out, so the indexes after the third skip button code
    // 64.
    ASSERT_EQ(e.size(), 5u); // the wheel is left out
    EXPECT_TRUE(e[0].press);
    EXPECT_EQ(e[0].button, 0);
    EXPECT_EQ(e[0].x, 101);
    EXPECT_EQ(e[0].y, 202);
    EXPECT_FALSE(e[1].press);
    EXPECT_EQ(e[2].button, 2);
    EXPECT_EQ(e[3].button, 0); // without SGR: a press at cell (1, 1) ...
    EXPECT_EQ(e[3].x, 1);
    EXPECT_FALSE(e[4].press); // ... and the release
}

TEST(TerminalInput, AnswersToTheQueries) {
    // Seven answers arrive back to back in one feed, and each must end at its own terminator: a
    // letter for most of them, Esc and a backslash for the graphics replies.
    std::vector<TerminalEvent> e = decode("\x1b_Gi=31;OK\x1b\\\x1b[4;768;1024t\x1b[6;16;8t"
                                          "\x1b[?1016;1$y\x1b[?62;4;22c\x1b[?1;2c"
                                          "\x1b_Gi=31;ENOTSUPPORTED\x1b\\");
    ASSERT_EQ(e.size(), 7u);
    EXPECT_EQ(e[0].kind, Kind::KittyGraphics);
    EXPECT_TRUE(e[0].flag);
    EXPECT_EQ(e[1].kind, Kind::TextAreaPixels);
    // The terminal reports height before width, so 4;768;1024 has to be turned round to give x =
    // 1024. The cell size 6;16;8 follows the same rule.
    EXPECT_EQ(e[1].x, 1024);
    EXPECT_EQ(e[1].y, 768);
    EXPECT_EQ(e[2].kind, Kind::CellPixels);
    EXPECT_EQ(e[2].x, 8);
    EXPECT_EQ(e[3].kind, Kind::ModeReport);
    EXPECT_EQ(e[3].x, 1016);
    EXPECT_EQ(e[3].y, 1);
    EXPECT_EQ(e[4].kind, Kind::Attributes);
    // The flag depends on a 4 among the attributes: 62;4;22 has it, 1;2 does not.
    EXPECT_TRUE(e[4].flag);
    EXPECT_FALSE(e[5].flag); // no attribute 4: no sixel
    EXPECT_FALSE(e[6].flag);
}

// The largest sixel image: told (status 0) it is an answer; refused (status 3) or another item it
// is nothing, and never a key (F4 is CSI S without the '?').
TEST(TerminalInput, TheLargestSixelImage) {
    std::vector<TerminalEvent> e = decode("\x1b[?2;0;1000;1000S\x1b[?2;3;0;0S\x1b[?1;0;256S");
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].kind, Kind::LargestSixel);
    EXPECT_EQ(e[0].x, 1000);
    EXPECT_EQ(e[0].y, 1000);
}

// A reply that does not parse is dropped whole, with whatever follows it up to the next Esc or the
// quiet time: its bytes never become keys (";" would end the run, letters change the drive).
TEST(TerminalInput, AGarbledReplyIsDroppedWhole) {
    struct Case {
        std::string bytes;
        std::vector<uint16_t> keys;    // before the quiet time
        std::vector<Kind> others = {}; // answers and mouse reports
    } cases[] = {
        {"\x1b[4;abc;deft", {}},
        {"\x1b[4;768\r;1024t;", {}},                   // broken off by a control byte
        {"\x1b[" + std::string(100, '1') + ";9t", {}}, // longer than any of ours
        {"\x1b[?1;2$zq;\x1b[6;16;8t", {}, {Kind::CellPixels}},
        {"\x1b[4;abc\x1b[M !!", {}, {Kind::Mouse}},
        {"\x1b[4;x\x1b[Ad", {0x4800, 0x2064}}, // the Esc that ends it is read anew
        // What a key sends stays a key, known or not, and so does what follows it.
        {"\x1b[1;5Ad", {0x8D00, 0x2064}},
        {"\x1b[25~d", {0x2064}}, // F13: no BIOS key, but a key's sequence
        {"\x1b[Zd", {0x0F00, 0x2064}},
    };
    for (const Case& c : cases) {
        TerminalInputDecoder decoder;
        std::vector<TerminalEvent> out;
        decoder.feed(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), out);
        std::vector<uint16_t> typed;
        std::vector<Kind> others;
        for (const TerminalEvent& e : out)
            (e.kind == Kind::Key ? typed.push_back(e.key) : others.push_back(e.kind));
        EXPECT_EQ(typed, c.keys) << c.bytes.substr(0, 40);
        EXPECT_EQ(others, c.others) << c.bytes.substr(0, 40);
        // After the quiet time a key is a key again.
        out.clear();
        decoder.flush(out);
        EXPECT_TRUE(out.empty()) << c.bytes.substr(0, 40);
        decoder.feed(reinterpret_cast<const uint8_t*>("c"), 1, out);
        ASSERT_EQ(out.size(), 1u) << c.bytes.substr(0, 40);
        EXPECT_EQ(out[0].key, 0x2E63);
    }
}

// Arbitrary bytes in arbitrary pieces: the decoder ends every feed, keeps a bounded remainder
// and loses no key typed after the noise.
TEST(TerminalInput, AnyBytesEndAndStayBounded) {
    // The fixed seed repeats the same rounds on each run, so a round number in a failure message
    // can be found again.
    std::mt19937 random(12345);
    // These are the characters sequences are built from. Three bytes in four are drawn from here,
    // since evenly random bytes would seldom get far into a sequence; the fourth may be any value.
    const std::string alphabet = "\x1b[]O_P<;?$M0123456789~\x07\\GmAhq \x80\xff";
    for (int round = 0; round < 300; ++round) {
        TerminalInputDecoder decoder;
        std::vector<TerminalEvent> out;
        std::string noise;
        int length = static_cast<int>(random() % 3000);
        for (int i = 0; i < length; ++i)
            noise += random() % 4 ? alphabet[random() % alphabet.size()]
                                  : static_cast<char>(random() % 256);
        for (size_t at = 0; at < noise.size();) {
            size_t piece = 1 + random() % 64;
            // The last piece is cut to what is left, so the position ends exactly at the size and
            // no read passes the end.
            piece = std::min(piece, noise.size() - at);
            decoder.feed(reinterpret_cast<const uint8_t*>(noise.data() + at), piece, out);
            at += piece;
        }
        // The noise may stop inside a sequence. Without this flush the "c" below could be taken as
        // its next byte, or as Alt+C after an Esc.
        decoder.flush(out);
        EXPECT_FALSE(decoder.pending());
        out.clear();
        decoder.feed(reinterpret_cast<const uint8_t*>("c"), 1, out);
        ASSERT_EQ(out.size(), 1u) << "round " << round;
        EXPECT_EQ(out[0].key, 0x2E63);
    }
}

} // namespace
} // namespace orb
