#pragma once
// Stroked glyphs drawn lately, kept as the pixels they set. The time line draws the same digits
// in the same places second after second, and a new second is mostly digits drawn before:
// setting a glyph's pixels costs a small part of stroking it anew. Everything is kept in three
// arrays, so that the seconds' glyphs lie on a few pages of memory.
#include <cstddef>
#include <cstdint>
#include <span>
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
    std::span<const uint32_t> at;
    // The box, from the glyph's origin: the point where the text starts (for vertical text, its
    // bottom-left corner) moved along the text by the pen's whole pixels.
    int left = 0, top = 0, width = 0, height = 0;
};

class GlyphCache {
  public:
    explicit GlyphCache(size_t mostPixels) : mostPixels_(mostPixels) {}
    // The pixels of the glyph, or nothing (an empty box) when it has not been drawn lately. They
    // stay valid until the next keep().
    bool find(const GlyphKey& key, GlyphPixels& pixels);
    // Keeps the pixels of a glyph just stroked (`at` of `box`), giving up the longest unused
    // glyphs beyond the limit; false when the glyph alone is over the limit. The pixels kept are
    // those find() gives.
    bool keep(const GlyphKey& key, const std::vector<uint32_t>& at, const GlyphPixels& box);
    void setLimit(size_t mostPixels);
    bool keeps() const { return mostPixels_ > 0; }

  private:
    struct Entry {
        GlyphKey key;
        uint32_t first, count; // in pool_
        int16_t left, top, width, height;
        uint64_t lastUse;
    };
    static constexpr uint32_t kEmpty = UINT32_MAX;
    size_t slotOf(const GlyphKey& key) const;
    void rebuildIndex();
    // Keeps only the most recently used glyphs, those that fit in `pixels`.
    void keepNewest(size_t pixels);
    std::vector<Entry> entries_;
    std::vector<uint32_t> index_; // open addressing: an entry's number, or kEmpty
    std::vector<uint32_t> pool_;  // every kept glyph's pixels, one after the other
    size_t mostPixels_;
    uint64_t uses_ = 0;
};

} // namespace orb
