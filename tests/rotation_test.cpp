#include <gtest/gtest.h>

#include "core/helpers.h"
#include "tests/saver_rig.h"

namespace orb {
namespace {

// One full turn: bars, pies, starfield, polygons, ellipses; a key typed during the last ellipse
// pass is seen by the next bars saver's first test.
TEST(SaverRotation, AFullTurnThenTheBarsAgain) {
    const uint64_t turn = 210000 + 12000 + 49500 + 97800 + 77400;
    SaverRig rig({{turn - 100, 0x011B}});
    rig.record();
    const uint32_t start = rig.machine.randomState();
    EXPECT_EQ(runSaverRotation(rig.machine, rig.gfx, rig.view), Step::EndProgram);

    // Each course starts on a black screen with the pointer hidden; its length is its waits.
    std::vector<uint64_t> starts;
    for (size_t i : rig.rec.indices("HideMouse")) {
        starts.push_back(rig.rec.entries[i].ms);
        ASSERT_GE(i, 2u);
        EXPECT_EQ(rig.rec.entries[i - 2].line, "setfillstyle 1 0");
        EXPECT_EQ(rig.rec.entries[i - 1].line, "bar 0 0 800 600");
    }
    EXPECT_EQ(starts, (std::vector<uint64_t>{0, 210000, 222000, 271500, 369300, turn}));
    // What each course drew.
    EXPECT_EQ(rig.rec.count("pieslice"), 120u);
    EXPECT_EQ(rig.rec.count("putpixel"), 15000u);
    EXPECT_EQ(rig.rec.count("fillpoly"), 44u);
    size_t floods = 0;
    for (size_t i = 1; i < rig.rec.entries.size(); ++i)
        floods += rig.rec.entries[i].line == "bar 0 0 800 600" &&
                  rig.rec.entries[i - 1].line == "setfillstyle 1 4";
    EXPECT_EQ(floods, 1u);

    // The pies take the last pair the bars drew (100 draws); the polygons draw on from where
    // the starfield leaves the generator (45240 draws from the seed) and leave their last pair.
    ReferenceGenerator bars{start};
    int barsLast = 0;
    for (int i = 0; i < 100; ++i)
        barsLast = bars.rand();
    EXPECT_EQ(args(rig.rec.lines("pieslice")[1])[3], barsLast / 15 + 280);
    ReferenceGenerator afterStarfield{345};
    for (int i = 0; i < 45240; ++i)
        afterStarfield.rand();
    int polygonsLast = 0;
    for (int i = 0; i < 22; ++i)
        polygonsLast = afterStarfield.rand();
    EXPECT_EQ(rig.view.randomValue, polygonsLast);
    EXPECT_EQ(rig.view.randomFifteenth, polygonsLast / 15);

    // The second bars saver stops before it draws: the program ends on black, key unread.
    EXPECT_EQ(rig.rec.entries.back().line, "bioskey 1 011B");
    EXPECT_EQ(rig.rec.entries.back().ms, turn);
    EXPECT_EQ(rig.view.saverIndex, 1);
    EXPECT_TRUE(rig.keyLeft());
    EXPECT_TRUE(rig.screenIs(0));
}

TEST(SaverRotation, TheEllipsesSetTheIndexBackToZero) {
    SaverRig rig({{1000, 0x011B}});
    rig.view.saverIndex = 4;
    rig.record();
    EXPECT_EQ(runSaverRotation(rig.machine, rig.gfx, rig.view), Step::EndProgram);
    EXPECT_EQ(rig.view.saverIndex, 0);
    EXPECT_EQ(rig.rec.count("HideMouse"), 1u);
    EXPECT_EQ(rig.rec.count("fillellipse"), 2u * 3);
}

// Keys the poll reports as -1 (value 0, a break) or with the top bit set still end the rotation.
TEST(SaverRotation, AnyWaitingKeyEndsIt) {
    for (uint16_t key : {uint16_t{0x0000}, uint16_t{0x8000}, uint16_t{0xE00D}, uint16_t{0x0001}}) {
        SaverRig rig({{5000, key}});
        EXPECT_EQ(runSaverRotation(rig.machine, rig.gfx, rig.view), Step::EndProgram) << key;
        EXPECT_EQ(rig.machine.nowMs(), 6300u) << key;
        EXPECT_TRUE(rig.keyLeft());
    }
}

TEST(SaverRotation, KeyWaitingAnswersForAnyNonZeroPoll) {
    SaverRig rig;
    EXPECT_FALSE(keyWaiting(rig.machine));
    rig.machine.pushKey(0x0000);
    EXPECT_TRUE(keyWaiting(rig.machine));
    EXPECT_TRUE(rig.keyLeft());
}

} // namespace
} // namespace orb
