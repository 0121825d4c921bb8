#include "display/terminal/text_picture.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "display/changed_columns.h"
#include "display/terminal/text_layout.h"

namespace orb {

namespace {

// The ANSI colour number (0-7 normal, 8-15 bright) of each screen colour: blue is ANSI 4, red
// ANSI 1, brown the normal yellow.
constexpr int kAnsiOf[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

// A run of unchanged cells shorter than this is written again rather than jumped over: a cursor
// move costs about as much.
constexpr int kLongestRewrite = 6;

// A hatch of thin lines on black (the pie's used part, the legend's boxes, the columns) averages
// to a dark shade of its colour, as near black as the colour or nearer: it takes its colour,
// since black would hide the fill. Only what is nearly black (each part under a quarter of the
// palette's 170) is black.
constexpr int kNearlyBlack = 43;

uint8_t nearestColour(int packed) {
    if (packed < 0) return 0; // transparent: nothing there
    const int r = (packed >> 16) & 0xFF, g = (packed >> 8) & 0xFF, b = packed & 0xFF;
    if (r < kNearlyBlack && g < kNearlyBlack && b < kNearlyBlack) return 0;
    int best = 0, bestDistance = INT_MAX;
    for (int i = 1; i < 16; ++i) {
        const int dr = r - kEgaPalette[i].r, dg = g - kEgaPalette[i].g, db = b - kEgaPalette[i].b;
        const int d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return static_cast<uint8_t>(best);
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void appendColours(std::string& out, const Cell& c, bool trueColour) {
    if (trueColour) {
        const Rgb f = kEgaPalette[c.foreground], b = kEgaPalette[c.background];
        out += "\x1b[38;2;" + std::to_string(f.r) + ';' + std::to_string(f.g) + ';' +
               std::to_string(f.b) + ";48;2;" + std::to_string(b.r) + ';' + std::to_string(b.g) +
               ';' + std::to_string(b.b) + 'm';
        return;
    }
    const int f = kAnsiOf[c.foreground], b = kAnsiOf[c.background];
    out += "\x1b[" + std::to_string(f < 8 ? 30 + f : 90 + f - 8) + ';' +
           std::to_string(b < 8 ? 40 + b : 100 + b - 8) + 'm';
}

// The frame's pixels with the strokes of the texts shown as characters taken out: each text's
// colour in its box becomes the colour most of the rest of the box has.
void removeTexts(std::vector<uint8_t>& pixels, const Framebuffer& frame,
                 const std::vector<size_t>& shownRuns) {
    pixels = frame.pixels;
    for (size_t index : shownRuns) {
        const TextRun& t = frame.texts[index];
        const int x0 = std::max(0, t.left), x1 = std::min(frame.width, t.right);
        const int y0 = std::max(0, t.top), y1 = std::min(frame.height, t.bottom);
        int count[16] = {};
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                ++count[pixels[static_cast<size_t>(y) * frame.width + x] & 15];
        count[t.colour] = -1;
        const auto behind = static_cast<uint8_t>(std::max_element(count, count + 16) - count);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                uint8_t& p = pixels[static_cast<size_t>(y) * frame.width + x];
                if (p == t.colour) p = behind;
            }
    }
}

} // namespace

TextPicture::TextPicture(Symbols symbols)
    : converter_(newSymbolConverter(symbols == Symbols::Quadrants, error_)), symbols_(symbols) {}

TextPicture::~TextPicture() = default;

// Cells [left, right) x [top, bottom) converted again from shapes_: each cell is 8 x 8 pixels
// to the converter, every pixel the mean of the frame's pixels it stands for (so a thin line
// still tints its cell), and no cell depends on another, so a part converts as the whole does.
void TextPicture::convert(int width, int height, int left, int top, int right, int bottom) {
    if (!converter_) return; // no text module: the shapes stay blank
    constexpr int kCell = 8;
    const int64_t wide = int64_t{columns_} * kCell, high = int64_t{rows_} * kCell;
    const int w = (right - left) * kCell, h = (bottom - top) * kCell;
    rgb_.resize(static_cast<size_t>(w) * h * 3);
    uint8_t* out = rgb_.data();
    for (int ty = 0; ty < h; ++ty) {
        const int64_t y = int64_t{top} * kCell + ty;
        const int y0 = static_cast<int>(y * height / high);
        const int y1 = std::max(y0 + 1, static_cast<int>((y + 1) * height / high));
        for (int tx = 0; tx < w; ++tx) {
            const int64_t x = int64_t{left} * kCell + tx;
            const int x0 = static_cast<int>(x * width / wide);
            const int x1 = std::max(x0 + 1, static_cast<int>((x + 1) * width / wide));
            int r = 0, g = 0, b = 0, n = 0;
            for (int sy = y0; sy < y1; ++sy)
                for (int sx = x0; sx < x1; ++sx) {
                    const Rgb c = kEgaPalette[shapes_[static_cast<size_t>(sy) * width + sx] & 15];
                    r += c.r;
                    g += c.g;
                    b += c.b;
                    ++n;
                }
            *out++ = static_cast<uint8_t>(r / n);
            *out++ = static_cast<uint8_t>(g / n);
            *out++ = static_cast<uint8_t>(b / n);
        }
    }
    const auto n = static_cast<size_t>(right - left) * static_cast<size_t>(bottom - top);
    converted_.resize(n);
    foregrounds_.resize(n);
    backgrounds_.resize(n);
    converter_->convert(rgb_.data(), right - left, bottom - top, converted_.data(),
                        foregrounds_.data(), backgrounds_.data());
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            Cell& cell = shapeCells_[static_cast<size_t>(y) * columns_ + x];
            const size_t i = static_cast<size_t>(y - top) * (right - left) + (x - left);
            cell.symbol = converted_[i];
            cell.foreground = nearestColour(foregrounds_[i]);
            cell.background = nearestColour(backgrounds_[i]);
            // Both halves of one colour: a blank, which copies as one.
            if (cell.foreground == cell.background) cell.symbol = U' ';
        }
}

const std::vector<Cell>& TextPicture::draw(const Framebuffer& frame, int columns, int rows) {
    std::vector<size_t> shownRuns;
    const std::vector<PlacedText> texts = placeTexts(frame, columns, rows, &shownRuns);
    removeTexts(shapes_, frame, shownRuns);
    const bool all = columns != columns_ || rows != rows_ || frame.width != width_ ||
                     frame.height != height_ || previous_.size() != shapes_.size();
    columns_ = columns;
    rows_ = rows;
    width_ = frame.width;
    height_ = frame.height;
    if (all) {
        shapeCells_.assign(static_cast<size_t>(columns) * rows, Cell{});
        convert(frame.width, frame.height, 0, 0, columns, rows);
    } else {
        // Only the cells over the pixels that changed (a cell more on each side, for the
        // rounding of where a cell's pixels begin).
        const size_t w = static_cast<size_t>(frame.width);
        int first = 0, last = frame.height - 1;
        while (first < frame.height &&
               std::memcmp(&shapes_[first * w], &previous_[first * w], w) == 0)
            ++first;
        if (first < frame.height) {
            while (std::memcmp(&shapes_[last * w], &previous_[last * w], w) == 0)
                --last;
            int left = frame.width, right = -1;
            for (int y = first; y <= last; ++y) {
                if (std::memcmp(&shapes_[y * w], &previous_[y * w], w) == 0) continue;
                const auto [l, r] = changedColumns(&shapes_[y * w], &previous_[y * w], frame.width);
                left = std::min(left, l);
                right = std::max(right, r);
            }
            convert(frame.width, frame.height, std::max(0, left * columns / frame.width - 1),
                    std::max(0, first * rows / frame.height - 1),
                    std::min(columns, (right + 1) * columns / frame.width + 2),
                    std::min(rows, (last + 1) * rows / frame.height + 2));
        }
    }
    previous_ = shapes_;
    cells_ = shapeCells_;
    for (const PlacedText& t : texts)
        for (size_t i = 0; i < t.text.size(); ++i) {
            Cell& cell = cells_[static_cast<size_t>(t.row) * columns + t.column + i];
            // Behind the letter the colour of the cell that is not the text's own.
            uint8_t behind = cell.symbol == U' '           ? cell.background
                             : cell.background != t.colour ? cell.background
                                                           : cell.foreground;
            if (behind == t.colour) behind = 0;
            cell = Cell{static_cast<char32_t>(t.text[i]), t.colour, behind};
        }
    return cells_;
}

void appendCellChanges(std::string& out, const std::vector<Cell>& shown,
                       const std::vector<Cell>& cells, const CellView& view, bool trueColour) {
    const int columns = view.columns, shownColumns = std::min(view.columns, view.columnsShown);
    const bool all = shown.size() != cells.size();
    bool coloured = false; // the colours of the cell before are set
    Cell last;
    for (int y = 0; y < view.rowsShown; ++y) {
        const Cell* row = &cells[static_cast<size_t>(y) * columns];
        const Cell* before = all ? nullptr : &shown[static_cast<size_t>(y) * columns];
        int x = 0;
        while (x < shownColumns) {
            if (before && row[x] == before[x]) {
                ++x;
                continue;
            }
            // A stretch of changes, joined over short runs of unchanged cells.
            int end = x + 1;
            for (int k = end; k < shownColumns && (!before || k - end < kLongestRewrite); ++k)
                if (!before || row[k] != before[k]) end = k + 1;
            out +=
                "\x1b[" + std::to_string(view.firstRow + y + 1) + ';' + std::to_string(x + 1) + 'H';
            for (; x < end; ++x) {
                const Cell& c = row[x];
                if (!coloured || c.foreground != last.foreground || c.background != last.background)
                    appendColours(out, c, trueColour);
                coloured = true;
                last = c;
                appendUtf8(out, c.symbol);
            }
        }
    }
}

} // namespace orb
