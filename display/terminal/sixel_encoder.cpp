/*
 * Writes a rectangle of the picture as sixel text: a header with the size, the 16 palette colours,
 * then bands of six rows. Each band is gathered into per-column bit masks first, then written once
 * for each colour it contains, with equal neighbours joined into runs.
 */
#include "display/terminal/sixel_encoder.h"

#include <array>
#include <cstdio>
#include <vector>

namespace orb {

namespace {

// Scales 0-255 to sixel's 0-100, rounded to nearest: 170 gives 17127 / 255 = 67.
int percent(uint8_t v) {
    return (v * 100 + 127) / 255;
}

void appendNumber(std::string& out, int n) {
    char text[16];
    int length = std::snprintf(text, sizeof text, "%d", n);
    out.append(text, static_cast<size_t>(length));
}

// One run of a sixel character, with the repeat introducer where it is shorter.
void appendRun(std::string& out, char sixel, int count) {
    // Four is the first count where the repeat is shorter: "!4~" against "~~~~"; at three both
    // take three characters.
    if (count > 3) {
        out += '!';
        appendNumber(out, count);
        out += sixel;
    } else {
        out.append(static_cast<size_t>(count), sixel);
    }
}

} // namespace

void appendSixel(std::string& out, const TerminalPicture& picture, int top, int bottom, int left,
                 int right) {
    const int width = right - left;
    if (bottom <= top || width <= 0) return;
    // P2 = 1: pixels that no colour sets keep what was there.
    out += "\x1bP0;1;0q\"1;1;";
    appendNumber(out, width);
    out += ';';
    appendNumber(out, bottom - top);
    for (int c = 0; c < 16; ++c) {
        out += '#';
        appendNumber(out, c);
        out += ";2;";
        appendNumber(out, percent(kEgaPalette[c].r));
        out += ';';
        appendNumber(out, percent(kEgaPalette[c].g));
        out += ';';
        appendNumber(out, percent(kEgaPalette[c].b));
    }
    // bits[x][c] has bit r set where row r of the band shows colour c in column x, so each pixel
    // lands in exactly one colour's mask.
    std::vector<std::array<uint8_t, 16>> bits(static_cast<size_t>(width));
    for (int band = top; band < bottom; band += 6) {
        for (auto& column : bits)
            column.fill(0);
        unsigned used = 0;
        // Rows at or past `bottom` set no bit: with rows 0 to 8, the second band fills only bits 0
        // and 1.
        for (int r = 0; r < 6 && band + r < bottom; ++r) {
            const uint8_t* line = picture.line(band + r);
            for (int x = 0; x < width; ++x) {
                uint8_t c = line[(left + x) / picture.scale] & 0x0F;
                bits[static_cast<size_t>(x)][c] |= static_cast<uint8_t>(1u << r);
                used |= 1u << c;
            }
        }
        bool first = true;
        for (int c = 0; c < 16; ++c) {
            if (!(used & (1u << c))) continue;
            // '$' returns to the left edge of the same band, so the next colour is laid over the
            // previous ones.
            if (!first) out += '$';
            first = false;
            out += '#';
            appendNumber(out, c);
            // Runs of one sixel; the empty run at the end of the line is left out.
            char run = 0;
            int count = 0;
            for (int x = 0; x < width; ++x) {
                // Six bits give 63 ('?', no pixel) to 126 ('~', all six), so the initial run of 0
                // never matches and the first column starts a new run.
                char sixel = static_cast<char>(63 + bits[static_cast<size_t>(x)][c]);
                if (sixel == run) {
                    ++count;
                    continue;
                }
                if (count) appendRun(out, run, count);
                run = sixel;
                count = 1;
            }
            if (count && run != 63) appendRun(out, run, count);
        }
        // '-' moves down to the next band.
        out += '-';
    }
    out += "\x1b\\";
}

} // namespace orb
