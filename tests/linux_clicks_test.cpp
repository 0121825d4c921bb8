// Mouse presses on the Linux machine, through the whole program in fake real time: however long a
// person holds the button, one press is acted on once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/program.h"
#include "app/run_program.h"
#include "fake_display.h"
#include "memory_recorder.h"

namespace orb {
namespace {

using namespace fake;

struct Press {
    uint64_t atMs;
    uint64_t heldMs; // 0: press and release arrive together
    int x, y;
};

// Runs ORB on drive C for `runMs` with the presses given; the recorded run.
MemoryRecorder runWithPresses(const std::vector<Press>& presses, uint64_t runMs) {
    FakeWorld world;
    for (const Press& p : presses) {
        world.pointers.push_back({p.atMs * kMs, p.x, p.y, 1});
        world.pointers.push_back({(p.atMs + p.heldMs) * kMs, p.x, p.y, 0});
    }
    auto machine = machineIn(world, {"C"});
    MemoryRecorder recorder;
    machine->setRecorder(&recorder);
    machine->setQuitAfter(runMs);
    Graphics gfx(*machine);
    Program program{*machine, gfx, {}, {}, {}};
    EXPECT_EQ(runProgram(program), 0);
    return recorder;
}

TEST(LinuxClicks, EachPressIsActedOnOnce) {
    struct Case {
        const char* name;
        std::vector<Press> presses;
        size_t selections;  // dashboards drawn after the first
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
        MemoryRecorder run = runWithPresses(c.presses, 4000);
        EXPECT_EQ(run.count("initgraph"), 1 + c.selections) << c.name;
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

} // namespace
} // namespace orb
