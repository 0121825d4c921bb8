#include "display/terminal/text_layout.h"

#include <algorithm>
#include <cstdint>
#include <span>

namespace orb {

namespace {

// Rows tried, in order, when a text's own row is taken by a neighbour.
constexpr int kRowSteps[] = {0, 1, -1, 2, -2};

// True when some pixel of the box still has the text's colour.
bool showsInk(const Framebuffer& frame, const TextRun& t) {
    const int x0 = std::max(0, t.left), x1 = std::min(frame.width, t.right);
    const int y0 = std::max(0, t.top), y1 = std::min(frame.height, t.bottom);
    for (int y = y0; y < y1; ++y) {
        const uint8_t* row = &frame.pixels[static_cast<size_t>(y) * frame.width];
        if (std::find(row + x0, row + x1, t.colour) != row + x1) return true;
    }
    return false;
}

bool boxesTouch(const TextRun& a, const TextRun& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

std::string printable(const std::string& text) {
    std::string out = text;
    for (char& c : out)
        if (c < 0x20 || c > 0x7E) c = '?';
    return out;
}

} // namespace

std::vector<PlacedText> placeTexts(const Framebuffer& frame, int columns, int rows,
                                   std::vector<size_t>* shownRuns) {
    std::vector<PlacedText> placed;
    std::vector<const TextRun*> runs; // beside `placed`, the run each came from
    if (columns <= 0 || rows <= 0 || frame.width <= 0 || frame.height <= 0) return placed;
    for (const TextRun& t : frame.texts) {
        // Spaces leave no pixels: they are kept, as the gaps between the pieces of a line.
        const bool spaces = t.text.find_first_not_of(' ') == std::string::npos;
        if (t.text.empty() || (!spaces && !showsInk(frame, t))) continue;
        PlacedText p{0, 0, t.colour, printable(t.text)};
        const int length = static_cast<int>(p.text.size());
        // The middle of the box; a vertical text is laid across it like a horizontal one.
        const int64_t middleY = (int64_t{t.top} + t.bottom) / 2;
        const int64_t left = t.vertical ? (int64_t{t.left} + t.right) / 2 -
                                              int64_t{length} * frame.width / columns / 2
                                        : t.left;
        int column = static_cast<int>((left * columns + frame.width / 2) / frame.width);
        // Drawn on where the text before it stopped: it goes on from that one's last character,
        // so that the pieces read as the one line they make on the screen ("09:05:12").
        const bool goesOn = t.follows && !placed.empty() && runs.back()->top == t.top &&
                            runs.back()->right == t.left;
        if (goesOn) column = placed.back().column + static_cast<int>(placed.back().text.size());
        column = std::clamp(column, 0, std::max(0, columns - length));
        const int home = std::clamp(static_cast<int>(middleY * rows / frame.height), 0, rows - 1);
        auto clashes = [&](int row) {
            for (size_t i = 0; i < placed.size(); ++i) {
                const PlacedText& q = placed[i];
                if (q.row == row && q.column < column + length &&
                    column < q.column + static_cast<int>(q.text.size()) && !boxesTouch(*runs[i], t))
                    return true;
            }
            return false;
        };
        p.row = goesOn ? placed.back().row : home;
        for (int step : goesOn ? std::span<const int>() : std::span<const int>(kRowSteps)) {
            const int row = home + step;
            if (row >= 0 && row < rows && !clashes(row)) {
                p.row = row;
                break;
            }
        }
        p.column = column;
        if (length > columns) p.text.resize(static_cast<size_t>(columns));
        placed.push_back(std::move(p));
        runs.push_back(&t);
        if (shownRuns) shownRuns->push_back(static_cast<size_t>(&t - frame.texts.data()));
    }
    return placed;
}

} // namespace orb
