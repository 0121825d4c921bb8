#pragma once
#include "display/framebuffer.h"

namespace orb {

// The picture sent to a terminal: the frame enlarged by a whole factor, a 640 x 350 frame
// stretched to the 4:3 shape of 640 x 480 by repeating rows, as the window shows it.
struct TerminalPicture {
    const Framebuffer& frame;
    int scale = 1;

    int width() const { return frame.width * scale; }
    int height() const { return (frame.height == 350 ? 480 : frame.height) * scale; }
    int sourceRow(int row) const {
        return static_cast<int>(static_cast<long long>(row) * frame.height / height());
    }
    // The first picture row that shows source row `y` (height() for y = frame.height).
    int firstRowOf(int y) const {
        long long h = height();
        return static_cast<int>((static_cast<long long>(y) * h + frame.height - 1) / frame.height);
    }
    // The source pixels that picture row `row` shows (one per `scale` picture columns).
    const uint8_t* line(int row) const {
        return frame.pixels.data() + static_cast<size_t>(sourceRow(row)) * frame.width;
    }
};

} // namespace orb
