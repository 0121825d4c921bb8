#include <gtest/gtest.h>

#include "tests/saver_rig.h"

namespace orb {

using namespace bgi;

namespace {

TEST(PieSaver, FortyPassesOfThreeHatchedSlices) {
    SaverRig rig;
    rig.record();
    const uint32_t generator = rig.machine.randomState();
    const ViewState before = rig.view;
    ASSERT_EQ(runPieSaver(rig.machine, rig.gfx, rig.view, rig.colour), SaverResult::Completed);
    rig.snapshot("pie_end.png");

    EXPECT_EQ(rig.machine.nowMs(), 12000u);
    EXPECT_EQ(rig.rec.count("bioskey 1 0000"), 40u);
    EXPECT_EQ(rig.rec.count("delay 300"), 40u);
    const std::vector<size_t> slices = rig.rec.indices("pieslice");
    ASSERT_EQ(slices.size(), 120u);
    // First and last pass both have c = 3.
    EXPECT_EQ(rig.rec.entries[slices[0]].line, "pieslice 410 60 25 100 410");
    EXPECT_EQ(rig.rec.entries[slices[117]].line, "pieslice 20 60 25 295 20");
    // The second slice: centre from r, end angle from f, the same in every pass.
    EXPECT_EQ(rig.rec.entries[slices[1]].line, "pieslice 7307 66 25 1691 100");
    EXPECT_EQ(rig.rec.entries[slices[2]].line, "pieslice 66 1611 25 360 200");

    for (size_t pass = 0; pass < 40; ++pass) {
        const int c = 2 + static_cast<int>((pass + 1) % 13);
        const int outlines[3] = {15, 14, 1};
        const int fills[3] = {c, c - 1, c + 1};
        for (size_t k = 0; k < 3; ++k) {
            const auto& style = rig.rec.styles[slices[pass * 3 + k]];
            ASSERT_EQ(style.outline, outlines[k]) << "pass " << pass;
            ASSERT_EQ(style.pattern, HATCH_FILL);
            ASSERT_EQ(style.fill, fills[k]) << "pass " << pass << " slice " << k + 1;
        }
        ASSERT_EQ(args(rig.rec.entries[slices[pass * 3 + 1]].line)[3], 1411 + 280);
    }
    // c = 14 fills the third slice white; c = 2 the second blue (passes 11 and 12).
    EXPECT_EQ(rig.rec.styles[slices[11 * 3 + 2]].fill, 15);
    EXPECT_EQ(rig.rec.styles[slices[12 * 3 + 1]].fill, 1);

    // Reads the shared pair, never draws a random number.
    EXPECT_EQ(rig.machine.randomState(), generator);
    EXPECT_EQ(rig.view.randomValue, before.randomValue);
    EXPECT_EQ(rig.view.randomFifteenth, before.randomFifteenth);
}

TEST(PieSaver, AKeyStopsItBeforeThePassDraws) {
    // Waiting at entry; pressed during the 20th pass's wait.
    for (uint64_t keyAt : {uint64_t{0}, uint64_t{19 * 300 + 100}}) {
        SaverRig rig({{keyAt, 0x3920}});
        rig.record();
        EXPECT_EQ(runPieSaver(rig.machine, rig.gfx, rig.view, rig.colour), SaverResult::Stopped);
        const size_t passes = keyAt == 0 ? 0 : 20;
        EXPECT_EQ(rig.rec.count("pieslice"), passes * 3);
        EXPECT_EQ(rig.rec.entries.back().line, "bioskey 1 3920");
        EXPECT_TRUE(rig.keyLeft());
        if (passes) rig.snapshot("pie_mid.png");
    }
}

} // namespace
} // namespace orb
