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

// Start-up and the whole run with the given objects (the plain forms use the linked ones).
int startUp(Program& program, const LinkedGraphics& linked);
int runProgram(Program& program, const LinkedGraphics& linked);

} // namespace orb
