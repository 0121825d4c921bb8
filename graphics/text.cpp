// Text in the three fonts: the 8 x 8 bitmap font and the triplex and small stroked fonts.
#include <algorithm>
#include <cmath>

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
        return static_cast<int>(std::lround(strokeUnits(*f, text) * along));
    }
    return static_cast<int>(text.size()) * 8 * bitmapSize(st);
}

int heightOf(const TextStyle& st) {
    if (const StrokeFont* f = strokeFont(st.font)) {
        double along, across;
        strokeScale(st, along, across);
        return static_cast<int>(std::lround((f->descender + topOffset(*f)) * across)) + 1;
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

void drawStrokeText(Raster& r, const Placement& p, const StrokeFont& f, double along, double across,
                    std::string_view text) {
    const int top = topOffset(f);
    double pen = 0;
    for (unsigned char code : text) {
        const StrokeGlyph& g = glyphOf(f, code);
        const StrokePoint* pts = f.points + g.first;
        bool down = false;
        int64_t lastX = 0, lastY = 0;
        for (int i = 0; i < g.count; ++i) {
            if (pts[i].x == kPenUp) {
                down = false;
                continue;
            }
            const int64_t a = nearest(pen + (pts[i].x - g.left) * along);
            const int64_t c = nearest((pts[i].y + top) * across);
            const int64_t x = p.sx(a, c), y = p.sy(a, c);
            if (down) r.line(lastX, lastY, x, y, r.colour);
            lastX = x;
            lastY = y;
            down = true;
        }
        pen += (g.right - g.left) * along;
    }
}

void drawText(Raster& r, const TextStyle& st, int x, int y, std::string_view text) {
    const Placement p{x, y, widthOf(st, text), st.direction == VERT_DIR};
    if (const StrokeFont* f = strokeFont(st.font)) {
        double along, across;
        strokeScale(st, along, across);
        drawStrokeText(r, p, *f, along, across, text);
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

// Draws the text in the current style and colour, from the pixels kept when the same text was
// drawn at the same place lately.
void Graphics::drawKeptText(int x, int y, std::string_view text) {
    const TextStyle st{font_, direction_, charSize_, multX_, divX_, multY_, divY_};
    Raster r(*this);
    TextKey key{st.font, st.direction,  st.size,        st.multX,
                st.divX, st.multY,      st.divY,        x,
                y,       screen_.width, screen_.height, std::string(text)};
    if (const TextPixels* kept = texts_.find(key)) {
        for (uint32_t at : kept->at)
            r.pixels[at] = r.colour;
        if (!kept->at.empty()) {
            r.touch(kept->top);
            r.touch(kept->bottom - 1);
        }
        return;
    }
    TextPixels drawn;
    r.capture = &drawn.at;
    drawText(r, st, x, y, text);
    r.capture = nullptr;
    if (r.touched) {
        drawn.top = r.top;
        drawn.bottom = r.bottom;
    }
    texts_.keep(std::move(key), std::move(drawn));
}

void Graphics::outtext(std::string_view text) {
    if (tracer_.on()) tracer_.write("outtext " + quoted(text));
    if (open_) drawKeptText(curX_, curY_, text);
    if (direction_ == HORIZ_DIR)
        curX_ +=
            widthOf(TextStyle{font_, direction_, charSize_, multX_, divX_, multY_, divY_}, text);
}

void Graphics::outtextxy(int x, int y, std::string_view text) {
    if (tracer_.on()) tracer_.write(callLine("outtextxy", {x, y}) + " " + quoted(text));
    if (open_) drawKeptText(x, y, text);
}

int Graphics::textwidth(std::string_view text) const {
    return widthOf(TextStyle{font_, direction_, charSize_, multX_, divX_, multY_, divY_}, text);
}

int Graphics::textheight(std::string_view /*text*/) const {
    return heightOf(TextStyle{font_, direction_, charSize_, multX_, divX_, multY_, divY_});
}

} // namespace orb
