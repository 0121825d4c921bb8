// The Linux machine's logical clock, in fake real time: the display does all the waiting, and its
// clock moves only when the machine blocks on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/main_loop.h"
#include "dashboard/clock_line.h"
#include "machine/linux/machine.h"
#include "tests/fake_display.h"
#include "tests/memory_recorder.h"

namespace orb {
namespace {

using namespace fake;

constexpr uint64_t kMostAhead = 2000 * kMs;

// Keeps every traced line, and follows the time line the program draws: the band erased leaves
// it blank, and the last five texts "HH" ":" "MM" ":" "SS" are a time drawn.
class ClockWatcher : public MemoryRecorder {
  public:
    explicit ClockWatcher(FakeWorld& world) : world_(world) {}
    void record(uint64_t ms, std::string_view line) override {
        MemoryRecorder::record(ms, line);
        if (line == "bar 10 419 199 449") world_.timeLine.clear();
        if (line.substr(0, 8) != "outtext ") return;
        texts_.push_back(unquoted(std::string(line.substr(8))));
        if (texts_.size() > 5) texts_.erase(texts_.begin());
        if (texts_.size() == 5 && texts_[1] == ":" && texts_[3] == ":")
            world_.timeLine = texts_[0] + ":" + texts_[2] + ":" + texts_[4];
    }

