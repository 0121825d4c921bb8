#pragma once
#include <cstdint>

namespace orb {

// The 8 x 8 bitmap font: all 256 code-page-437 glyphs, 8 rows of one byte each, high bit leftmost.
const uint8_t* bitmapGlyph(uint8_t code);

// A stroked font in Hershey units: x to the right of the glyph's centre line, y downward from the
// font's centre (capitals stand from y -12 to the baseline at 9; descenders reach 16).
struct StrokePoint {
    int8_t x, y; // x == kPenUp: lift the pen before the next point
};
inline constexpr int8_t kPenUp = -128;

struct StrokeGlyph {
    int8_t left, right; // the glyph's advance runs from left to right
    uint16_t first;     // index of its first point
    uint16_t count;     // number of points (pen-up marks included)
};

struct StrokeFont {
    const StrokeGlyph* glyphs; // codes firstCode..lastCode
    const StrokePoint* points;
    int firstCode, lastCode;
    int capTop, baseline,
        descender; // y of a capital's top, of the baseline and of a descender's foot
};

// Built from the Hershey data files by tools/fontgen when the program is built.
extern const StrokeFont kTriplexStrokes; // roman triplex
extern const StrokeFont kSmallStrokes;   // roman simplex

} // namespace orb
