#pragma once
#include <cstdint>
#include <cstring>
#include <utility>

namespace orb {

// The first and the last column where two rows of `n` pixels differ (they must differ somewhere),
// compared eight pixels at a time: a row of the time line differs in a few columns near its
// middle, and a present looks at every changed row.
inline std::pair<int, int> changedColumns(const uint8_t* a, const uint8_t* b, int n) {
    auto word = [](const uint8_t* p) {
        uint64_t w;
        std::memcpy(&w, p, sizeof w);
        return w;
    };
    int left = 0;
    while (left + 8 <= n && word(a + left) == word(b + left))
        left += 8;
    while (a[left] == b[left])
        ++left;
    int right = n - 1;
    while (right - 7 > left && word(a + right - 7) == word(b + right - 7))
        right -= 8;
    while (a[right] == b[right])
        --right;
    return {left, right};
}

} // namespace orb
