#pragma once
#include "app/program.h"

namespace orb {

// The graphics driver and the two stroked fonts that start-up registers, in that order.
struct LinkedGraphics {
    const LinkedObject* driver;
    const LinkedObject* triplex;
    const LinkedObject* small;
};

// The objects linked into this program: EGAVGA_driver, triplex_font, small_font.
LinkedGraphics linkedGraphics();

// Start-up: the measurements in their fixed order, the random generator, the command line, the
// driver and fonts. Returns 0, or the exit status of a start-up failure. The plain form uses the
// linked objects.
int startUp(Program& program);
// The measurements of start-up that tell the machine (processor, clock, memory, version,
// environment, CD-ROM), taken again for another machine of a fleet stepped to.
void measureMachineAgain(Program& program);
int startUp(Program& program, const LinkedGraphics& linked);

} // namespace orb
