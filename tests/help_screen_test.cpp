/*
 * Runs showHelpScreen on a simulated machine and checks what it draws, when it closes and which
 * keys it uses up. After rig.record(), graphics, delay and key calls land as text lines in
 * rig.rec, so their order and number can be compared exactly. The last test runs runInterlude
 * first on the same rig, because the clock and the waiting keys carry over from one step to the
 * next.
 */
#include <gtest/gtest.h>

#include "tests/saver_rig.h"

namespace orb {
namespace {

const char* const kUsageLines[] = {
    "Program syntax: ORB Driveletter Options  Ex.:   ORB B ",
    "Example1 to graph B drive. Use may use any drive A-Z default is C",
    "program displays in K if less than a 2 meg capacity drive",
    "Valid options  are S (scan all drives) and B (use bios graphics)",
    "Example2:  ORB C S  (scan all hard drives start with C)",
    "Example3:  ORB A B  Would display A drive but program will  ",
    "use slower bios graphics instead of direct video memory ",
    "This may correct some graphics problems. ",
    "If a mouse driver is loaded you can mouse through  ",
    "your drives with left button or exit with right button . ",
    "Floppy drives without disk are also skipped. ",
    "Program presents a graphical picture of a",
    "hard or floppy drive. Followed by five screen savers ",
    "which will execute until a key is hit",
};
// Distances below the middle line of the screen, matched by index to kUsageLines. With maxY 479
// the middle is 239, so the first line stands at y 239 and the last at 429.
const int kOffsets[] = {0, 10, 20, 30, 50, 60, 70, 80, 100, 110, 130, 170, 180, 190};

TEST(HelpScreen, FrameAndUsageLinesOnBothScreens) {
    for (Adapter adapter : {Adapter::VGA, Adapter::EGA}) {
        SaverRig rig({{3000, 0x1C0D}}, adapter);
        rig.record();
        EXPECT_EQ(showHelpScreen(rig.machine, rig.gfx, rig.view), Step::EndProgram);
        const int maxX = 639, maxY = adapter == Adapter::VGA ? 479 : 349;
        const int midY = maxY / 2;
        std::vector<std::string> expected = {
            "setfillstyle 1 1",
            "bar 10 10 629 30",
            "setfillstyle 1 4",
            "bar 10 " + std::to_string(maxY - 30) + " 629 " + std::to_string(maxY - 10),
            "setfillstyle 1 2",
            "bar 10 10 30 " + std::to_string(maxY - 10),
            "setfillstyle 1 14",
            "bar " + std::to_string(maxX - 30) + " 10 629 " + std::to_string(maxY - 10),
            "setcolor 14",
            "settextstyle 0 0 1",
        };
        for (size_t i = 0; i < 14; ++i)
            expected.push_back("outtextxy 79 " + std::to_string(midY + kOffsets[i]) + " " +
                               orb::quoted(kUsageLines[i]));
        // Only the beginning is compared, since the pause and the key calls follow the 24 drawing
        // entries. The assertion also keeps the indexing below inside the recording.
        ASSERT_GE(rig.rec.entries.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(rig.rec.entries[i].line, expected[i]) << i;
        if (adapter == Adapter::EGA) {
            // The last three lines at y = 344, 354, 364: clipped at the bottom edge.
            EXPECT_EQ(args(rig.rec.entries[23].line)[1], 364);
            rig.snapshot("help_ega.png");
        } else {
            EXPECT_EQ(args(rig.rec.entries[23].line)[1], 429);
            rig.snapshot("help_vga.png");
        }
        // The corners show the sides: green at top left, yellow at top right.
        EXPECT_EQ(rig.gfx.getpixel(15, 15), 2);
        // Each corner lies in two bars. The side bars are drawn after the top and bottom ones and
        // so cover their ends; another order would change these colours.
        EXPECT_EQ(rig.gfx.getpixel(maxX - 15, 15), 14);
        EXPECT_EQ(rig.gfx.getpixel(maxX - 15, maxY - 15), 14);
        EXPECT_EQ(rig.gfx.getpixel(15, maxY - 15), 2);
        EXPECT_EQ(rig.gfx.getpixel(320, 20), 1);
        EXPECT_EQ(rig.gfx.getpixel(320, maxY - 20), 4);
    }
}

TEST(HelpScreen, ClosesOnAFreshKeyAfterTheTwoSecondPause) {
    struct Case {
        const char* what;
        std::vector<ScriptedKey> keys;
        uint64_t endsAt;
        size_t polls; // delay 500 calls
    };
    // A key typed during the pause stays queued and is found by the first poll, without a delay.
    // For the key at 3200, polls at 2000, 2500 and 3000 find nothing and the one at 3500 sees it,
    // hence three delays.
    const Case cases[] = {
        {"during the pause: right after it", {{1000, 0x1E61}}, 2000, 0},
        {"F1 like any other", {{1000, 0x3B00}}, 2000, 0},
        {"later: at the next poll", {{3200, 0x1E61}}, 3500, 3},
        // The first is thrown away before the pause; the second closes it.
        {"waiting at entry", {{0, 0x1E61}, {4000, 0x1F73}}, 4000, 4},
    };
    for (const Case& k : cases) {
        SaverRig rig(k.keys);
        rig.record();
        EXPECT_EQ(showHelpScreen(rig.machine, rig.gfx, rig.view), Step::EndProgram) << k.what;
        EXPECT_EQ(rig.machine.nowMs(), k.endsAt) << k.what;
        EXPECT_EQ(rig.rec.count("delay 500"), k.polls) << k.what;
        EXPECT_EQ(rig.rec.count("sleep 2"), 1u);
        // The last key call must be a read, bioskey 0, and not just a peek, so the closing key
        // does not stay queued.
        EXPECT_EQ(rig.rec.lines("bioskey").back().substr(0, 9), "bioskey 0") << k.what;
        EXPECT_FALSE(rig.keyLeft()) << k.what;
    }
}

// F1 leads through the whole interlude; a key typed during it is discarded and another needed.
TEST(HelpScreen, AKeyFromTheInterludeIsDiscarded) {
    SaverRig rig({{100, 0x3B00}});
    rig.view.helpRequested = true;
    // Once the help screen discards the only key, its wait would have no end; this deadline turns
    // it into QuitRequested.
    rig.machine.setQuitAfter(60000);
    rig.record();
    ASSERT_EQ(runInterlude(rig.machine, rig.gfx, rig.view), Step::HelpScreen);
    EXPECT_EQ(rig.rec.count("fillellipse"), 339u);
    EXPECT_THROW(showHelpScreen(rig.machine, rig.gfx, rig.view), QuitRequested);
    EXPECT_EQ(rig.rec.count("bioskey 0 3B00"), 1u);
    EXPECT_GE(rig.machine.nowMs(), 60000u);
}

} // namespace
} // namespace orb
