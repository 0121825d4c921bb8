#include <gtest/gtest.h>

#include "tests/saver_rig.h"

namespace orb {
namespace {

// The bars of each pass (the entries between one key test and the next), with their styles.
std::vector<std::vector<size_t>> barsByPass(const StyleRecorder& rec) {
    std::vector<std::vector<size_t>> passes;
    for (size_t i = 0; i < rec.entries.size(); ++i) {
        const std::string& line = rec.entries[i].line;
        if (line.rfind("bioskey 1", 0) == 0)
            passes.emplace_back();
        else if (line.rfind("bar ", 0) == 0 && !passes.empty())
            passes.back().push_back(i);
    }
    return passes;
}

class BarsSaverCourse : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        rig = new SaverRig;
        rig->record();
        start = rig->machine.randomState();
        result = runBarsSaver(rig->machine, rig->gfx, rig->view, rig->colour);
    }
    static void TearDownTestSuite() {
        rig->snapshot("bars_end.png");
        delete rig;
        rig = nullptr;
    }
    static SaverRig* rig;
    static uint32_t start;
    static SaverResult result;
};
SaverRig* BarsSaverCourse::rig = nullptr;
uint32_t BarsSaverCourse::start = 0;
SaverResult BarsSaverCourse::result = SaverResult::Stopped;

TEST_F(BarsSaverCourse, HundredPassesOf2100MsAndANewRandomPairAfterEach) {
    EXPECT_EQ(result, SaverResult::Completed);
    EXPECT_EQ(rig->rec.count("bioskey 1 0000"), 100u);
    EXPECT_EQ(rig->rec.count("delay 700"), 300u);
    EXPECT_EQ(rig->rec.entries.back().line, "delay 700");
    EXPECT_EQ(rig->machine.nowMs(), 210000u);
    // The first pass uses start-up's f (1411): bottom edge 1411 + 200/2.
    const std::vector<size_t> bars = rig->rec.indices("bar");
    EXPECT_EQ(rig->rec.entries[bars[0]].line, "bar 6 3 50 1511");
    // The second pass the first pair drawn after it.
    ReferenceGenerator gen{start};
    const int f1 = gen.rand() / 15;
    EXPECT_EQ(args(rig->rec.entries[bars[5]].line), (std::vector<int>{8, 4, 54, f1 + 102}));
    for (int i = 1; i < 99; ++i)
        gen.rand();
    const int last = gen.rand();
    EXPECT_EQ(rig->view.randomValue, last);
    EXPECT_EQ(rig->view.randomFifteenth, last / 15);
    EXPECT_EQ(rig->colour, 2 + 100 % 13);
}

TEST_F(BarsSaverCourse, FloodsTheScreenRedOnlyAtThe36thPass) {
    EXPECT_EQ(rig->rec.count("setfillstyle 1 4"), 1u);
    const long flood = rig->rec.find("bar 0 0 800 600");
    ASSERT_GE(flood, 0);
    EXPECT_EQ(rig->rec.count("bar 0 0 800 600"), 1u);
    EXPECT_EQ(rig->rec.entries[flood - 1].line, "setfillstyle 1 4");
    // The 36th key test (s = 340) comes just before it.
    const std::vector<size_t> tests = rig->rec.indices("bioskey");
    EXPECT_EQ(static_cast<size_t>(flood - 2), tests[35]);
    EXPECT_EQ(rig->rec.entries[flood].ms, 35u * 2100);
}

// Fill pattern and colour of the five rectangles of a pass: a request for pattern 12 or more is
// refused and the rectangle keeps whatever was in force.
TEST_F(BarsSaverCourse, RefusedFillsLeaveThePreviousFillInForce) {
    struct Case {
        int pass; // 0-based
        int c;
        std::vector<std::pair<int, int>> fills;
    };
    const std::vector<Case> cases = {
        {0, 3, {{3, 3}, {3, 4}, {2, 2}, {2, 2}, {2, 2}}},
        {8, 11, {{11, 11}, {11, 12}, {10, 10}, {10, 10}, {10, 10}}},
        {9, 12, {{10, 10}, {10, 10}, {11, 11}, {11, 11}, {11, 11}}},
        {10, 13, {{11, 11}, {11, 11}, {11, 11}, {11, 11}, {11, 11}}},
        {11, 14, {{11, 11}, {11, 11}, {11, 11}, {11, 11}, {11, 11}}},
        {12, 2, {{2, 2}, {2, 3}, {1, 1}, {1, 1}, {1, 1}}},
        // s = 340: rows 1 and 2 keep the red flood.
        {35, 12, {{1, 4}, {1, 4}, {11, 11}, {11, 11}, {11, 11}}},
    };
    const auto passes = barsByPass(rig->rec);
    ASSERT_EQ(passes.size(), 100u);
    for (const Case& k : cases) {
        std::vector<size_t> rows = passes[k.pass];
        if (k.pass == 35) rows.erase(rows.begin()); // the flood itself
        ASSERT_EQ(rows.size(), 5u) << "pass " << k.pass;
        EXPECT_EQ(args(rig->rec.entries[rows[0]].line)[1], k.c) << "pass " << k.pass;
        for (size_t row = 0; row < 5; ++row) {
            const auto& style = rig->rec.styles[rows[row]];
            EXPECT_EQ(std::make_pair(style.pattern, style.fill), k.fills[row])
                << "pass " << k.pass << " row " << row + 1;
        }
    }
}

TEST_F(BarsSaverCourse, NeverAsksForTheEmptyFill) {
    for (const std::string& line : rig->rec.lines("setfillstyle"))
        EXPECT_NE(args(line)[0], 0) << line;
}

TEST(BarsSaver, AKeyStopsItAtTheStartOfAPass) {
    struct Case {
        uint64_t keyAt;
        size_t bars;
        uint64_t stoppedAt;
    };
    // Waiting at entry: nothing drawn. Pressed during the first pass: that pass completes.
    for (const Case& k : {Case{0, 0, 0}, Case{1000, 5, 2100}}) {
        SaverRig rig({{k.keyAt, 0x1C0D}});
        rig.record();
        EXPECT_EQ(runBarsSaver(rig.machine, rig.gfx, rig.view, rig.colour), SaverResult::Stopped);
        EXPECT_EQ(rig.rec.count("bar"), k.bars);
        EXPECT_EQ(rig.rec.entries.back().line, "bioskey 1 1C0D");
        EXPECT_EQ(rig.rec.entries.back().ms, k.stoppedAt);
        EXPECT_TRUE(rig.keyLeft());
    }
}

TEST(BarsSaver, MidCourseSnapshotAfterTheFlood) {
    // Stopped by a key during the 40th pass.
    SaverRig rig({{39 * 2100 + 50, 0x011B}});
    EXPECT_EQ(runBarsSaver(rig.machine, rig.gfx, rig.view, rig.colour), SaverResult::Stopped);
    rig.snapshot("bars_mid.png");
    // Red from the flood is still on the screen.
    size_t red = 0;
    for (uint8_t p : rig.machine.screen().pixels)
        red += p == 4;
    EXPECT_GT(red, 0u);
}

} // namespace
} // namespace orb
