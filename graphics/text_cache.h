#pragma once
// Texts drawn lately, kept as the pixels they set. The time line draws the same date and the
// same sixty seconds at the same places again and again; setting a text's pixels costs a small
// part of stroking it anew.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orb {

// Everything a text's pixels depend on, its colour aside: the style, the place, the screen size
// (the clipping) and the text.
struct TextKey {
    int font, direction, size, multX, divX, multY, divY;
    int64_t x, y;
    int width, height;
    std::string text;
    bool operator==(const TextKey&) const = default;
};

struct TextPixels {
    std::vector<uint32_t> at; // the pixels set, as offsets into the screen (y * width + x)
    int top = 0, bottom = 0;  // the rows written, [top, bottom); none when `at` is empty
};

class TextCache {
  public:
    // The pixels of the text, or nullptr when it has not been drawn lately.
    const TextPixels* find(const TextKey& key);
    // Keeps the pixels of a text just drawn, giving up the longest unused ones beyond the limit.
    void keep(TextKey key, TextPixels pixels);

  private:
    // A few hundred texts of the time line's size; a text larger than the whole is not kept.
    static constexpr size_t kMostPixels = 32 * 1024;
    struct Entry {
        TextKey key;
        TextPixels pixels;
        uint64_t lastUse;
    };
    std::vector<Entry> entries_;
    size_t pixels_ = 0;
    uint64_t uses_ = 0;
};

} // namespace orb
