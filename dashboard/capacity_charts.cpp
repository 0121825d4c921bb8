#include "dashboard/capacity_charts.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "core/helpers.h"
#include "dashboard/figure_units.h"
#include "dashboard/stroked_style.h"
#include "machine/runtime.h"

namespace orb {

using namespace bgi;

namespace {

// Narrows in two steps: truncated settles values that are not numbers (0) or exceed 64 bits, then
// the result is held within int, so 3e9 gives INT32_MAX instead of wrapping. It serves pixel rows
// as well as degrees.
int angle(double degrees) {
    int64_t whole = truncated(degrees);
    if (whole > INT32_MAX) return INT32_MAX;
    if (whole < INT32_MIN) return INT32_MIN;
    return static_cast<int>(whole);
}

// Top of a column standing on maxY - 20 whose height is 200 times its share of the drive. A drive
// without a total has no shares: its column is flat.
int barTop(int maxY, double part, double totalK) {
    // Written as a negated test so that a total that is not a number also takes this branch, along
    // with zero and negative ones.
    if (!(totalK > 0)) return maxY - 20;
    // Rows count downwards, so a larger share gives a smaller row. With maxY 479, a quarter of the
    // drive gives 479 - 50 - 20 = 409, and the whole drive gives 259, level with the top of the
    // TOTAL column.
    return angle(maxY - 200 * part / totalK - 20);
}

// Two texts, the second where the first leaves off.
void textPair(Graphics& gfx, int x, int y, const std::string& first, const std::string& second) {
    // outtext moves the current position to the end of what it drew, so the second text needs no
    // width calculation. This holds for horizontal text, the only direction used with this helper.
    gfx.moveto(x, y);
    gfx.outtext(first);
    gfx.outtext(second);
}

// A memory figure as drawn: its digits and the letter of its unit.
struct MemoryFigure {
    std::string text, unit;
};

// A host's figure too wide for its place takes the next unit; a negative one (no machine gives
// it) is drawn as it is.
MemoryFigure memoryFigure(int64_t value, int unit, uint64_t limit) {
    // Must come before the cast below, which would turn a negative value into a huge unsigned one.
    if (value < 0) return {std::to_string(value), unitPrefix(unit)};
    const UnitFigure f = fitFigure(static_cast<uint64_t>(value), unit, limit);
    return {std::to_string(f.value), unitPrefix(f.unit)};
}

// The extended memory comes as decimal text; text that is not a figure of 64 bits is drawn as it
// is, in K.
MemoryFigure extendedFigure(const std::string& text) {
    uint64_t value = 0;
    // Nineteen digits is the longest length that cannot overflow: 9999999999999999999 still fits
    // in 64 unsigned bits, while some figures of twenty digits do not.
    bool whole = !text.empty() && text.size() <= 19;
    for (char c : text) {
        if (c < '0' || c > '9') whole = false;
        // Stops adding at the first character that is not a digit; "3072" builds up as 3, 30, 307,
        // 3072.
        if (whole) value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    // A figure within the limit is also returned as the original text, so it is not formatted
    // again and any leading zeros stay.
    if (!whole || value <= kFigureLimit) return {text, "K"};
    const UnitFigure f = fitFigure(value, kUnitK, kFigureLimit);
    return {std::to_string(f.value), unitPrefix(f.unit)};
}

} // namespace

// The values below are matched to the members of MemoryTexts by position, and all of them are
// strings, so a changed order in either place would still compile but put texts in the wrong
// spots. The free K figure is used twice, beside the pie and inside it.
MemoryTexts memoryTexts(const SystemProfile& profile) {
    const MemoryFigure freeK = memoryFigure(profile.freeMemoryK, kUnitK, kFigureLimit);
    const MemoryFigure extended = extendedFigure(profile.extendedMemoryText);
    const MemoryFigure freeBytes = memoryFigure(profile.freeMemoryBytes, 0, kByteLineLimit);
    return {freeK.text,     freeK.unit + " Low memory",
            extended.text,  extended.unit + " Ext memory ",
            freeK.text,     freeK.unit,
            freeBytes.text, freeBytes.unit + "Bytes"};
}

namespace {

// Angles run counter-clockwise from the three o'clock position. The used part starts there and the
// free part fills the rest up to 360, so usedDegrees 90 hatches the upper right quarter.
void drawDrivePie(Graphics& gfx, const ChartFigures& f, int midX, int midY) {
    gfx.setcolor(WHITE);
    gfx.setfillstyle(HATCH_FILL, GREEN);
    gfx.pieslice(midX / 2, midY, 0, f.usedDegrees, midY / 2);
    gfx.setfillstyle(SOLID_FILL, YELLOW);
    gfx.pieslice(midX / 2, midY, f.usedDegrees, 360, midY / 2);
}

// The slice that starts at 0 is the free memory here, so hatching means free in this pie but used
// in the drive pie. Everything hangs on x, the centre column of the drive pie, and moves with it.
void drawMemory(Graphics& gfx, const ChartFigures& f, int midX, int midY) {
    const int x = midX / 2;

    gfx.setcolor(WHITE);
    gfx.setfillstyle(HATCH_FILL, LIGHTBLUE);
    gfx.pieslice(x + 195, midY, 0, f.memoryDegrees, 40);
    gfx.setfillstyle(SOLID_FILL, MAGENTA);
    gfx.pieslice(x + 195, midY, f.memoryDegrees, 360, 40);

    const MemoryTexts& texts = f.memory;
    strokedStyle(gfx, SMALL_FONT, HORIZ_DIR, 4, 2, 4, 2, LIGHTRED);
    textPair(gfx, x + 240, midY - 40, texts.lowFigure, texts.lowLabel);
    strokedStyle(gfx, SMALL_FONT, HORIZ_DIR, 4, 2, 4, 2, LIGHTGREEN);
    textPair(gfx, x + 240, midY - 20, texts.extendedFigure, texts.extendedLabel);
    strokedStyle(gfx, SMALL_FONT, HORIZ_DIR, 2, 2, 2, 2, YELLOW);
    gfx.outtextxy(x + 188, midY, "MEM");
    strokedStyle(gfx, SMALL_FONT, HORIZ_DIR, 3, 2, 3, 2, YELLOW);
    textPair(gfx, x + 163, midY + 45, std::to_string(f.memoryPercent), "% free");
    strokedStyle(gfx, SMALL_FONT, HORIZ_DIR, 3, 2, 3, 2, YELLOW);
    textPair(gfx, x + 180, midY + 10, texts.pieFigure, texts.pieUnit);
    strokedStyle(gfx, SMALL_FONT, HORIZ_DIR, 3, 2, 2, 2, WHITE);
    gfx.outtextxy(x + 170, midY + 60, texts.bytesFigure);
    strokedStyle(gfx, SMALL_FONT, HORIZ_DIR, 3, 2, 2, 2, LIGHTCYAN);
    gfx.outtextxy(x + 174, midY + 70, texts.bytesCaption);
}

// Each entry repeats the fill and colour that its share has in the columns, and for free and used
// also in the drive pie; the two must change together for the legend to stay true.
void drawLegend(Graphics& gfx, const ChartFigures& f, int midX, int midY) {
    struct Entry {
        int top, pattern, colour;
        // References into the caller's figures, not copies; the entries must not outlive f.
        const std::string& figure;
        const std::string& label;
    };
    const Entry entries[3] = {
        {midY - 160, SOLID_FILL, YELLOW, f.freeFigure, f.freeLabel},
        {midY - 120, HATCH_FILL, GREEN, f.usedFigure, f.usedLabel},
        {midY - 80, INTERLEAVE_FILL, RED, f.totalFigure, f.totalLabel},
    };
    for (const Entry& e : entries) {
        gfx.setfillstyle(e.pattern, e.colour);
        gfx.bar(midX + 20, e.top, midX + 50, e.top + 30);
        strokedStyle(gfx, TRIPLEX_FONT, HORIZ_DIR, 5, 5, 4, 5, LIGHTCYAN);
        textPair(gfx, midX + 80, e.top, e.figure, e.label);
    }
}

// The current colour draws the outlines and the fill style the faces. The TOTAL column has a fixed
// height of 200 rows, the scale against which barTop measures the other two.
void drawColumns(Graphics& gfx, const ChartFigures& f, int maxY, int midX) {
    const int bottom = maxY - 20;
    gfx.setcolor(LIGHTCYAN);
    gfx.setfillstyle(SOLID_FILL, YELLOW);
    gfx.bar3d(midX + 80, f.freeBarTop, midX + 120, bottom, 15, 1);
    gfx.setfillstyle(HATCH_FILL, GREEN);
    gfx.bar3d(midX + 160, f.usedBarTop, midX + 200, bottom, 15, 1);
    gfx.setfillstyle(INTERLEAVE_FILL, RED);
    gfx.bar3d(midX + 240, maxY - 220, midX + 280, bottom, 15, 1);
}

void drawColumnLabels(Graphics& gfx, int maxY, int midX) {
    strokedStyle(gfx, SMALL_FONT, VERT_DIR, 9, 2, 3, 2, LIGHTBLUE);
    gfx.outtextxy(midX + 90, maxY - 160, "FREE");
    // Only the colour changes; the vertical font and size set above carry over to the next two
    // labels.
    gfx.setcolor(WHITE);
    gfx.outtextxy(midX + 170, maxY - 160, "USED");
    gfx.outtextxy(midX + 250, maxY - 175, "TOTAL");
}

void drawHeadline(Graphics& gfx, const ChartFigures& f, int midX, int midY) {
    strokedStyle(gfx, TRIPLEX_FONT, HORIZ_DIR, 4, 2, 3, 2, LIGHTCYAN);
    textPair(gfx, midX - 150, midY - 220, f.freePercent, "%");
    // Changing the colour leaves the current position alone, so " Free" continues straight after
    // the per cent sign.
    gfx.setcolor(LIGHTGREEN);
    gfx.outtext(" Free");
}

} // namespace

MemoryShare memoryShare(int64_t freeMemoryK, int64_t baseMemoryK, bool heldToBase) {
    MemoryShare share;
    if (baseMemoryK != 0) {
        // The program counts 110 K more free than the largest block: on a host whose total is
        // small (or all of it free) that alone would pass the whole.
        if (heldToBase) freeMemoryK = std::clamp<int64_t>(freeMemoryK, 0, baseMemoryK);
        const double freeK = static_cast<double>(freeMemoryK);
        const double baseK = static_cast<double>(baseMemoryK);
        share.angle = freeK * 360 / baseK;
        share.percent = truncated(freeK / baseK * 100);
    }
    return share;
}

ChartFigures chartFigures(const DriveReport& report, const SystemProfile& profile,
                          int64_t baseMemoryK, int maxY, bool heldToBase) {
    ChartFigures f;
    f.usedDegrees = angle(report.usedAngle);
    f.freeBarTop = barTop(maxY, report.freeK, report.totalK);
    f.usedBarTop = barTop(maxY, report.usedK, report.totalK);
    f.freeFigure = report.freeFigureText;
    f.freeLabel = report.freeLabel;
    f.usedFigure = report.usedFigureText;
    f.usedLabel = report.usedLabel;
    f.totalFigure = report.totalFigureText;
    f.totalLabel = report.totalLabel;
    f.freeBytes = report.freeBytesText;
    f.freePercent = report.freePercentText;
    // Wide host figures stay whole in double; a zero base (never reported by a BIOS) shows as an
    // empty pie and 0 %.
    const MemoryShare share = memoryShare(profile.freeMemoryK, baseMemoryK, heldToBase);
    f.memoryDegrees = angle(share.angle);
    f.memoryPercent = share.percent;
    f.memory = memoryTexts(profile);
    return f;
}

void drawCapacityCharts(Graphics& gfx, Machine& machine, const DriveReport& report,
                        const SystemProfile& profile, const ViewState& view) {
    const int maxY = view.maxY, midX = view.midX, midY = view.midY;
    // The BIOS is asked for the base memory at every drawing.
    const ChartFigures f =
        chartFigures(report, profile, biosmemory(machine), maxY, machine.liveFigures());
    drawDrivePie(gfx, f, midX, midY);
    drawMemory(gfx, f, midX, midY);
    drawLegend(gfx, f, midX, midY);
    drawColumns(gfx, f, maxY, midX);
    strokedStyle(gfx, SMALL_FONT, HORIZ_DIR, 3, 2, 3, 2, LIGHTCYAN);
    textPair(gfx, midX - 240, maxY - 115, f.freeBytes, " Bytes Free");
    drawColumnLabels(gfx, maxY, midX);
    drawHeadline(gfx, f, midX, midY);
}

} // namespace orb
