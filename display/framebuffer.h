#pragma once
#include <cstdint>
#include <vector>

namespace orb {

// The display adapter: what the surface detects when it opens the screen.
enum class Adapter { None, EGA, VGA };

// Told when the screen is switched between text and graphics mode (the machine that owns the
// framebuffer sizes its mouse to the screen and shows the change at once).
class ScreenWatcher {
  public:
    virtual void enterGraphics(int width, int height) = 0;
    virtual void leaveGraphics() = 0;

  protected:
    ~ScreenWatcher() = default;
};

// The indexed screen: one byte per pixel holding a colour number 0-15. `generation` rises with
// every change so that a wait can tell whether there is anything new to present.
struct Framebuffer {
    Adapter adapter = Adapter::VGA; // the card whose memory this is
    int width = 640;
    int height = 480;
    bool graphics = false; // false: text mode (nothing of ours on the screen)
    std::vector<uint8_t> pixels = std::vector<uint8_t>(640 * 480, 0);
    uint64_t generation = 0;
    // Rows [changedTop, changedBottom), columns [changedLeft, changedRight), may differ from the
    // frame the display was given last: the drawing widens the rectangle, the machine empties it
    // when the display has the frame. A display compares only these pixels with what it shows.
    int changedTop = 0, changedBottom = 480;
    int changedLeft = 0, changedRight = 640;
    ScreenWatcher* watcher = nullptr;

    uint8_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    // Resizes without giving back the allocation, so reopening the screen keeps memory flat.
    void reset(int w, int h) {
        width = w;
        height = h;
        pixels.assign(static_cast<size_t>(w) * h, 0);
        ++generation;
        changedTop = 0;
        changedBottom = h;
        changedLeft = 0;
        changedRight = w;
    }
    void markChanged(int top, int bottom, int left, int right) {
        if (changedTop >= changedBottom) {
            changedTop = top;
            changedBottom = bottom;
            changedLeft = left;
            changedRight = right;
        } else {
            changedTop = top < changedTop ? top : changedTop;
            changedBottom = bottom > changedBottom ? bottom : changedBottom;
            changedLeft = left < changedLeft ? left : changedLeft;
            changedRight = right > changedRight ? right : changedRight;
        }
    }
    void markPresented() { changedTop = changedBottom = changedLeft = changedRight = 0; }

    // Graphics mode at w x h, cleared.
    void openGraphics(int w, int h) {
        graphics = true;
        reset(w, h);
        if (watcher) watcher->enterGraphics(w, h);
    }
    // Text mode again; the pixels stay, so the last frame can still be written out.
    void closeGraphics() {
        graphics = false;
        ++generation;
        if (watcher) watcher->leaveGraphics();
    }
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
