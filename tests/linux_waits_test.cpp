// The Linux machine's logical clock, in fake real time: the display does all the waiting, and its
// clock moves only when the machine blocks on it.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "machine/linux/machine.h"

namespace orb {
namespace {

constexpr uint64_t kMs = 1'000'000;
constexpr uint64_t kSlack = 100 * kMs;

// Real time and what the display saw, shared with the test.
struct FakeWorld {
    uint64_t now = 0;                                // ns since the machine started
    std::vector<std::pair<uint64_t, uint16_t>> keys; // arrival time, BIOS key; in order
    std::vector<uint64_t> presentedAt;
    int blocks = 0;
    bool endServer = false;
};

// Waiting moves real time on to the time-out or to the next key, whichever comes first.
class FakeDisplay : public Display {
  public:
    explicit FakeDisplay(FakeWorld& world) : world_(world) {}
    void present(const Framebuffer&, bool, int, int) override {
        world_.presentedAt.push_back(world_.now);
    }
    void pump(DisplayInput& input) override {
        if (world_.endServer) input.ended("the display went away", 1);
        while (!world_.keys.empty() && world_.keys.front().first <= world_.now) {
            input.key(world_.keys.front().second);
            world_.keys.erase(world_.keys.begin());
        }
    }
    void waitForInput(DisplayInput& input, int timeoutMs) override {
        ++world_.blocks;
        uint64_t until = world_.now + uint64_t(timeoutMs) * kMs;
        if (!world_.keys.empty())
            until = std::min(until, std::max(world_.now, world_.keys[0].first));
        world_.now = until;
        pump(input);
    }
    bool isWindow() const override { return true; }

  private:
    FakeWorld& world_;
};

std::unique_ptr<LinuxMachine> machineIn(FakeWorld& world) {
    return std::make_unique<LinuxMachine>("orb", std::vector<std::string>{},
                                          std::make_unique<FakeDisplay>(world),
                                          [&world] { return world.now; });
}

TEST(LinuxWaits, AnIdleCycleTakesExactlyItsNominalTimeInAFewBlocks) {
    FakeWorld world;
    auto machine = machineIn(world);
    world.now = 3 * kMs; // start-up work
    uint64_t start = machine->nowMs();
    for (int poll = 1; poll < 5600; ++poll) {
        ASSERT_EQ(machine->bioskey(1), 0);
        machine->delay(1);
        // Ahead of real time by at most the slack, never behind the waits.
        ASSERT_LE(machine->nowMs() * kMs, world.now + kSlack);
        ASSERT_EQ(machine->nowMs() - start, uint64_t(poll));
    }
    EXPECT_EQ(machine->nowMs() - start, 5599u);
    // One block per slack's worth of waits, not one per wait.
    EXPECT_LE(world.blocks, 5599 / 100 + 2);
    EXPECT_GE(world.blocks, 5599 / 100 - 1);
}

TEST(LinuxWaits, TheClockNeverRunsBehindTheNominalWaits) {
    struct Case {
        const char* name;
        uint64_t workNs; // real time spent between two waits
        uint64_t waitMs;
        bool exact; // the work fits in the waits: the clock is exactly the waits added up
    };
    const Case cases[] = {
        {"no work", 0, 1, true},
        {"work under the wait", 700'000, 1, true},
        {"work as long as the wait", 2 * kMs, 2, true},
        {"work over the wait", 3 * kMs, 1, false},
        {"long waits", 5 * kMs, 50, true},
    };
    for (const Case& c : cases) {
        FakeWorld world;
        auto machine = machineIn(world);
        uint64_t start = machine->nowMs(), waited = 0;
        for (int i = 0; i < 500; ++i) {
            world.now += c.workNs;
            machine->delay(static_cast<unsigned>(c.waitMs));
            waited += c.waitMs;
            ASSERT_GE(machine->nowMs() - start, waited) << c.name << " after " << i;
            if (c.exact) {
                ASSERT_EQ(machine->nowMs() - start, waited) << c.name << " after " << i;
            }
            // Behind real time by at most the slack: the calendar stays close.
            ASSERT_GE(machine->nowMs() * kMs + kSlack, world.now) << c.name;
        }
    }
}

TEST(LinuxWaits, AKeyInALongIdleStretchIsSeenAtTheNextPoll) {
    FakeWorld world;
    world.keys = {{2000 * kMs + 500'000, 0x2E63}};
    auto machine = machineIn(world);
    machine->screen().openGraphics(640, 480);
    int seenAt = 0;
    uint64_t seenMs = 0;
    for (int poll = 1; poll < 5600 && seenAt == 0; ++poll) {
        if (machine->bioskey(1) != 0) {
            seenAt = poll;
            seenMs = machine->nowMs();
            break;
        }
        machine->delay(1);
    }
    ASSERT_NE(seenAt, 0);
    // The block woke when the key came; the clock was pulled back to that moment.
    EXPECT_EQ(world.now, 2000 * kMs + 500'000);
    EXPECT_EQ(seenMs, 2000u);
    EXPECT_EQ(machine->bioskey(0), 0x2E63);
    // The reaction, drawn now, is shown at the next wait without waiting for its turn.
    ++machine->screen().generation;
    size_t shown = world.presentedAt.size();
    machine->delay(1);
    ASSERT_EQ(world.presentedAt.size(), shown + 1);
    EXPECT_EQ(world.presentedAt.back(), world.now);
    EXPECT_EQ(world.now, 2000 * kMs + 500'000);
}

TEST(LinuxWaits, FramesAreShownWhenRealTimeReachesTheirTime) {
    FakeWorld world;
    auto machine = machineIn(world);
    machine->screen().openGraphics(640, 480);
    for (int i = 0; i < 1000; ++i) {
        if (i == 500 || i == 505 || i == 700) ++machine->screen().generation;
        machine->delay(1);
    }
    // The first screen at once; the frame of 500 ms at 500 ms; the one of 505 ms waits for the
    // next sixtieth of a second (516.7 ms, blocked for in whole milliseconds: 517); the one of
    // 700 ms at 700 ms.
    EXPECT_EQ(world.presentedAt, (std::vector<uint64_t>{0, 500 * kMs, 517 * kMs, 700 * kMs}));
}

TEST(LinuxWaits, AKeyReadWaitsForTheKeyInOneBlock) {
    FakeWorld world;
    world.keys = {{3000 * kMs, 0x011B}};
    auto machine = machineIn(world);
    EXPECT_EQ(machine->bioskey(0), 0x011B);
    EXPECT_EQ(world.now, 3000 * kMs);
    EXPECT_EQ(machine->nowMs(), 3000u);
    EXPECT_LE(world.blocks, 2);
}

TEST(LinuxWaits, TheQuitAfterTimeEndsALongWaitOnTime) {
    FakeWorld world;
    auto machine = machineIn(world);
    machine->setQuitAfter(1234);
    EXPECT_THROW(machine->sleep(10), QuitRequested);
    EXPECT_EQ(world.now, 1234 * kMs);
}

TEST(LinuxWaits, ALostDisplayEndsTheRunWithStatusOne) {
    FakeWorld world;
    auto machine = machineIn(world);
    machine->delay(1);
    world.endServer = true;
    try {
        for (int i = 0; i < 200; ++i)
            machine->delay(1);
        ADD_FAILURE() << "the run went on";
    } catch (const QuitRequested& quit) {
        EXPECT_EQ(quit.status, 1);
    }
}

} // namespace
} // namespace orb
