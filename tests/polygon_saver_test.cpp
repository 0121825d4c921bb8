#include <gtest/gtest.h>

#include "tests/saver_rig.h"

namespace orb {

using namespace bgi;

namespace {

class PolygonSaverCourse : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        rig = new SaverRig;
        rig->record();
        start = rig->machine.randomState();
        result = runPolygonSaver(rig->machine, rig->gfx, rig->view, rig->colour);
        rig->snapshot("polygon_end.png");
    }
    static void TearDownTestSuite() {
        delete rig;
        rig = nullptr;
    }
    // The counter screen's texts, page by page (a page ends at a clearing bar).
    static std::vector<std::vector<size_t>> pages() {
        std::vector<std::vector<size_t>> out;
        for (size_t i = 0; i < rig->rec.entries.size(); ++i) {
            const std::string& line = rig->rec.entries[i].line;
            if (line == "bar 0 0 800 600")
                out.emplace_back();
            else if (line.rfind("outtextxy", 0) == 0)
                out.back().push_back(i);
        }
        return out;
    }
    static std::string text(size_t entry) {
        const std::string& line = rig->rec.entries[entry].line;
        return line.substr(line.find('"'));
    }
    static SaverRig* rig;
    static uint32_t start;
    static SaverResult result;
};
SaverRig* PolygonSaverCourse::rig = nullptr;
uint32_t PolygonSaverCourse::start = 0;
SaverResult PolygonSaverCourse::result = SaverResult::Stopped;

TEST_F(PolygonSaverCourse, ElevenPassesTheCounterScreenOnlyInTheLast) {
    EXPECT_EQ(result, SaverResult::Completed);
    const std::vector<size_t> polys = rig->rec.indices("fillpoly");
    ASSERT_EQ(polys.size(), 44u);
    const std::vector<size_t> texts = rig->rec.indices("outtextxy");
    ASSERT_EQ(texts.size(), 2u * 599);
    EXPECT_GT(texts.front(), polys[39]);
    EXPECT_LT(texts.back(), polys[40]);
    EXPECT_EQ(rig->rec.count("sleep 2"), 3u);
    EXPECT_EQ(rig->rec.count("delay 100"), 599u);
    // 11 passes of 2.9 s, 599 values of 100 ms and three 2-second pauses.
    EXPECT_EQ(rig->machine.nowMs(), 97800u);
    // Two draws per pass.
    ReferenceGenerator gen{start};
    int r = 0;
    for (int i = 0; i < 22; ++i)
        r = gen.rand();
    EXPECT_EQ(rig->view.randomValue, r);
    EXPECT_EQ(rig->view.randomFifteenth, r / 15);
}

TEST_F(PolygonSaverCourse, TheFirstPassDrawsFromTheSharedPair) {
    // r = 21171, f = 1411, c = 3, s = 200.
    const std::vector<std::string> polys = rig->rec.lines("fillpoly");
    EXPECT_EQ(polys[0], "fillpoly 3 3 3528 -70 15 10600 53");
    ReferenceGenerator gen{start};
    const int r = gen.rand();
    const int f = r / 15;
    EXPECT_EQ(args(polys[1]),
              (std::vector<int>{5, 3, f / 2, 373, 19, 600 - r / 4, 12, 66, 100, 3, f / 2}));
    EXPECT_EQ(args(polys[2]), (std::vector<int>{3, 6, f / 3, 400 - f, 45, r / 5 + 9, 4 * f}));
    EXPECT_EQ(args(polys[3]),
              (std::vector<int>{5, 6, f / 3, r / 10, 45, r / 5 + 9, 4 * f, 100, 50, 6, f / 3}));
}

TEST_F(PolygonSaverCourse, CounterScreenPagesAndPositions) {
    const auto all = pages();
    ASSERT_EQ(all.size(), 4u);
    const size_t pairs[] = {161, 169, 169, 100};
    for (size_t p = 0; p < 4; ++p)
        EXPECT_EQ(all[p].size(), 2 * pairs[p]) << "page " << p + 1;
    // The first page begins at y = 40, the later ones at y = 20; the character 30 to the right.
    EXPECT_EQ(args(rig->rec.entries[all[0][0]].line), (std::vector<int>{20, 40}));
    EXPECT_EQ(args(rig->rec.entries[all[0][1]].line), (std::vector<int>{50, 40}));
    EXPECT_EQ(args(rig->rec.entries[all[1][0]].line), (std::vector<int>{20, 20}));
    // A page's last pair opens the row at y = 440 and stays for the pause.
    EXPECT_EQ(args(rig->rec.entries[all[0][320]].line), (std::vector<int>{20, 440}));
    EXPECT_EQ(rig->rec.entries[all[0][321] + 1].line, "sleep 2");
    // The last page's last row (y = 260) holds four pairs.
    EXPECT_EQ(args(rig->rec.entries[all[3][198]].line), (std::vector<int>{230, 260}));
    // Eight pairs to a row.
    EXPECT_EQ(args(rig->rec.entries[all[0][14]].line), (std::vector<int>{510, 40}));
    EXPECT_EQ(args(rig->rec.entries[all[0][16]].line), (std::vector<int>{20, 60}));
}

