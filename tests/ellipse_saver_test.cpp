/*
 * Runs the ellipse screen saver on a test rig and checks the drawing calls it records. The first
 * test derives the colours and radii of each pass from its number, and replays the random numbers
 * with a second generator to predict where each ellipse lands. The second test makes a key arrive
 * at a chosen time and checks where the saver stops.
 */
#include <set>

#include <gtest/gtest.h>

#include "tests/saver_rig.h"

namespace orb {

using namespace bgi;

namespace {

TEST(EllipseSaver, HundredTwentyNinePassesInColoursOneToFourteen) {
    SaverRig rig;
    rig.record();
    // Must be built before the saver runs: the run draws from the machine's generator, so a later
    // state would not replay its numbers.
    ReferenceGenerator gen{rig.machine.randomState()};
    ASSERT_EQ(runEllipseSaver(rig.machine, rig.gfx, rig.view, rig.colour), SaverResult::Completed);
    rig.snapshot("ellipse_end.png");

    // 129 passes of 600 ms each make 77400 ms; the drawing itself takes no machine time.
    EXPECT_EQ(rig.machine.nowMs(), 77400u);
    EXPECT_EQ(rig.rec.count("delay 600"), 129u);
    const std::vector<size_t> ellipses = rig.rec.indices("fillellipse");
    ASSERT_EQ(ellipses.size(), 3u * 129);
    std::set<int> colours;
    for (size_t pass = 0; pass < 129; ++pass) {
        // Wraps at 14: 3, 4, ..., 13, 2, 3, ...
        const int c = 2 + static_cast<int>((pass + 1) % 12);
        const int expected[3] = {c, c - 1, c + 1};
        const int radii[3][2] = {{10, 12}, {5, 6}, {10 * c, 10 * c}};
        const int bounds[3][2] = {{619, 459}, {609, 449}, {639, 479}};
        for (size_t k = 0; k < 3; ++k) {
            const size_t at = ellipses[pass * 3 + k];
            const auto& style = rig.rec.styles[at];
            ASSERT_EQ((std::vector<int>{style.outline, style.pattern, style.fill}),
                      (std::vector<int>{expected[k], SOLID_FILL, expected[k]}))
                << "pass " << pass + 1 << " ellipse " << k + 1;
            // One draw for x, then one for y, ellipse by ellipse: a draw out of order would shift
            // every later position.
            const int x = gen.random(bounds[k][0]);
            const int y = gen.random(bounds[k][1]);
            ASSERT_EQ(args(rig.rec.entries[at].line),
                      (std::vector<int>{x, y, radii[k][0], radii[k][1]}));
            colours.insert(style.fill);
        }
    }
    std::set<int> oneToFourteen;
    for (int c = 1; c <= 14; ++c)
        oneToFourteen.insert(c);
    EXPECT_EQ(colours, oneToFourteen);

    // Pass 11 has c = 13: a yellow disc of radius 130. Pass 12 is the first with c = 2: a blue
    // second ellipse and a cyan disc of radius 20.
    EXPECT_EQ(args(rig.rec.entries[ellipses[10 * 3 + 2]].line)[2], 130);
    EXPECT_EQ(rig.rec.styles[ellipses[10 * 3 + 2]].fill, 14);
    EXPECT_EQ(rig.rec.styles[ellipses[11 * 3 + 1]].fill, 1);
    EXPECT_EQ(args(rig.rec.entries[ellipses[11 * 3 + 2]].line)[2], 20);
    EXPECT_EQ(rig.rec.styles[ellipses[11 * 3 + 2]].fill, 3);
}

TEST(EllipseSaver, AKeyStopsItBeforeThePassDraws) {
    // A key at 24010 ms arrives in the wait after pass 41, which began at 24000, so 41 passes are
    // drawn.
    for (uint64_t keyAt : {uint64_t{0}, uint64_t{40 * 600 + 10}}) {
        SaverRig rig({{keyAt, 0x1F73}});
        rig.record();
        EXPECT_EQ(runEllipseSaver(rig.machine, rig.gfx, rig.view, rig.colour),
                  SaverResult::Stopped);
        EXPECT_EQ(rig.rec.count("fillellipse"), keyAt == 0 ? 0u : 41u * 3);
        // The saver only peeks at the key, so it is still queued afterwards.
        EXPECT_EQ(rig.rec.entries.back().line, "bioskey 1 1F73");
        EXPECT_TRUE(rig.keyLeft());
        if (keyAt) rig.snapshot("ellipse_mid.png");
    }
}

} // namespace
} // namespace orb
