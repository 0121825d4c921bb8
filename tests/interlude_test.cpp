/*
 * Checks the interlude, which scatters 339 filled discs at random places, one per simulated
 * millisecond, then paints the screen black and returns the next step. The recorder gives the
 * calls with their time and drawing style, and a second random generator, started from the
 * machine's state, predicts each position. The last test goes on into runSaverRotation on the same
 * rig to show what becomes of a key that the interlude left waiting.
 */
#include <gtest/gtest.h>

#include "tests/saver_rig.h"

namespace orb {

using namespace bgi;

namespace {

TEST(Interlude, Draws339DiscsInTurningColoursThenBlackensTheScreen) {
    SaverRig rig;
    rig.record();
    // Must take the random state before runInterlude runs, since placing the discs moves it on;
    // taken later, the two sequences would not match.
    ReferenceGenerator gen{rig.machine.randomState()};
    EXPECT_EQ(runInterlude(rig.machine, rig.gfx, rig.view), Step::SaverRotation);

    std::vector<size_t> discs = rig.rec.indices("fillellipse");
    ASSERT_EQ(discs.size(), 339u);
    for (size_t i = 0; i < discs.size(); ++i) {
        // 2, 3, ..., 15, 1, 2, ...: never 0.
        const int expected = static_cast<int>((i + 1) % 15) + 1;
        const StyleRecorder::Style& style = rig.rec.styles[discs[i]];
        ASSERT_EQ(style.outline, expected) << "disc " << i + 1;
        ASSERT_EQ(style.pattern, SOLID_FILL);
        ASSERT_EQ(style.fill, expected);
        // The centre: x drawn before y, each below its bound.
        const int x = gen.random(639);
        const int y = gen.random(479);
        ASSERT_EQ(args(rig.rec.entries[discs[i]].line), (std::vector<int>{x, y, 25, 25}));
        // One millisecond before each disc.
        ASSERT_EQ(rig.rec.entries[discs[i]].ms, i + 1);
    }
    EXPECT_EQ(rig.rec.styles[discs[0]].fill, 2);
    EXPECT_EQ(rig.rec.styles[discs[13]].fill, 15);
    EXPECT_EQ(rig.rec.styles[discs[14]].fill, 1);
    EXPECT_EQ(rig.rec.count("delay 1"), 339u);

    const auto& e = rig.rec.entries;
    // Guards the subtractions below: on an empty list e.size() - 3 would wrap round to a huge
    // index.
    ASSERT_GE(e.size(), 3u);
    EXPECT_EQ(e[e.size() - 3].line, "setcolor 0");
    EXPECT_EQ(e[e.size() - 2].line, "setfillstyle 1 0");
    // Larger than both screen sizes, so one fixed bar, clipped at the edges, clears 640x480 and
    // 640x350 alike.
    EXPECT_EQ(e[e.size() - 1].line, "bar 0 0 800 600");
    EXPECT_EQ(e.back().ms, 339u);
    EXPECT_TRUE(rig.screenIs(0));
}

TEST(Interlude, LeadsToHelpOnlyWhenHelpWasAsked) {
    for (bool help : {false, true}) {
        SaverRig rig;
        rig.view.helpRequested = help;
        EXPECT_EQ(runInterlude(rig.machine, rig.gfx, rig.view),
                  help ? Step::HelpScreen : Step::SaverRotation);
    }
}

TEST(Interlude, AKeyNeitherShortensItNorIsRead) {
    SaverRig rig({{100, 0x1E61}});
    rig.record();
    runInterlude(rig.machine, rig.gfx, rig.view);
    EXPECT_EQ(rig.rec.count("fillellipse"), 339u);
    // Not even a peek is made, so the key stays queued for the next step.
    EXPECT_EQ(rig.rec.count("bioskey"), 0u);
    EXPECT_TRUE(rig.keyLeft());
}

TEST(Interlude, TheClearingBarBlackensBothScreenSizes) {
    for (Adapter adapter : {Adapter::VGA, Adapter::EGA}) {
        SaverRig rig({}, adapter);
        runInterlude(rig.machine, rig.gfx, rig.view);
        EXPECT_EQ(rig.machine.screen().height, adapter == Adapter::EGA ? 350 : 480);
        EXPECT_TRUE(rig.screenIs(0));
    }
}

// On the way to the rotation a key typed during the discs is seen by the bars saver's first
// test: the program ends on the black screen, the key still waiting.
TEST(Interlude, AKeyDuringItStopsTheBarsSaverBeforeItDraws) {
    SaverRig rig({{100, 0x1E61}});
    rig.record();
    ASSERT_EQ(runInterlude(rig.machine, rig.gfx, rig.view), Step::SaverRotation);
    // Marks where the saver's calls begin in the shared recording.
    const size_t interludeEnd = rig.rec.entries.size();
    EXPECT_EQ(runSaverRotation(rig.machine, rig.gfx, rig.view), Step::EndProgram);

    std::vector<std::string> after;
    for (size_t i = interludeEnd; i < rig.rec.entries.size(); ++i)
        after.push_back(rig.rec.entries[i].line);
    // bioskey 1 only peeks, which is why the key is still waiting afterwards. The saver clears the
    // screen before this first test, so stopping here leaves it black.
    EXPECT_EQ(after, (std::vector<std::string>{"setfillstyle 1 0", "bar 0 0 800 600", "HideMouse",
                                               "bioskey 1 1E61"}));
    EXPECT_EQ(rig.view.saverIndex, 1);
    EXPECT_TRUE(rig.keyLeft());
    EXPECT_TRUE(rig.screenIs(0));
}

} // namespace
} // namespace orb
