#pragma once
#include <cstdint>
#include <functional>

namespace orb {

// When the clock measurement stops taking runs. Every run times the same chain; the figure is the
// shortest run, since a run can only be slowed (by an interrupt, another program or a core still
// at a low clock), never sped up.
struct ClockRunRule {
    uint64_t warmUpNs; // runs of the best's length in all: a resting core speeds up meanwhile
    uint64_t budgetNs; // the measurement ends after this much time, settled or not
    double agreement;  // a run this close to the best (as a fraction) confirms it
    int confirmations; // runs that must confirm the best since it last moved by more
};

inline constexpr ClockRunRule kClockRunRule{4'000'000, 20'000'000, 0.005, 4};

// Takes runs until the warm-up is over and the best has settled, or the budget is spent; returns
// the shortest run in nanoseconds (0 only if every run took no time). `now` reads the clock the
// runs are timed against, `timeRun` times one run.
uint64_t settledShortestRunNs(const std::function<uint64_t()>& now,
                              const std::function<uint64_t()>& timeRun, const ClockRunRule& rule);

} // namespace orb
