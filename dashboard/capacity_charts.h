#pragma once
#include "core/records.h"
#include "graphics/graphics.h"

namespace orb {

// The memory pie's free slice in degrees and the free share in whole per cent, from the free
// memory and the BIOS base memory in K. A zero base (never reported by a BIOS) gives 0 and 0.
struct MemoryShare {
    double angle = 0;
    int64_t percent = 0;
};
MemoryShare memoryShare(int64_t freeMemoryK, int64_t baseMemoryK);

// The drive pie, the memory pie and its texts, the legend, the 3-D columns with their labels, the
// free byte line and the headline. Asks the BIOS for the base memory at every drawing.
void drawCapacityCharts(Graphics& gfx, Machine& machine, const DriveReport& report,
                        const SystemProfile& profile, const ViewState& view);

} // namespace orb
