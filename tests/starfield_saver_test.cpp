#include <gtest/gtest.h>

#include "tests/saver_rig.h"

namespace orb {

using namespace bgi;

namespace {

class StarfieldSaverCourse : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        rig = new SaverRig;
        rig->record();
        result = runStarfieldSaver(rig->machine, rig->gfx, rig->view, rig->colour);
        rig->snapshot("starfield_end.png");
    }
    static void TearDownTestSuite() {
        delete rig;
        rig = nullptr;
    }
    // Entries of the holes that open each block (radii 90, 80).
    static std::vector<size_t> blockStarts() {
        std::vector<size_t> out;
        for (size_t i : rig->rec.indices("fillellipse"))
            if (rig->rec.entries[i].line.ends_with(" 90 80")) out.push_back(i);
        return out;
    }
    static SaverRig* rig;
    static SaverResult result;
};
SaverRig* StarfieldSaverCourse::rig = nullptr;
SaverResult StarfieldSaverCourse::result = SaverResult::Stopped;

TEST_F(StarfieldSaverCourse, FifteenThousandStarsThirtyBlocksFifteenPatternedTrios) {
    EXPECT_EQ(result, SaverResult::Completed);
    EXPECT_EQ(rig->rec.count("putpixel"), 15000u);
    EXPECT_EQ(rig->rec.count("delay 2"), 15000u);
    EXPECT_EQ(blockStarts().size(), 30u);
    EXPECT_EQ(rig->rec.count("fillellipse"), 30u * 3 + 15 * 3);
    EXPECT_EQ(rig->rec.count("setfillpattern"), 45u);
    // One key test per star and one per block.
    EXPECT_EQ(rig->rec.count("bioskey"), 15030u);
    // 30 s of stars, 12 s of holes, 7.5 s of patterned ellipses.
    EXPECT_EQ(rig->machine.nowMs(), 49500u);
}

TEST_F(StarfieldSaverCourse, StartsFromTheStartUpSeed) {
    ReferenceGenerator gen{345};
    const int x = gen.random(639);
    const int y = gen.random(479);
    const int colour = gen.random(17);
    const std::vector<size_t> stars = rig->rec.indices("putpixel");
    EXPECT_EQ(args(rig->rec.entries[stars[0]].line), (std::vector<int>{x, y, colour}));
}

TEST_F(StarfieldSaverCourse, EachBlockComesBeforeItsStepsStarAndOpensOnTheLastStar) {
    const std::vector<size_t> stars = rig->rec.indices("putpixel");
    const std::vector<size_t> blocks = blockStarts();
    ASSERT_EQ(blocks.size(), 30u);
    for (size_t b = 0; b < 30; ++b) {
        // Block b + 1 runs at step 500 (b + 1): after star 499 + 500 b, before the next.
        const size_t before = 498 + 500 * b;
        ASSERT_GT(blocks[b], stars[before]);
        ASSERT_LT(blocks[b], stars[before + 1]);
    }
    // The first block's first hole is centred on the 499th star.
    const std::vector<int> star = args(rig->rec.entries[stars[498]].line);
    const std::vector<int> hole = args(rig->rec.entries[blocks[0]].line);
    EXPECT_EQ(hole, (std::vector<int>{star[0], star[1], 90, 80}));
    const auto& style = rig->rec.styles[blocks[0]];
    EXPECT_EQ((std::vector<int>{style.outline, style.pattern, style.fill}),
              (std::vector<int>{0, SOLID_FILL, 0}));
}

TEST_F(StarfieldSaverCourse, PatternedEllipsesOfEverySecondBlockTakeItsColour) {
    const std::vector<size_t> patterns = rig->rec.indices("setfillpattern");
    ASSERT_EQ(patterns.size(), 45u);
    for (size_t i = 0; i < 15; ++i) {
        // Blocks 2, 4, ... 30 with c = 2, 3, ..., 14, 2, ... by block.
        const int block = 2 * static_cast<int>(i) + 2;
        const int c = 2 + (block - 1) % 13;
        for (size_t k = 0; k < 3; ++k) {
            const size_t at = patterns[i * 3 + k];
            ASSERT_EQ(rig->rec.entries[at].line,
                      "setfillpattern FA 77 BF 7F F8 77 DD FF " + std::to_string(c));
            // The ellipse follows, outlined in c, c - 1, c + 1 and filled with the pattern.
            const auto& style = rig->rec.styles[at + 1];
            ASSERT_EQ(rig->rec.entries[at + 1].line.rfind("fillellipse", 0), 0u);
            const int outlines[3] = {c, c - 1, c + 1};
            ASSERT_EQ(style.outline, outlines[k]);
            ASSERT_EQ(style.pattern, USER_FILL);
            ASSERT_EQ(style.fill, c);
        }
    }
    // The second block: outlines 3, 2, 4; the third ellipse of radius 3.
    const std::vector<int> third = args(rig->rec.entries[patterns[2] + 1].line);
    EXPECT_EQ(third[2], 3);
    EXPECT_EQ(third[3], 3);
}

TEST(StarfieldSaver, TwoRunsDrawTheSamePicture) {
    SaverRig first;
    first.record();
    runStarfieldSaver(first.machine, first.gfx, first.view, first.colour);

    // A generator left elsewhere changes nothing: the saver seeds it itself.
    SaverRig second;
    rand(second.machine);
    rand(second.machine);
    second.record();
    runStarfieldSaver(second.machine, second.gfx, second.view, second.colour);

    ASSERT_EQ(first.rec.entries.size(), second.rec.entries.size());
    for (size_t i = 0; i < first.rec.entries.size(); ++i)
        ASSERT_EQ(first.rec.entries[i].line, second.rec.entries[i].line) << i;
    EXPECT_FALSE(first.screenIs(0));
    EXPECT_TRUE(first.machine.screen().pixels == second.machine.screen().pixels);
    EXPECT_EQ(first.machine.randomState(), second.machine.randomState());
}

TEST(StarfieldSaver, AKeyStopsItAtTheNextTest) {
    struct Case {
        uint64_t keyAt;
        size_t stars;
        size_t holes;
        uint64_t stoppedAt;
    };
    const Case cases[] = {
        {0, 0, 0, 0},
        // During the first block's waits (998 ms to 1398 ms): the block finishes and the 500th
        // star is drawn before the next test sees the key.
        {1100, 500, 3, 1400},
    };
    for (const Case& k : cases) {
        SaverRig rig({{k.keyAt, 0x2C7A}});
        rig.record();
        EXPECT_EQ(runStarfieldSaver(rig.machine, rig.gfx, rig.view, rig.colour),
                  SaverResult::Stopped);
        EXPECT_EQ(rig.rec.count("putpixel"), k.stars);
        EXPECT_EQ(rig.rec.count("fillellipse"), k.holes);
        EXPECT_EQ(rig.rec.entries.back().line, "bioskey 1 2C7A");
        EXPECT_EQ(rig.rec.entries.back().ms, k.stoppedAt);
        EXPECT_TRUE(rig.keyLeft());
    }
}

} // namespace
} // namespace orb
