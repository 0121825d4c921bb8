#pragma once
#include <string>
#include <vector>

#include "display/framebuffer.h"

namespace orb {

// A text of the frame as one row of characters on a grid of cells that covers the frame.
struct PlacedText {
    int row = 0, column = 0; // of the first character, 0-based
    uint8_t colour = 15;
    std::string text; // printable ASCII: every other byte shows as '?'
    bool operator==(const PlacedText&) const = default;
};

// Where the frame's texts land on a grid of `columns` x `rows` cells, in the order they were
// drawn (a later text wins a cell it shares with an earlier one). Each text goes to the cell
// nearest its box's left side and middle, moved left as far as it needs to end on the grid; a
// text whose box does not touch an earlier text's box but would share its cells moves to the
// nearest row (up to two away) where it shares none, so texts side by side on the screen stay
// whole. A text none of whose pixels shows its colour any more was drawn over, and is left out.
// `shownRuns`, when given, receives the index in frame.texts of each text placed.
std::vector<PlacedText> placeTexts(const Framebuffer& frame, int columns, int rows,
                                   std::vector<size_t>* shownRuns = nullptr);

} // namespace orb
