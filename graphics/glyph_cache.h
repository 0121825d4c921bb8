#pragma once
// Stroked glyphs drawn lately, kept as the pixels they set. The time line draws the same digits
// in the same places second after second, and a new second is mostly digits drawn before:
// setting a glyph's pixels costs a small part of stroking it anew.
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace orb {

// Everything a glyph's pixels depend on, its place on the screen and its colour aside: the font,
// the direction, the scales, where the pen stands in the text (its fraction decides the rounding
// of every point) and the screen's width (the pixels are kept as offsets in its rows).
struct GlyphKey {
    int font;
    bool vertical;
    unsigned char code;
    int screenWidth;
    double along, across, pen;
    bool operator==(const GlyphKey&) const = default;
};

// A glyph's pixels, unclipped, each once, from the corner of their box: a pixel `row` rows below
// the box's top and `column` right of its left side is kept as row * screenWidth + column.
struct GlyphPixels {
    std::vector<uint32_t> at;
    // The box, from the glyph's origin: the point where the text starts (for vertical text, its
    // bottom-left corner) moved along the text by the pen's whole pixels.
    int left = 0, top = 0, width = 0, height = 0;
};

class GlyphCache {
  public:
    explicit GlyphCache(size_t mostPixels) : mostPixels_(mostPixels) {}
    // The pixels of the glyph, or nullptr when it has not been drawn lately.
    const GlyphPixels* find(const GlyphKey& key);
    // Keeps the pixels of a glyph just stroked, giving up the longest unused ones beyond the
    // limit; returns what is kept, or nullptr when the glyph alone is over the limit (it is then
    // stroked onto the screen as it is).
    const GlyphPixels* keep(const GlyphKey& key, GlyphPixels pixels);
    void setLimit(size_t mostPixels);
    bool keeps() const { return mostPixels_ > 0; }

  private:
    struct Hash {
        size_t operator()(const GlyphKey& k) const;
    };
    struct Entry {
        GlyphPixels pixels;
        uint64_t lastUse = 0;
    };
    void dropOldest();
    std::unordered_map<GlyphKey, Entry, Hash> entries_;
    size_t mostPixels_;
    size_t pixels_ = 0;
    uint64_t uses_ = 0;
};

} // namespace orb
