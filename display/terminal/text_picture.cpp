#include "display/terminal/text_picture.h"

#include <chafa.h>

#include <algorithm>
#include <climits>

#include "display/terminal/text_layout.h"

namespace orb {

namespace {

// The ANSI colour number (0-7 normal, 8-15 bright) of each screen colour: blue is ANSI 4, red
// ANSI 1, brown the normal yellow.
constexpr int kAnsiOf[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

// A run of unchanged cells shorter than this is written again rather than jumped over: a cursor
// move costs about as much.
constexpr int kLongestRewrite = 6;

uint8_t nearestColour(int packed) {
    if (packed < 0) return 0; // transparent: nothing there
    const int r = (packed >> 16) & 0xFF, g = (packed >> 8) & 0xFF, b = packed & 0xFF;
    int best = 0, bestDistance = INT_MAX;
    for (int i = 0; i < 16; ++i) {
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

// The converter for one grid size, made again when the size changes.
struct TextPicture::Converter {
    ChafaSymbolMap* symbols = nullptr;
    ChafaCanvasConfig* config = nullptr;
    ChafaCanvas* canvas = nullptr;
    int columns = 0, rows = 0;

    Converter(Symbols set, int c, int r) : columns(c), rows(r) {
        symbols = chafa_symbol_map_new();
        chafa_symbol_map_add_by_tags(
            symbols,
            set == Symbols::HalfBlocks
                ? static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_SPACE | CHAFA_SYMBOL_TAG_SOLID |
                                               CHAFA_SYMBOL_TAG_HHALF)
                : static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_SPACE | CHAFA_SYMBOL_TAG_SOLID |
                                               CHAFA_SYMBOL_TAG_HALF | CHAFA_SYMBOL_TAG_QUAD));
        config = chafa_canvas_config_new();
        chafa_canvas_config_set_geometry(config, c, r);
        chafa_canvas_config_set_canvas_mode(config, CHAFA_CANVAS_MODE_TRUECOLOR);
        chafa_canvas_config_set_color_extractor(config, CHAFA_COLOR_EXTRACTOR_MEDIAN);
        chafa_canvas_config_set_dither_mode(config, CHAFA_DITHER_MODE_NONE);
        chafa_canvas_config_set_symbol_map(config, symbols);
        canvas = chafa_canvas_new(config);
    }
    ~Converter() {
        chafa_canvas_unref(canvas);
        chafa_canvas_config_unref(config);
        chafa_symbol_map_unref(symbols);
    }
};

TextPicture::TextPicture(Symbols symbols) : symbols_(symbols) {
    // The conversion runs on the caller's thread: ORB starts no thread of its own.
    chafa_set_n_threads(1);
}

TextPicture::~TextPicture() = default;

const std::vector<Cell>& TextPicture::draw(const Framebuffer& frame, int columns, int rows) {
    if (!converter_ || converter_->columns != columns || converter_->rows != rows)
        converter_ = std::make_unique<Converter>(symbols_, columns, rows);
    std::vector<size_t> shownRuns;
    const std::vector<PlacedText> texts = placeTexts(frame, columns, rows, &shownRuns);
    removeTexts(shapes_, frame, shownRuns);
    rgb_.resize(shapes_.size() * 3);
    for (size_t i = 0; i < shapes_.size(); ++i) {
        const Rgb c = kEgaPalette[shapes_[i] & 15];
        rgb_[3 * i] = c.r;
        rgb_[3 * i + 1] = c.g;
        rgb_[3 * i + 2] = c.b;
    }
    chafa_canvas_draw_all_pixels(converter_->canvas, CHAFA_PIXEL_RGB8, rgb_.data(), frame.width,
                                 frame.height, frame.width * 3);
    cells_.assign(static_cast<size_t>(columns) * rows, Cell{});
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x) {
            Cell& cell = cells_[static_cast<size_t>(y) * columns + x];
            gint fg = 0, bg = 0;
            chafa_canvas_get_raw_colors_at(converter_->canvas, x, y, &fg, &bg);
            cell.symbol = chafa_canvas_get_char_at(converter_->canvas, x, y);
            cell.foreground = nearestColour(fg);
            cell.background = nearestColour(bg);
            // Both halves of one colour: a blank, which copies as one.
            if (cell.foreground == cell.background) cell.symbol = U' ';
        }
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
