#pragma once
#include "core/records.h"
#include "graphics/graphics.h"

namespace orb {

// The drive title and remote note, the mouse and prompt lines and the system panel.
void drawInfoPanel(Graphics& gfx, const DriveReport& report, const SystemProfile& profile,
                   const ViewState& view);

// The colour of the drive title and remote note: light red while half the drive or more is free.
int driveTitleColour(const DriveReport& report);

// Whether the panel has a CD-ROM line: exactly one CD-ROM letter, on B: to Z:.
bool cdromLineShown(const SystemProfile& profile);

} // namespace orb
