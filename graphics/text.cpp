// Text in the three fonts: the 8 x 8 bitmap font and the triplex and small stroked fonts.
#include <algorithm>
#include <cmath>
#include <vector>

#include "graphics/fonts/fonts.h"
#include "graphics/graphics.h"
#include "graphics/raster.h"
#include "output/trace_text.h"

namespace orb {

using namespace bgi;

namespace {

// Pixels per Hershey unit at ratio 1 (size 4): triplex capitals stand 21 pixels with descenders
// of 7 below the baseline; small capitals about 6, 8 from a capital's top to a descender's foot.
constexpr double kTriplexScale = 1.0;
constexpr double kSmallScale = 0.30;

// Room above the capitals inside a text's box, in font units: a triplex text drawn at y has its
// capitals from y + 8 at ratio 1 (so the time text at 5/4 starts on the erase band's first row
// and a legend entry stands beside the middle of its box). The small font has none.
constexpr int kTriplexTopMargin = 8;
constexpr int kSmallTopMargin = 0;

// Sizes 1-10 of a stroked font, as ratios to size 4.
constexpr int kSizeRatio[10][2] = {{3, 5}, {2, 3}, {3, 4}, {1, 1}, {4, 3},
                                   {5, 3}, {2, 1}, {5, 2}, {3, 1}, {4, 1}};

struct TextStyle {
    int font, direction, size;
    int multX, divX, multY, divY;
};

const StrokeFont* strokeFont(int font) {
    if (font == TRIPLEX_FONT) return &kTriplexStrokes;
    if (font == SMALL_FONT) return &kSmallStrokes;
    return nullptr;
}

// Pixels per font unit along the reading direction and across it.
void strokeScale(const TextStyle& st, double& along, double& across) {
    const double base = st.font == TRIPLEX_FONT ? kTriplexScale : kSmallScale;
    if (st.size == 0) {
        along = base * st.multX / st.divX;
        across = base * st.multY / st.divY;
    } else {
        const auto& ratio = kSizeRatio[st.size - 1];
        along = across = base * ratio[0] / ratio[1];
    }
}

int bitmapSize(const TextStyle& st) {
    return std::max(st.size, 1);
}

// Font units from the top of a text's box down to a capital's top.
int topOffset(const StrokeFont& f) {
    return (&f == &kTriplexStrokes ? kTriplexTopMargin : kSmallTopMargin) - f.capTop;
}

// A code the stroked fonts have no glyph for takes the room of a space and draws nothing.
const StrokeGlyph& glyphOf(const StrokeFont& f, unsigned char code) {
    const int c = code < f.firstCode || code > f.lastCode ? ' ' : code;
    return f.glyphs[c - f.firstCode];
}

// Nearest integer, halves away from zero, as lround gives it for what a text measures: each text
// drawn asks for its width, and this spares the call into the maths library.
int64_t roundHalfAway(double v) {
    const double magnitude = v < 0 ? -v : v;
    auto whole = static_cast<int64_t>(magnitude);
    if (magnitude - static_cast<double>(whole) >= 0.5) ++whole; // the fraction is exact
    return v < 0 ? -whole : whole;
}

int64_t strokeUnits(const StrokeFont& f, std::string_view text) {
    int64_t units = 0;
    for (unsigned char c : text) {
        const StrokeGlyph& g = glyphOf(f, c);
        units += g.right - g.left;
    }
    return units;
}

int widthOf(const TextStyle& st, std::string_view text) {
    if (const StrokeFont* f = strokeFont(st.font)) {
        double along, across;
        strokeScale(st, along, across);
        return static_cast<int>(roundHalfAway(static_cast<double>(strokeUnits(*f, text)) * along));
    }
    return static_cast<int>(text.size()) * 8 * bitmapSize(st);
}

int heightOf(const TextStyle& st) {
    if (const StrokeFont* f = strokeFont(st.font)) {
        double along, across;
        strokeScale(st, along, across);
        return static_cast<int>(roundHalfAway((f->descender + topOffset(*f)) * across)) + 1;
    }
    return 8 * bitmapSize(st);
}

// The text's box has its top-left corner at (x, y). Horizontal text runs right from x with the
// box's top on row y (the capitals start the font's margin below it). Vertical text is the
// horizontal box turned a quarter turn counter-clockwise: textheight wide and textwidth tall, read
// upward from the box's bottom, the tops of the letters on column x.
struct Placement {
    int64_t x, y, width;
    bool vertical;
    // Screen position of the point `along` pixels into the text and `across` below its top.
    int64_t sx(int64_t along, int64_t across) const { return vertical ? x + across : x + along; }
    int64_t sy(int64_t along, int64_t across) const {
        return vertical ? y + width - 1 - along : y + across;
    }
};

void drawBitmapText(Raster& r, const Placement& p, int n, std::string_view text) {
    int64_t cell = 0;
    for (unsigned char code : text) {
        const int64_t along0 = cell;
        cell += 8 * n;
        // Skip a letter wholly off the screen.
        const int64_t ax = p.sx(along0, 0), ay = p.sy(along0, 0);
        const int64_t bx = p.sx(along0 + 8 * n - 1, 8 * n - 1),
                      by = p.sy(along0 + 8 * n - 1, 8 * n - 1);
        if (std::max(ax, bx) < 0 || std::min(ax, bx) >= r.width || std::max(ay, by) < 0 ||
            std::min(ay, by) >= r.height)
            continue;
        const uint8_t* rows = bitmapGlyph(code);
        for (int row = 0; row < 8; ++row) {
            for (int col = 0; col < 8; ++col) {
                if (!((rows[row] >> (7 - col)) & 1)) continue;
                // A run of set bits along the row becomes one span per pixel line.
                int end = col;
                while (end + 1 < 8 && ((rows[row] >> (7 - (end + 1))) & 1))
                    ++end;
                for (int k = 0; k < n; ++k) {
                    if (!p.vertical) {
                        const int64_t y = p.sy(0, int64_t{row} * n + k);
                        if (y >= 0 && y < r.height)
                            r.span(static_cast<int>(y), p.sx(along0 + col * n, 0),
                                   p.sx(along0 + (end + 1) * n - 1, 0), r.colour);
                    } else {
                        // Along the row means up the screen: one column of pixels per step.
                        for (int64_t a = along0 + int64_t{col} * n;
                             a < along0 + int64_t{end + 1} * n; ++a) {
                            r.plot(p.sx(0, int64_t{row} * n + k), p.sy(a, 0), r.colour);
                        }
                    }
                }
                col = end;
            }
        }
    }
}

// Nearest integer, halves up; cheaper than llround in the stroke loop.
inline int64_t nearest(double v) {
    const double h = v + 0.5;
    int64_t t = static_cast<int64_t>(h);
    return t > h ? t - 1 : t;
}

// Calls stroke(a0, c0, a1, c1) for each stroke of the glyph whose left side stands at `pen`:
// pixels along the text from its start and across it from its top, each point rounded to the
// nearest pixel.
template <class Stroke>
void forEachStroke(const StrokeFont& f, const StrokeGlyph& g, double pen, double along,
                   double across, Stroke stroke) {
    const int top = topOffset(f);
    const StrokePoint* pts = f.points + g.first;
    bool down = false;
    int64_t lastA = 0, lastC = 0;
    for (int i = 0; i < g.count; ++i) {
        if (pts[i].x == kPenUp) {
            down = false;
            continue;
        }
        const int64_t a = nearest(pen + (pts[i].x - g.left) * along);
        const int64_t c = nearest((pts[i].y + top) * across);
        if (down) stroke(lastA, lastC, a, c);
        lastA = a;
        lastC = c;
        down = true;
    }
}

// A glyph is kept only while its pixels lie this close to its origin.
constexpr int64_t kLargestKept = 1024;

// The glyph's pixels into `at` and their box (see GlyphPixels); false when they reach too far to
// be kept: such a glyph is stroked straight onto the screen, where only its visible part is
// walked.
bool strokeGlyph(const StrokeFont& f, const StrokeGlyph& g, double pen, int64_t penPixels,
                 double along, double across, bool vertical, int screenWidth,
                 std::vector<uint32_t>& at, GlyphPixels& box) {
    // Along the text and across it, to right and down on the screen from the origin.
    auto dx = [&](int64_t a, int64_t c) { return vertical ? c : a - penPixels; };
    auto dy = [&](int64_t a, int64_t c) { return vertical ? penPixels - a : c; };
    int64_t left = kLargestKept, right = -kLargestKept, top = kLargestKept, bottom = -kLargestKept;
    forEachStroke(f, g, pen, along, across, [&](int64_t a0, int64_t c0, int64_t a1, int64_t c1) {
        for (int64_t x : {dx(a0, c0), dx(a1, c1)}) {
            left = std::min(left, x);
            right = std::max(right, x);
        }
        for (int64_t y : {dy(a0, c0), dy(a1, c1)}) {
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    });
    at.clear();
    box = GlyphPixels{};
    if (left > right) return true; // no strokes: a space
    if (left <= -kLargestKept || right >= kLargestKept || top <= -kLargestKept ||
        bottom >= kLargestKept || right - left >= screenWidth)
        return false;
    // A line's pixels lie in the box of its ends.
    forEachStroke(f, g, pen, along, across, [&](int64_t a0, int64_t c0, int64_t a1, int64_t c1) {
        linePixels(dx(a0, c0), dy(a0, c0), dx(a1, c1), dy(a1, c1), [&](int64_t x, int64_t y) {
            at.push_back(static_cast<uint32_t>((y - top) * screenWidth + (x - left)));
        });
    });
    std::sort(at.begin(), at.end());
    at.erase(std::unique(at.begin(), at.end()), at.end());
    box.left = static_cast<int>(left);
    box.top = static_cast<int>(top);
    box.width = static_cast<int>(right - left + 1);
    box.height = static_cast<int>(bottom - top + 1);
    return true;
}

// Sets the glyph's pixels from the origin (x, y), those on the screen. A glyph drawn over itself
// (the time line's date, every second) changes nothing, and marks nothing changed.
void setGlyph(Raster& r, int64_t x, int64_t y, const GlyphPixels& glyph) {
    if (glyph.at.empty()) return;
    const int64_t left = x + glyph.left, top = y + glyph.top;
    if (left >= 0 && left + glyph.width <= r.width && top >= 0 && top + glyph.height <= r.height) {
        uint8_t* corner = r.pixels + static_cast<size_t>(top) * static_cast<size_t>(r.width) +
                          static_cast<size_t>(left);
        bool changed = false;
        for (uint32_t at : glyph.at)
            if (corner[at] != r.colour) {
                corner[at] = r.colour;
                changed = true;
            }
        if (changed) {
            const int l = static_cast<int>(left), t = static_cast<int>(top);
            r.touch(l, l + glyph.width - 1, t);
            r.touch(l, l + glyph.width - 1, t + glyph.height - 1);
        }
        return;
    }
    const auto width = static_cast<uint32_t>(r.width);
    for (uint32_t at : glyph.at)
        r.plot(left + at % width, top + at / width, r.colour);
}

void drawStrokeText(Raster& r, GlyphCache& glyphs, const Placement& p, int font,
                    const StrokeFont& f, double along, double across, std::string_view text) {
    double pen = 0;
    std::vector<uint32_t> stroked; // a glyph not kept yet
    for (unsigned char code : text) {
        const StrokeGlyph& g = glyphOf(f, code);
        const int64_t penPixels = nearest(pen);
        // The glyph's origin: the text's start moved along it by the pen's whole pixels.
        const int64_t x = p.vertical ? p.x : p.x + penPixels;
        const int64_t y = p.vertical ? p.y + p.width - 1 - penPixels : p.y;
        const GlyphKey key{font, p.vertical, code, r.width, along, across, pen};
        GlyphPixels kept;
        bool found = glyphs.find(key, kept);
        if (!found && glyphs.keeps() &&
            strokeGlyph(f, g, pen, penPixels, along, across, p.vertical, r.width, stroked, kept)) {
            // Drawn from what was just stroked, kept or not (a glyph over the limit).
            glyphs.keep(key, stroked, kept);
            kept.at = stroked;
            found = true;
        }
        if (found) {
            setGlyph(r, x, y, kept);
        } else {
            forEachStroke(
                f, g, pen, along, across, [&](int64_t a0, int64_t c0, int64_t a1, int64_t c1) {
                    r.line(p.sx(a0, c0), p.sy(a0, c0), p.sx(a1, c1), p.sy(a1, c1), r.colour);
                });
        }
        pen += (g.right - g.left) * along;
    }
}

void drawText(Raster& r, GlyphCache& glyphs, const TextStyle& st, int x, int y,
              std::string_view text) {
    const Placement p{x, y, widthOf(st, text), st.direction == VERT_DIR};
    if (const StrokeFont* f = strokeFont(st.font)) {
        double along, across;
        strokeScale(st, along, across);
        drawStrokeText(r, glyphs, p, st.font, *f, along, across, text);
    } else {
        drawBitmapText(r, p, bitmapSize(st), text);
    }
}

} // namespace

// Font, direction and size outside their ranges are refused (grError, nothing changes); sizes
// above 10 draw as 10.
void Graphics::settextstyle(int font, int direction, int charsize) {
    if (tracer_.on()) tracer_.write(callLine("settextstyle", {font, direction, charsize}));
    if (font < DEFAULT_FONT || font > SMALL_FONT) {
        result_ = grInvalidFontNum;
        return;
    }
    if (direction != HORIZ_DIR && direction != VERT_DIR) {
        result_ = grError;
        return;
    }
    font_ = font;
    direction_ = direction;
    charSize_ = std::clamp(charsize, 0, 10);
}

// A zero or negative factor would leave no text (or divide by zero): refused, the user size stays.
void Graphics::setusercharsize(int multx, int divx, int multy, int divy) {
    if (tracer_.on()) tracer_.write(callLine("setusercharsize", {multx, divx, multy, divy}));
    if (multx <= 0 || divx <= 0 || multy <= 0 || divy <= 0) {
        result_ = grError;
        return;
    }
    multX_ = multx;
    divX_ = divx;
    multY_ = multy;
    divY_ = divy;
}

// Draws the text in the current style and colour.
void Graphics::drawTextAt(int x, int y, std::string_view text) {
    Raster r(*this);
    drawText(r, glyphs_, TextStyle{font_, direction_, charSize_, multX_, divX_, multY_, divY_}, x,
             y, text);
}

void Graphics::keepGlyphs(size_t mostPixels) {
    glyphs_.setLimit(mostPixels);
}

// The text's box and characters, for a display that shows texts as characters.
void Graphics::noteText(int x, int y, std::string_view text, bool follows) {
    const int along = textwidth(text), across = textheight(text);
    const bool vertical = direction_ == VERT_DIR;
    screen_.addText(TextRun{x, y, x + (vertical ? across : along), y + (vertical ? along : across),
                            vertical, follows, static_cast<uint8_t>(colour_ & 15),
                            std::string(text)});
}

void Graphics::outtext(std::string_view text) {
    if (tracer_.on()) tracer_.write("outtext " + quoted(text));
    if (open_) {
        const std::vector<TextRun>& texts = screen_.texts;
        const bool follows = direction_ == HORIZ_DIR && !texts.empty() &&
                             texts.back().right == curX_ && texts.back().top == curY_;
        drawTextAt(curX_, curY_, text);
        noteText(curX_, curY_, text, follows);
    }
    if (direction_ == HORIZ_DIR)
        curX_ +=
            widthOf(TextStyle{font_, direction_, charSize_, multX_, divX_, multY_, divY_}, text);
}

void Graphics::outtextxy(int x, int y, std::string_view text) {
    if (tracer_.on()) tracer_.write(callLine("outtextxy", {x, y}) + " " + quoted(text));
    if (open_) {
        drawTextAt(x, y, text);
        noteText(x, y, text, false);
    }
}

int Graphics::textwidth(std::string_view text) const {
    return widthOf(TextStyle{font_, direction_, charSize_, multX_, divX_, multY_, divY_}, text);
}

int Graphics::textheight(std::string_view /*text*/) const {
    return heightOf(TextStyle{font_, direction_, charSize_, multX_, divX_, multY_, divY_});
}

} // namespace orb
