#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "machine/linux/clock_runs.h"

namespace orb {
namespace {

// A timer source in which each run takes the next scripted time (the last one repeats once the
// script is spent) and the clock moves by the time of the runs, plus `waitNs` after each run for
// a program that waits for the processor between runs.
struct ScriptedRuns {
    std::vector<uint64_t> script;
    uint64_t waitNs = 0;
    uint64_t clockNs = 1'000'000'000; // the monotonic clock does not start at 0
    size_t taken = 0;

    uint64_t now() const { return clockNs; }
    uint64_t timeRun() {
        uint64_t run = script[std::min(taken, script.size() - 1)];
        ++taken;
        clockNs += run + waitNs;
        return run;
    }
};

struct Taken {
    uint64_t best;
    uint64_t elapsedNs;
    size_t runs;
};

Taken measure(std::vector<uint64_t> script, const ClockRunRule& rule = kClockRunRule,
              uint64_t waitNs = 0) {
    ScriptedRuns source{std::move(script), waitNs};
    uint64_t start = source.now();
    uint64_t best =
        settledShortestRunNs([&] { return source.now(); }, [&] { return source.timeRun(); }, rule);
    return {best, source.now() - start, source.taken};
}

// `count` runs of `ns` each.
std::vector<uint64_t> runsOf(size_t count, uint64_t ns) {
    return std::vector<uint64_t>(count, ns);
}

std::vector<uint64_t> operator+(std::vector<uint64_t> a, const std::vector<uint64_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

constexpr uint64_t kRun = 150'000; // one run of the chain at about 3.3 GHz

TEST(ClockRuns, SteadyRunsStopRightAfterTheWarmUp) {
    Taken t = measure(runsOf(1, kRun));
    EXPECT_EQ(t.best, kRun);
    EXPECT_GE(t.elapsedNs, kClockRunRule.warmUpNs);
    EXPECT_LT(t.elapsedNs, kClockRunRule.warmUpNs + kRun);
}

TEST(ClockRuns, OnABusyMachineTheWarmUpCountsOnlyTheRuns) {
    // Twice a run's time spent waiting for the processor after each run, and every other run
    // losing the processor for as long again: the warm-up still takes its whole time in runs.
    std::vector<uint64_t> interrupted;
    for (int i = 0; i < 200; ++i)
        interrupted.push_back(i % 2 ? 2 * kRun : kRun);
    Taken busy = measure(interrupted, kClockRunRule, 2 * kRun);
    EXPECT_EQ(busy.best, kRun);
    EXPECT_GE(busy.runs * kRun, kClockRunRule.warmUpNs);
    EXPECT_LT(busy.runs * kRun, kClockRunRule.warmUpNs + 2 * kRun);
    // So busy that the budget comes first.
    uint64_t wait = kClockRunRule.budgetNs * kRun / kClockRunRule.warmUpNs;
    Taken swamped = measure(runsOf(1, kRun), kClockRunRule, wait);
    EXPECT_EQ(swamped.best, kRun);
    EXPECT_GE(swamped.elapsedNs, kClockRunRule.budgetNs);
    EXPECT_LT(swamped.runs * kRun, kClockRunRule.warmUpNs);
}

TEST(ClockRuns, TheShortestRunIsTheFigure) {
    struct Case {
        const char* what;
        std::vector<uint64_t> script;
        uint64_t best;
    };
    // Every other run lost the processor for a fifth of its time.
    std::vector<uint64_t> interrupted;
    for (int i = 0; i < 200; ++i)
        interrupted.push_back(i % 2 ? kRun * 6 / 5 : kRun);
    // A run now and then slightly shorter than the best so far (within the agreement).
    std::vector<uint64_t> creeping;
    for (uint64_t i = 0; i < 200; ++i)
        creeping.push_back(kRun - i * 10);
    const Case cases[] = {
        {"interrupted runs", interrupted, kRun},
        {"a core speeding up during the warm-up",
         runsOf(5, 3 * kRun) + runsOf(5, 2 * kRun) + runsOf(1, kRun), kRun},
        {"the first run slowed, then steady", runsOf(1, 5 * kRun) + runsOf(1, kRun), kRun},
        {"slower runs after a fast one are no figure", runsOf(1, kRun) + runsOf(1, 2 * kRun), kRun},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Taken t = measure(c.script);
        EXPECT_GE(t.elapsedNs, kClockRunRule.warmUpNs);
        EXPECT_LT(t.elapsedNs, kClockRunRule.budgetNs + 5 * kRun);
        EXPECT_EQ(t.best, c.best);
    }
    Taken creep = measure(creeping);
    EXPECT_EQ(creep.best, creeping[creep.runs - 1]) << "the best keeps the last small gain";
    EXPECT_LT(creep.elapsedNs, kClockRunRule.warmUpNs + kRun);
}

TEST(ClockRuns, AClearlyFasterRunMustBeConfirmedAgain) {
    // Steady slow runs one short of being confirmed, then the core is fast: the fast figure needs
    // confirmations of its own.
    ClockRunRule rule = kClockRunRule;
    rule.warmUpNs = 0;
    std::vector<uint64_t> script =
        runsOf(static_cast<size_t>(rule.confirmations), 2 * kRun) + runsOf(1, kRun);
    Taken t = measure(script, rule);
    EXPECT_EQ(t.best, kRun);
    // The first slow run, its confirmations but one, then the fast run and all of its own.
    EXPECT_EQ(t.runs, static_cast<size_t>(rule.confirmations) + 1 + rule.confirmations);
}

TEST(ClockRuns, RunsThatNeverAgreeStopAtTheBudget) {
    // After the first run every run is a little slower than the one before, by more than the
    // agreement: nothing confirms the best.
    std::vector<uint64_t> drifting{kRun};
    for (int i = 1; i < 400; ++i)
        drifting.push_back(drifting.back() + kRun / 100);
    Taken t = measure(drifting);
    EXPECT_EQ(t.best, kRun);
    EXPECT_GE(t.elapsedNs, kClockRunRule.budgetNs);
    EXPECT_LT(t.elapsedNs, kClockRunRule.budgetNs + 2 * kRun);
}

} // namespace
} // namespace orb
