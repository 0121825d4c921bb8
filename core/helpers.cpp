#include "core/helpers.h"

#include <cmath>
#include <limits>

#include "machine/runtime.h"

namespace orb {

char uppercase(char c) {
    if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
    return c;
}

char letterOf(int number) {
    return static_cast<char>(number + 64);
}

int16_t random(Machine& machine, int16_t n) {
    int32_t product = static_cast<int32_t>(rand(machine)) * n;
    return static_cast<int16_t>(product / 32768);
}

int64_t truncated(double value) {
    if (std::isnan(value)) return 0;
    // 2^63 is the first double past the largest int64; -2^63 itself converts exactly.
    if (value >= 0x1p63) return std::numeric_limits<int64_t>::max();
    if (value < -0x1p63) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

bool keyWaiting(Machine& machine) {
    // Any non-zero answer counts: a zero-valued key or a break (-1) and a key with the top bit
    // set would otherwise sit unread at the head of the buffer and no later key could stop us.
    return machine.bioskey(1) != 0;
}

} // namespace orb
