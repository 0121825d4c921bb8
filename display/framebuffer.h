#pragma once
#include <cstdint>
#include <vector>

namespace orb {

// The indexed screen: one byte per pixel holding a colour number 0-15. `generation` rises with
// every change so that a wait can tell whether there is anything new to present.
struct Framebuffer {
    int width = 640;
    int height = 480;
    bool graphics = false; // false: text mode (nothing of ours on the screen)
    std::vector<uint8_t> pixels = std::vector<uint8_t>(640 * 480, 0);
    uint64_t generation = 0;
    // Rows [changedTop, changedBottom) may differ from the frame the display was given last:
    // the drawing widens the band, the machine empties it when the display has the frame. A
    // display compares only these rows with what it shows.
    int changedTop = 0, changedBottom = 480;

    uint8_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    // Resizes without giving back the allocation, so reopening the screen keeps memory flat.
    void reset(int w, int h) {
        width = w;
        height = h;
        pixels.assign(static_cast<size_t>(w) * h, 0);
        ++generation;
        changedTop = 0;
        changedBottom = h;
    }
    void markChanged(int top, int bottom) {
        if (changedTop >= changedBottom) {
            changedTop = top;
            changedBottom = bottom;
        } else {
            changedTop = top < changedTop ? top : changedTop;
            changedBottom = bottom > changedBottom ? bottom : changedBottom;
        }
    }
    void markPresented() { changedTop = changedBottom = 0; }
};

// The 16 standard EGA/VGA colours as RGB.
struct Rgb {
    uint8_t r, g, b;
};
inline constexpr Rgb kEgaPalette[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF}};

} // namespace orb