  private:
    FakeWorld& world_;
    std::vector<std::string> texts_;
};

// "HH:MM:SS" of the fake calendar at real time `realNs`, as the machine's local time gives it.
std::string wallTime(LinuxMachine& machine, uint64_t realNs) {
    int64_t seconds = static_cast<int64_t>((kWallStart + realNs) / 1'000'000'000u);
    return timeText(machine.localtime(seconds)).substr(11, 8);
}

// The dashboard of a run with a mouse, opened on the machine; the idle cycle is the next step.
// The run is traced unless asked otherwise.
struct Dashboard {
    FakeWorld world;
    std::unique_ptr<LinuxMachine> machine = machineIn(world);
    ClockWatcher trace{world};
    Graphics gfx{machine->screen(), machine->tracer()};
    Program program{*machine, gfx, {}, {}, {}};

    explicit Dashboard(bool traced = true) {
        if (traced) machine->setRecorder(&trace);
        gfx.registerbgidriver(EGAVGA_driver);
        ViewState& view = program.view;
        gfx.initgraph(view.graphDriver, view.graphMode, " ");
        view.maxX = static_cast<int16_t>(gfx.getmaxx());
        view.maxY = static_cast<int16_t>(gfx.getmaxy());
        view.midX = static_cast<int16_t>(view.maxX / 2);
        view.midY = static_cast<int16_t>(view.maxY / 2);
        view.mousePresent = 1;
        view.driveNumber = 3;
    }

    // Idle passes until a step leaves the idle cycle.
    Step idle() {
        Step step = Step::IdleCycle;
        while (step == Step::IdleCycle)
            step = runIdleCycle(program);
        return step;
    }
};

bool timesNeverStepBack(const MemoryRecorder& trace) {
    for (size_t i = 1; i < trace.entries.size(); ++i)
        if (trace.entries[i].ms < trace.entries[i - 1].ms) return false;
    return true;
}

TEST(LinuxWaits, WaitsThatShowNothingRunAheadAtMostTwoSeconds) {
    FakeWorld world;
    auto machine = machineIn(world);
    world.now = 3 * kMs; // start-up work
    uint64_t start = machine->nowMs();
    for (int poll = 1; poll < 5600; ++poll) {
        ASSERT_EQ(machine->bioskey(1), 0);
        machine->delay(1);
        // Ahead of real time by at most two seconds, never behind the waits.
        ASSERT_LE(machine->nowMs() * kMs, world.now + kMostAhead);
        ASSERT_EQ(machine->nowMs() - start, uint64_t(poll));
    }
    EXPECT_EQ(machine->nowMs() - start, 5599u);
    // One block for every two seconds of waits, not one per wait.
    EXPECT_EQ(world.blocks, 2);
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
        if (i == 500 || i == 505 || i == 700) {
            machine->screen().pixels[static_cast<size_t>(i)] ^= 1;
            ++machine->screen().generation;
        }
        machine->delay(1);
    }
    // The first screen at once; the frame of 500 ms at 500 ms; the one of 505 ms waits for the
    // next sixtieth of a second (516.7 ms, blocked for in whole milliseconds: 517); the one of
    // 700 ms at 700 ms.
    EXPECT_EQ(world.presentedAt, (std::vector<uint64_t>{0, 500 * kMs, 517 * kMs, 700 * kMs}));
}

// The idle dashboard's pass is drawn while the clock runs ahead of real time, from figures
// measured then: said to be of now, it is shown at the next wait, as long as the wall clock
// still shows the second the time line was given. Anything else waits for its time.
TEST(LinuxWaits, AFrameOfNowIsShownAtOnceWhileItsSecondLasts) {
    // The fake wall clock starts 250 ms into a second: the next one begins at 750 ms.
    struct Case {
        const char* name;
        uint64_t drawnAtMs;
        bool ofNow;
        uint64_t shownAtMs;
    } cases[] = {
        {"of now, in the second of the wall clock", 300, true, 50},
        {"not said to be of now", 300, false, 300},
        {"of now, but its time line in the next second", 900, true, 900},
    };
    for (const Case& c : cases) {
        FakeWorld world;
        auto machine = machineIn(world);
        machine->screen().openGraphics(640, 480);
        machine->delay(1);    // the first screen, at once
        world.now = 50 * kMs; // work since
        while (machine->nowMs() < c.drawnAtMs)
            machine->delay(1); // waits that show nothing: no real time passes
        ASSERT_EQ(world.now, 50 * kMs) << c.name;
        machine->time(); // the time line's second
        machine->screen().pixels[0] ^= 1;
        ++machine->screen().generation;
        if (c.ofNow) machine->drawnNow();
        machine->delay(1);
        ASSERT_EQ(world.presentedAt.size(), 2u) << c.name;
        EXPECT_EQ(world.presentedAt[1], c.shownAtMs * kMs) << c.name;
    }
}

TEST(LinuxWaits, APressEndsABlockAndAReleaseDoesNot) {
    struct Case {
        const char* name;
        int before, after; // buttons held before and from 300 ms on
        bool ends;
    } cases[] = {
        {"left pressed", 0, 1, true},
        {"right pressed", 0, 2, true},
        {"left released", 1, 0, false},
        {"right pressed while left held", 1, 3, true},
    };
    for (const Case& c : cases) {
        FakeWorld world;
        world.pointers = {{0, 10, 10, c.before}, {300 * kMs, 10, 10, c.after}};
        auto machine = machineIn(world);
        machine->screen().openGraphics(640, 480);
        machine->bioskey(1); // takes the first state in
        machine->delay(1);   // shows the screen
        machine->screen().pixels[0] ^= 1;
        ++machine->screen().generation;
        machine->sleep(1); // the frame is shown at once; the second runs ahead
        machine->screen().pixels[1] ^= 1;
        ++machine->screen().generation;
        machine->delay(1); // blocks until real time reaches 1001 ms, to show the frame
        EXPECT_EQ(world.now, c.ends ? 300 * kMs : 1001 * kMs) << c.name;
        EXPECT_EQ(machine->mouse().buttons, c.after) << c.name;
    }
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
        // Seen at the next block: at most two seconds of waits later.
        for (int i = 0; i < 2100; ++i)
            machine->delay(1);
        ADD_FAILURE() << "the run went on";
    } catch (const QuitRequested& quit) {
        EXPECT_EQ(quit.status, 1);
    }
}

TEST(LinuxWaits, TheIdleDashboardShowsEverySecondAndWakesOnlyForIt) {
    Dashboard d;
    uint64_t start = d.machine->nowMs();
    ASSERT_EQ(d.idle(), Step::Interlude);
    // Eleven passes of 5599 one-millisecond polls: the interlude comes when it always did.
    EXPECT_EQ(d.machine->nowMs() - start, 11u * 5599u);
    EXPECT_LE(d.world.now, 11u * 5599u * kMs);
    EXPECT_GE(d.world.now + kMostAhead, 11u * 5599u * kMs);

    // Every frame shown carries the time of the wall clock at the moment it is shown, and the
    // frames shown step through every second of the run.
    const auto& shown = d.world.shownTimes;
    ASSERT_FALSE(shown.empty());
    std::vector<std::string> seconds;
    for (const auto& [at, text] : shown) {
        ASSERT_EQ(text, wallTime(*d.machine, at)) << "shown at " << at / kMs << " ms";
        if (seconds.empty() || seconds.back() != text) seconds.push_back(text);
    }
    std::vector<std::string> wanted;
    for (uint64_t at = 0; at <= shown.back().first; at += 250 * kMs) {
        std::string text = wallTime(*d.machine, at);
        if (wanted.empty() || wanted.back() != text) wanted.push_back(text);
    }
    EXPECT_EQ(seconds, wanted);
    // One block a second: the passes' own redraws, which change no pixel, cost none. The host's
    // memory figures may change between passes (this machine reads the real /proc/meminfo), and a
    // dashboard drawn again for them may cost one more block a pass (5.6 s).
    EXPECT_LE(static_cast<uint64_t>(d.world.blocks),
              d.world.now / (1000 * kMs) + d.world.now / (5600 * kMs) + 2);
    EXPECT_TRUE(timesNeverStepBack(d.trace));
}

TEST(LinuxWaits, AKeyWhileTheClockRanAheadIsTakenAtOnceAndTheTraceNeverStepsBack) {
    Dashboard d;
    // Esc while the machine blocks before showing the next second: real time 5.3 s, while the
    // program's clock is at 5.75 s (the next second's redraw) already.
    const uint64_t keyAt = 5300 * kMs;
    d.world.keys = {{keyAt, 0x011B}};
    ASSERT_EQ(d.idle(), Step::EndProgram);
    EXPECT_EQ(d.world.now, keyAt); // read at once
    EXPECT_TRUE(timesNeverStepBack(d.trace));
    // Nothing was shown ahead of the wall clock: the next second's frame waited for its time.
    for (const auto& [at, text] : d.world.shownTimes)
        ASSERT_EQ(text, wallTime(*d.machine, at)) << "shown at " << at / kMs << " ms";
    ASSERT_GE(d.trace.find("bioskey 0 011B"), 0);

    // The clock kept its time; real time is counted on from it, so the calendar is the wall
    // clock's and the next waits take their nominal time.
    EXPECT_EQ(d.machine->time(), static_cast<int64_t>((kWallStart + keyAt) / 1'000'000'000u));
    uint64_t clockAt = d.machine->nowMs();
    EXPECT_GE(clockAt * kMs, keyAt);
    size_t shownBefore = d.world.presentedAt.size();
    ++d.machine->screen().generation; // the reaction
    for (int i = 0; i < 3000; ++i)
        d.machine->delay(1);
    ASSERT_GT(d.world.presentedAt.size(), shownBefore);
    EXPECT_EQ(d.world.presentedAt[shownBefore], keyAt); // shown at once
    EXPECT_EQ(d.machine->nowMs(), clockAt + 3000);
    // The one block came when the waits had run two seconds ahead of the key, and lasted until
    // real time was 2001 ms past the key: the lead of 450 ms is not waited for again.
    EXPECT_EQ(d.world.now, keyAt + kMostAhead + kMs);
}

TEST(LinuxWaits, AQuietStretchEndsBeforeAnythingCouldBeNew) {
    // The fake calendar's second changes at 750 ms of real time, then every second. Each case
    // shows a frame at real time 0, waits, then asks for the time as a poll does.
    struct Case {
        const char* name;
        uint64_t waitedMs, realMs;      // the waits made, then real time
        std::optional<uint64_t> quitAt; // --quit-after
        bool traced, frameWaiting;
        uint64_t quietMs;
        bool nextSecondEndsIt;
    };
    const Case cases[] = {
        {"up to the next second", 1, 0, {}, false, false, 748, true},
        {"the clock ahead: the second comes sooner", 600, 0, {}, false, false, 149, true},
        {"the clock behind within its slack", 1, 80, {}, false, false, 748, true},
        {"up to two seconds ahead of real time", 1900, 0, {}, false, false, 100, false},
        {"short of the quit-after time", 1, 0, 500, false, false, 498, false},
        {"the quit-after time a millisecond away", 1, 0, 2, false, false, 0, false},
        {"a traced run makes every poll", 1, 0, {}, true, false, 0, false},
        {"a frame waits to be shown", 1, 0, {}, false, true, 0, false},
    };
    for (const Case& c : cases) {
        FakeWorld world;
        auto machine = machineIn(world);
        MemoryRecorder trace;
        if (c.traced) machine->setRecorder(&trace);
        if (c.quitAt) machine->setQuitAfter(*c.quitAt);
        machine->delay(0); // the first frame is shown
        for (uint64_t i = 0; i < c.waitedMs; ++i)
            machine->delay(1);
        world.now = c.realMs * kMs;
        const int64_t second = machine->time();
        if (c.frameWaiting) ++machine->screen().generation;
        const uint64_t quiet = machine->quietMs();
        EXPECT_EQ(quiet, c.quietMs) << c.name;
        if (quiet == 0) continue;
        // Waiting out the stretch keeps the second and blocks for nothing; where the second
        // ended it, the next poll's wait reaches the next second.
        const int blocks = world.blocks;
        machine->delay(static_cast<unsigned>(quiet));
        EXPECT_EQ(machine->time(), second) << c.name;
        EXPECT_EQ(world.blocks, blocks) << c.name;
        if (c.quitAt) {
            // The wait that reaches the quit-after time ends the run on time.
            EXPECT_THROW(machine->delay(1), QuitRequested) << c.name;
            EXPECT_EQ(world.now, *c.quitAt * kMs) << c.name;
            continue;
        }
        machine->delay(1);
        EXPECT_EQ(machine->time(), c.nextSecondEndsIt ? second + 1 : second) << c.name;
    }
    // A second that moved on since the program last asked is for the next poll to see.
    FakeWorld world;
    auto machine = machineIn(world);
    machine->delay(0);
    machine->time();
    for (int i = 0; i < 750; ++i)
        machine->delay(1);
    EXPECT_EQ(machine->quietMs(), 0u);
}

// What the display showed: when each time line was shown, as a digest of its band. The rest of
// the dashboard shows the host's own memory figures, which move between runs: a pass drawn again
// for them in one run only is a frame more with the same time line, and is not counted.
std::vector<std::pair<uint64_t, size_t>>
framesShown(Dashboard& d, std::vector<std::pair<uint64_t, uint16_t>> keys, Step& end) {
    std::vector<std::pair<uint64_t, size_t>> frames;
    d.world.keys = std::move(keys);
    d.world.onPresent = [&](const Framebuffer& frame) {
        std::string band;
        for (int y = 419; y <= 449; ++y)
            band.append(reinterpret_cast<const char*>(&frame.pixels[size_t(y) * frame.width]), 200);
        const size_t digest = std::hash<std::string>{}(band);
        if (frames.empty() || frames.back().second != digest)
            frames.push_back({d.world.now, digest});
    };
    end = d.idle();
    return frames;
}

TEST(LinuxWaits, PollsPassedAtOnceShowTheSameFramesAtTheSameTimes) {
    // A traced run makes every one-millisecond poll; one without a trace passes the polls that
    // can find nothing new as one wait. A person sees no difference: the same frames at the same
    // moments, the same end of the idle cycle, and a key seen as soon.
    struct Case {
        const char* name;
        std::vector<std::pair<uint64_t, uint16_t>> keys;
        Step end;
    };
    const Case cases[] = {
        {"eleven passes to the interlude", {}, Step::Interlude},
        {"Esc in the third pass", {{12'345 * kMs, 0x011B}}, Step::EndProgram},
    };
    for (const Case& c : cases) {
        Dashboard traced(true), untraced(false);
        Step tracedEnd{}, untracedEnd{};
        const auto everyPoll = framesShown(traced, c.keys, tracedEnd);
        const auto quiet = framesShown(untraced, c.keys, untracedEnd);
        EXPECT_EQ(tracedEnd, c.end) << c.name;
        EXPECT_EQ(untracedEnd, c.end) << c.name;
        EXPECT_GT(everyPoll.size(), 10u) << c.name;
        EXPECT_EQ(quiet, everyPoll) << c.name;
        EXPECT_EQ(untraced.machine->nowMs(), traced.machine->nowMs()) << c.name;
        EXPECT_EQ(untraced.world.now, traced.world.now) << c.name;
        EXPECT_EQ(untraced.world.blocks, traced.world.blocks) << c.name;
    }
}

} // namespace
} // namespace orb