TEST_F(PolygonSaverCourse, CounterScreenShowsEachValueAndItsCharacter) {
    const std::vector<size_t> texts = rig->rec.indices("outtextxy");
    // 1 to 255, 1 to 255, 1 to 89.
    for (size_t i = 0; i < 599; ++i) {
        const int value = static_cast<int>(i % 255) + 1;
        ASSERT_EQ(text(texts[2 * i]), orb::quoted(std::to_string(value))) << i;
        ASSERT_EQ(text(texts[2 * i + 1]), orb::quoted(std::string(1, static_cast<char>(value))))
            << i;
    }
    EXPECT_EQ(rig->view.counterScreenValue, 89);
    EXPECT_EQ(rig->rec.entries[texts[129]].line, "outtextxy 50 200 \"A\"");
    // Number in c, character in c - 1; the screen starts the counter at 14 (the pass's 13 + 1).
    const auto& number = rig->rec.styles[texts[0]];
    const auto& glyph = rig->rec.styles[texts[1]];
    EXPECT_EQ(number.outline, 14);
    EXPECT_EQ(glyph.outline, 13);
    EXPECT_EQ(rig->rec.styles[texts[2]].outline, 2);
    EXPECT_EQ(rig->rec.styles[texts[3]].outline, 1);
    for (const std::string& line : rig->rec.lines("settextstyle"))
        EXPECT_EQ(line, "settextstyle 0 0 1");
}

// Fill pattern and colour in force at each polygon: requests for 12 and up are refused.
TEST_F(PolygonSaverCourse, RefusedFillsKeepWhatWasInForce) {
    const std::vector<size_t> polys = rig->rec.indices("fillpoly");
    auto fill = [&](size_t pass, size_t k) {
        const auto& s = rig->rec.styles[polys[pass * 4 + k]];
        return std::vector<int>{s.pattern, s.fill};
    };
    EXPECT_EQ(fill(0, 0), (std::vector<int>{4, 4}));
    // c = 11: the first triangle keeps pattern 9 in colour 9 from the pass before.
    EXPECT_EQ(fill(8, 0), (std::vector<int>{9, 9}));
    // c = 12: the first triangle 10 in 10, the second 11 in 11.
    EXPECT_EQ(fill(9, 0), (std::vector<int>{10, 10}));
    EXPECT_EQ(fill(9, 2), (std::vector<int>{11, 11}));
    // The last pass (c = 14 after the counter screen): all four refused, the solid black of the
    // last clear, outlined in 13, the colour the counter screen left.
    const char* requests[] = {"setfillstyle 15 15", "setfillstyle 13 13", "setfillstyle 14 14",
                              "setfillstyle 13 13"};
    for (size_t k = 0; k < 4; ++k) {
        const auto& s = rig->rec.styles[polys[40 + k]];
        EXPECT_EQ((std::vector<int>{s.pattern, s.fill, s.outline}),
                  (std::vector<int>{SOLID_FILL, 0, 13}));
        EXPECT_EQ(rig->rec.find(requests[k], polys[39] + 1) >= 0, true);
    }
    EXPECT_EQ(rig->colour, 14);
}

TEST(PolygonSaver, TheSecondCourseCountsOnFrom90) {
    SaverRig rig;
    ASSERT_EQ(runPolygonSaver(rig.machine, rig.gfx, rig.view, rig.colour), SaverResult::Completed);
    rig.colour = 2;
    rig.record();
    ASSERT_EQ(runPolygonSaver(rig.machine, rig.gfx, rig.view, rig.colour), SaverResult::Completed);
    const std::vector<std::string> texts = rig.rec.lines("outtextxy");
    ASSERT_EQ(texts.size(), 2u * 599);
    EXPECT_EQ(texts[0], "outtextxy 20 40 \"90\"");
    // 90 to 255, 1 to 255, 1 to 178.
    EXPECT_EQ(rig.view.counterScreenValue, 178);
}

TEST(PolygonSaver, AKeyStopsItAtTheNextTest) {
    struct Case {
        uint64_t keyAt;
        size_t polygons;
        size_t texts;
    };
    const Case cases[] = {
        {0, 0, 0},
        // During the counter screen's first value: one pair, the last pass's polygons never.
        {29050, 40, 2},
    };
    for (const Case& k : cases) {
        SaverRig rig({{k.keyAt, 0x3B00}});
        rig.record();
        EXPECT_EQ(runPolygonSaver(rig.machine, rig.gfx, rig.view, rig.colour),
                  SaverResult::Stopped);
        EXPECT_EQ(rig.rec.count("fillpoly"), k.polygons);
        EXPECT_EQ(rig.rec.count("outtextxy"), k.texts);
        EXPECT_EQ(rig.rec.entries.back().line, "bioskey 1 3B00");
        EXPECT_TRUE(rig.keyLeft());
    }
}

} // namespace
} // namespace orb
