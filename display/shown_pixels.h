#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "display/framebuffer.h"

namespace orb {

// Whether a display that shows `shown` (rows of `columns` pixels, `rows` of them, the frame's
// top-left part) shows `frame` already: only the rectangle the frame marks as changed since the
// last present can differ, so only it is compared.
inline bool changedAreaShown(const Framebuffer& frame, const std::vector<uint8_t>& shown,
                             int columns, int rows) {
    const int from = std::max(0, frame.changedTop), to = std::min(rows, frame.changedBottom);
    const int x0 = std::max(0, frame.changedLeft), x1 = std::min(columns, frame.changedRight);
    for (int y = from; y < to && x0 < x1; ++y)
        if (std::memcmp(&frame.pixels[static_cast<size_t>(y) * frame.width + x0],
                        &shown[static_cast<size_t>(y) * columns + x0],
                        static_cast<size_t>(x1 - x0)) != 0)
            return false;
    return true;
}

} // namespace orb
