// Mouse presses on the Linux machine, through the whole program in fake real time: however long a
// person holds the button, one press is acted on once.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "app/program.h"
#include "app/run_program.h"
#include "tests/fake_display.h"
#include "tests/memory_recorder.h"

namespace orb {
namespace {

using namespace fake;
using namespace bgi;

struct Press {
    uint64_t atMs;
    uint64_t heldMs; // 0: press and release arrive together
    int x, y;
};

// Runs ORB on drive C for `runMs` in `world` with the presses given; the recorded run.
MemoryRecorder runWithPresses(const std::vector<Press>& presses, uint64_t runMs, FakeWorld& world) {
    for (const Press& p : presses) {
        world.pointers.push_back({p.atMs * kMs, p.x, p.y, 1});
        world.pointers.push_back({(p.atMs + p.heldMs) * kMs, p.x, p.y, 0});
    }
    auto machine = machineIn(world, {"C"});
    MemoryRecorder recorder;
    machine->setRecorder(&recorder);
    machine->setQuitAfter(runMs);
    Graphics gfx(machine->screen(), machine->tracer());
    Program program{*machine, gfx, {}, {}, {}};
    EXPECT_EQ(runProgram(program), 0);
    return recorder;
}

MemoryRecorder runWithPresses(const std::vector<Press>& presses, uint64_t runMs) {
    FakeWorld world;
    return runWithPresses(presses, runMs, world);
}

TEST(LinuxClicks, EachPressIsActedOnOnce) {
    struct Case {
        const char* name;
        std::vector<Press> presses;
        size_t selections;  // drives selected after the first
        size_t scanStarted; // " SCAN ON " drawn
        size_t scanStopped; // "SCAN OFF" drawn
    };
    const Case cases[] = {
        {"a 100 ms click", {{1000, 100, 300, 300}}, 1, 0, 0},
        {"a press held 1 s", {{1000, 1000, 300, 300}}, 1, 0, 0},
        {"an instant click", {{1000, 0, 300, 300}}, 1, 0, 0},
        {"two clicks 300 ms apart", {{1000, 120, 300, 300}, {1300, 120, 300, 300}}, 2, 0, 0},
        {"a corner press held 1 s", {{1000, 1000, 10, 10}}, 1, 1, 0},
        {"a corner click, then another", {{1000, 120, 10, 10}, {2500, 120, 10, 10}}, 2, 1, 1},
    };
    for (const Case& c : cases) {
        MemoryRecorder run = runWithPresses(c.presses, 6000);
        // A selection asks for the free space once; a redraw for changed figures does not.
        EXPECT_EQ(run.count("getdfree"), 1 + c.selections) << c.name;
        EXPECT_EQ(run.count("outtext \" SCAN ON \""), c.scanStarted) << c.name;
        EXPECT_EQ(run.count("outtext \"SCAN OFF\""), c.scanStopped) << c.name;
        // The button reads as pressed at exactly one poll per press.
        size_t pressedPolls = 0;
        for (const std::string& line : run.lines("ReadMouse"))
            if (line.substr(line.rfind(' ') + 1) == "1") ++pressedPolls;
        EXPECT_EQ(pressedPolls, c.presses.size()) << c.name;
        EXPECT_EQ(run.entries.back().line, "exit 0") << c.name;
    }
}

// Does the frame show the corner's text (green or yellow small-font letters at 10, 10)?
bool showsCornerText(const Framebuffer& frame) {
    for (int y = 10; y < 30; ++y)
        for (int x = 10; x < 100; ++x) {
            uint8_t colour = frame.pixels[static_cast<size_t>(y) * frame.width + x];
            if (colour == GREEN || colour == YELLOW) return true;
        }
    return false;
}

TEST(LinuxClicks, TheCornerTextIsShownForHalfASecond) {
    struct Case {
        const char* name;
        std::vector<std::pair<uint64_t, uint16_t>> keys;
        uint64_t shownFromMs, shownBeforeMs; // when the next frame replaces the corner text
    };
    const Case cases[] = {
        {"left alone", {}, 1500, 1600},
        {"a key during the hold ends it", {{1200 * kMs, 0x2064}}, 1200, 1201},
    };
    for (const Case& c : cases) {
        FakeWorld world;
        world.keys = c.keys;
        // The frames presented: their time and whether the corner text is on them.
        std::vector<std::pair<uint64_t, bool>> frames;
        world.onPresent = [&frames, &world](const Framebuffer& frame) {
            frames.emplace_back(world.now / kMs, showsCornerText(frame));
        };
        MemoryRecorder run = runWithPresses({{1000, 0, 10, 10}}, 3000, world);
        ASSERT_EQ(run.count("outtext \" SCAN ON \""), 1u) << c.name;
        auto text = std::find_if(frames.begin(), frames.end(), [](auto& f) { return f.second; });
        ASSERT_NE(text, frames.end()) << c.name << ": the corner text was never shown";
        // Shown at the click, or at the next frame slot when a frame went out just before it.
        EXPECT_GE(text->first, 1000u) << c.name;
        EXPECT_LE(text->first, 1017u) << c.name;
        auto next = std::find_if(text, frames.end(), [](auto& f) { return !f.second; });
        ASSERT_NE(next, frames.end()) << c.name;
        EXPECT_GE(next->first, c.shownFromMs) << c.name;
        EXPECT_LT(next->first, c.shownBeforeMs) << c.name;
    }
}

} // namespace
} // namespace orb
