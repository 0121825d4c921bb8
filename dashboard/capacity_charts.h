#pragma once
#include <string>

#include "core/records.h"
#include "graphics/graphics.h"
#include "machine/machine.h"

namespace orb {

// The memory pie's free slice in degrees and the free share in whole per cent, from the free
// memory and the BIOS base memory in K. A zero base (never reported by a BIOS) gives 0 and 0.
// `heldToBase`: the share is held to 0-100 % (360 degrees), as on a machine whose figures follow
// the system; otherwise it comes out as the classic arithmetic gives it.
struct MemoryShare {
    double angle = 0;
    int64_t percent = 0;
};
MemoryShare memoryShare(int64_t freeMemoryK, int64_t baseMemoryK, bool heldToBase);

// The memory texts as the dashboard draws them: each figure in the unit that fits its place.
struct MemoryTexts {
    std::string lowFigure, lowLabel;           // "592" " Low memory" beside the pie
    std::string extendedFigure, extendedLabel; // "3072" "K Ext memory "
    std::string pieFigure, pieUnit;            // the free K in the pie
    std::string bytesFigure, bytesCaption;     // the free bytes under the pie, "Bytes"
    bool operator==(const MemoryTexts&) const = default;
};
MemoryTexts memoryTexts(const SystemProfile& profile);

// Everything the charts draw that comes from the drive's and the memory's figures, as drawn: two
// equal sets of figures draw the same charts.
struct ChartFigures {
    int usedDegrees = 0;                // the drive pie's used slice
    int freeBarTop = 0, usedBarTop = 0; // the columns
    std::string freeFigure, freeLabel, usedFigure, usedLabel, totalFigure, totalLabel; // legend
    std::string freeBytes, freePercent; // the byte line and the headline
    int memoryDegrees = 0;              // the memory pie's free slice
    int64_t memoryPercent = 0;
    MemoryTexts memory;
    bool operator==(const ChartFigures&) const = default;
};
ChartFigures chartFigures(const DriveReport& report, const SystemProfile& profile,
                          int64_t baseMemoryK, int maxY, bool heldToBase);

// The drive pie, the memory pie and its texts, the legend, the 3-D columns with their labels, the
// free byte line and the headline. Asks the BIOS for the base memory at every drawing.
void drawCapacityCharts(Graphics& gfx, Machine& machine, const DriveReport& report,
                        const SystemProfile& profile, const ViewState& view);

} // namespace orb
