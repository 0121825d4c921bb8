/*
 * Reads two kernel monotonic clocks through one shared helper.
 */
#include "os/clock.h"

#include <time.h>

namespace orb {

namespace {

uint64_t nanoseconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    // Seconds are widened before multiplying: 2 s and 5 ns give 2,000,000,005.
    return static_cast<uint64_t>(now.tv_sec) * 1'000'000'000u + static_cast<uint64_t>(now.tv_nsec);
}

} // namespace

uint64_t monotonicNs() {
    return nanoseconds(CLOCK_MONOTONIC);
}

uint64_t coarseMonotonicNs() {
    return nanoseconds(CLOCK_MONOTONIC_COARSE);
}

} // namespace orb
