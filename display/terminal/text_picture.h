#pragma once
#include <memory>
#include <string>
#include <vector>

#include "display/framebuffer.h"
#include "display/terminal/symbol_converter.h"

namespace orb {

// One character cell of the terminal: a symbol in a foreground colour on a background colour,
// both colour numbers 0-15 of the screen.
struct Cell {
    char32_t symbol = U' ';
    uint8_t foreground = 7, background = 0;
    bool operator==(const Cell&) const = default;
};

// Which block symbols the picture may use: half blocks are in every terminal font (the Linux
// console's included), quadrants in most.
enum class Symbols { HalfBlocks, Quadrants };

// The frame as character cells: shapes as block symbols converted by libchafa (the text module),
// each text laid over them as characters (see placeTexts). Keeps the converter between frames.
class TextPicture {
  public:
    explicit TextPicture(Symbols symbols);
    ~TextPicture();
    TextPicture(const TextPicture&) = delete;
    TextPicture& operator=(const TextPicture&) = delete;

    // The frame on `columns` x `rows` cells, row by row.
    const std::vector<Cell>& draw(const Framebuffer& frame, int columns, int rows);
    // Whether the text module that makes the block symbols was loaded; `error` says why not.
    bool converts() const { return converter_ != nullptr; }
    const std::string& error() const { return error_; }

  private:
    void convert(int width, int height, int left, int top, int right, int bottom);
    std::string error_;
    std::unique_ptr<SymbolConverter> converter_;
    Symbols symbols_;
    int columns_ = 0, rows_ = 0, width_ = 0, height_ = 0; // of the last draw
    std::vector<uint8_t> shapes_;                         // the frame without the texts' strokes
    std::vector<uint8_t> previous_;                       // shapes_ of the last draw
    std::vector<uint8_t> rgb_;
    std::vector<char32_t> converted_; // a conversion's symbols and colours, cell by cell
    std::vector<int32_t> foregrounds_, backgrounds_;
    std::vector<Cell> shapeCells_; // the shapes as symbols, before the texts
    std::vector<Cell> cells_;
};

// The part of the cells a terminal shows: `columns` wide, the first `rowsShown` rows and
// `columnsShown` columns of them, on the terminal's rows from `firstRow` (0-based) down.
struct CellView {
    int columns = 0, columnsShown = 0, rowsShown = 0, firstRow = 0;
};

// Appends what turns the cells shown into `cells`: only the cells that differ, or all of them
// when `shown` is empty. Colours are the 16 ANSI colours, or the screen's exact RGB with
// `trueColour`.
void appendCellChanges(std::string& out, const std::vector<Cell>& shown,
                       const std::vector<Cell>& cells, const CellView& view, bool trueColour);

} // namespace orb
