#pragma once
#include <cstdint>

namespace orb {

// The monotonic clock (it never jumps with the wall clock), in nanoseconds and milliseconds.
uint64_t monotonicNs();
inline uint64_t monotonicMs() {
    return monotonicNs() / 1'000'000u;
}

// The coarse monotonic clock: a few nanoseconds a read, a few milliseconds of resolution (never
// ahead of the full one), cheap enough to read for every line of a trace.
uint64_t coarseMonotonicNs();
inline uint64_t coarseMonotonicMs() {
    return coarseMonotonicNs() / 1'000'000u;
}

} // namespace orb
