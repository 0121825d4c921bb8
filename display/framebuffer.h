#pragma once
#include <algorithm>
#include <cstdint>
#include <string>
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

// A text as the surface drew it, for a display that shows texts as characters. Its box on the
// screen is columns [left, right) and rows [top, bottom); a vertical text reads upward.
struct TextRun {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool vertical = false;
    bool follows = false; // drawn on where the text before it stopped (outtext after outtext)
    uint8_t colour = 15;
    std::string text;
    bool operator==(const TextRun&) const = default;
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
    // The texts on the screen, oldest first: a text drawn where another started, or a bar over a
    // text's whole box, takes the older one away. Kept to the newest kMostTexts.
    std::vector<TextRun> texts;
    static constexpr size_t kMostTexts = 256;

    uint8_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    // Resizes without giving back the allocation, so reopening the screen keeps memory flat.
    void reset(int w, int h) {
        width = w;
        height = h;
        pixels.assign(static_cast<size_t>(w) * h, 0);
        texts.clear();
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
    void addText(TextRun run) {
        std::erase_if(texts, [&](const TextRun& t) {
            return (t.left == run.left && t.top == run.top && t.vertical == run.vertical) ||
                   (t.left >= run.left && t.right <= run.right && t.top >= run.top &&
                    t.bottom <= run.bottom);
        });
        if (texts.size() >= kMostTexts) texts.erase(texts.begin());
        texts.push_back(std::move(run));
    }
    // Columns [left, right) and rows [top, bottom) were filled over.
    void coverTexts(int left, int top, int right, int bottom) {
        std::erase_if(texts, [&](const TextRun& t) {
            return t.left >= left && t.right <= right && t.top >= top && t.bottom <= bottom;
        });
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
