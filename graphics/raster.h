#pragma once
// The surface's drawing helpers: direct writes into the framebuffer, clipped to the screen.
#include <cstdint>
#include <functional>

#include "graphics/graphics.h"

namespace orb {

// Fill patterns 0-11 as 8 x 8 bitmaps, one byte a row, high bit leftmost. A set bit takes the fill
// colour, a clear bit the background (0). Rows and columns follow the absolute screen coordinates
// (row y & 7, bit 7 - (x & 7)), so neighbouring shapes' patterns line up.
extern const uint8_t kFillPatterns[12][8];

// One drawing call's access to the screen. Made for the duration of a call; when it wrote anything
// the frame's generation rises once as it goes, and the rows it wrote are marked changed.
struct Raster {
    explicit Raster(Graphics& g);
    ~Raster();
    Raster(const Raster&) = delete;
    Raster& operator=(const Raster&) = delete;

    // Fills x0..x1 (inclusive, either order) of row y with the fill style.
    void fillSpan(int y, int64_t x0, int64_t x1);
    // Sets x0..x1 (inclusive, either order) of row y to colour c.
    void span(int y, int64_t x0, int64_t x1, uint8_t c);
    void plot(int64_t x, int64_t y, uint8_t c) {
        if (x < 0 || y < 0 || x >= width || y >= height) return;
        set(static_cast<size_t>(y) * width + static_cast<size_t>(x), c);
        touch(static_cast<int>(x), static_cast<int>(x), static_cast<int>(y));
    }
    // A one-pixel line from (x0, y0) to (x1, y1), both ends drawn. Any coordinates: the part on
    // the screen is the same as that of the unclipped line.
    void line(int64_t x0, int64_t y0, int64_t x1, int64_t y1, uint8_t c);
    void rectangle(int left, int top, int right, int bottom, uint8_t c);

    Framebuffer& frame;
    uint8_t* pixels;
    int width, height;
    uint8_t colour;     // the drawing colour
    uint8_t fillColour; // the fill colour
    const uint8_t* pattern;
    bool touched = false;
    // The rectangle written, rows [top, bottom) and columns [left, right), once touched.
    int top = 0, bottom = 0, left = 0, right = 0;

    void set(size_t at, uint8_t c) { pixels[at] = c; }

    // Columns x0 to x1 (inclusive, on the screen) of row y were written.
    void touch(int x0, int x1, int y) {
        if (!touched) {
            touched = true;
            top = y;
            bottom = y + 1;
            left = x0;
            right = x1 + 1;
        } else {
            top = y < top ? y : top;
            bottom = y >= bottom ? y + 1 : bottom;
            left = x0 < left ? x0 : left;
            right = x1 >= right ? x1 + 1 : right;
        }
    }
};

// The pixels of the one-pixel line from (x0, y0) to (x1, y1), both ends, unclipped: the pixels
// Raster::line sets for the same ends, wherever the screen's edges are. For short lines only.
void linePixels(int64_t x0, int64_t y0, int64_t x1, int64_t y1,
                const std::function<void(int64_t x, int64_t y)>& visit);

} // namespace orb
