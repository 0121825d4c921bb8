#pragma once
#include "core/records.h"
#include "graphics/graphics.h"

namespace orb {

// The drive pie, the memory pie and its texts, the legend, the 3-D columns with their labels, the
// free byte line and the headline. Asks the BIOS for the base memory at every drawing.
void drawCapacityCharts(Graphics& gfx, Machine& machine, const DriveReport& report,
                        const SystemProfile& profile, const ViewState& view);

} // namespace orb
