#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "core/helpers.h"

namespace orb {
namespace {

TEST(Truncated, TowardZeroAndHeldAtTheEndsOfTheRange) {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    struct Case {
        double value;
        int64_t expected;
    } cases[] = {
        {2.9, 2},
        {-2.9, -2},
        {std::nan(""), 0},
        {9.1e18, 9100000000000000000}, // inside the range: whole, not held
        {9.2e18, 9200000000000000000}, // still inside
        {0x1p63, kMax},                // the first double past the largest
        {-0x1p63, kMin},               // the smallest converts exactly
        {1e300, kMax},
        {-1e300, kMin},
        {std::numeric_limits<double>::infinity(), kMax},
    };
    for (const Case& c : cases)
        EXPECT_EQ(truncated(c.value), c.expected) << c.value;
}

} // namespace
} // namespace orb
