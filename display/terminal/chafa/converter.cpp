// The text module (orb-text.so): the screen's shapes turned into block symbols by libchafa,
// loaded by the program only to show the screen as characters.
#include <chafa.h>

#include "display/terminal/symbol_converter.h"

namespace orb {

namespace {

// The converter's settings, and a canvas of the size of the rectangle of cells converted.
class ChafaConverter : public SymbolConverter {
  public:
    explicit ChafaConverter(bool quadrants) {
        // The conversion runs on the caller's thread: ORB starts no thread of its own.
        chafa_set_n_threads(1);
        symbols_ = chafa_symbol_map_new();
        chafa_symbol_map_add_by_tags(
            symbols_,
            quadrants
                ? static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_SPACE | CHAFA_SYMBOL_TAG_SOLID |
                                               CHAFA_SYMBOL_TAG_HALF | CHAFA_SYMBOL_TAG_QUAD)
                : static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_SPACE | CHAFA_SYMBOL_TAG_SOLID |
                                               CHAFA_SYMBOL_TAG_HHALF));
        config_ = chafa_canvas_config_new();
        chafa_canvas_config_set_canvas_mode(config_, CHAFA_CANVAS_MODE_TRUECOLOR);
        chafa_canvas_config_set_color_extractor(config_, CHAFA_COLOR_EXTRACTOR_MEDIAN);
        chafa_canvas_config_set_dither_mode(config_, CHAFA_DITHER_MODE_NONE);
        chafa_canvas_config_set_symbol_map(config_, symbols_);
    }
    ChafaConverter(const ChafaConverter&) = delete;
    ChafaConverter& operator=(const ChafaConverter&) = delete;
    ~ChafaConverter() override {
        if (canvas_) chafa_canvas_unref(canvas_);
        chafa_canvas_config_unref(config_);
        chafa_symbol_map_unref(symbols_);
    }

    void convert(const uint8_t* rgb, int columns, int rows, char32_t* symbols, int32_t* foreground,
                 int32_t* background) override {
        ChafaCanvas* canvas = canvasOf(columns, rows);
        const int w = columns * 8, h = rows * 8;
        chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGB8, rgb, w, h, w * 3);
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < columns; ++x) {
                gint fg = 0, bg = 0;
                chafa_canvas_get_raw_colors_at(canvas, x, y, &fg, &bg);
                const int i = y * columns + x;
                symbols[i] = chafa_canvas_get_char_at(canvas, x, y);
                foreground[i] = fg;
                background[i] = bg;
            }
    }

  private:
    // The canvas of the last conversion, kept for the next of the same size (the clock's cells).
    ChafaCanvas* canvasOf(int columns, int rows) {
        if (canvas_ && columns == canvasColumns_ && rows == canvasRows_) return canvas_;
        if (canvas_) chafa_canvas_unref(canvas_);
        chafa_canvas_config_set_geometry(config_, columns, rows);
        canvas_ = chafa_canvas_new(config_);
        canvasColumns_ = columns;
        canvasRows_ = rows;
        return canvas_;
    }

    ChafaSymbolMap* symbols_ = nullptr;
    ChafaCanvasConfig* config_ = nullptr;
    ChafaCanvas* canvas_ = nullptr;
    int canvasColumns_ = 0, canvasRows_ = 0;
};

} // namespace

} // namespace orb

extern "C" __attribute__((visibility("default"))) orb::SymbolConverter*
orbNewSymbolConverter(bool quadrants) {
    return new orb::ChafaConverter(quadrants);
}
