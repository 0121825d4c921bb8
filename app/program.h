#pragma once
#include "core/records.h"
#include "graphics/graphics.h"
#include "machine/machine.h"

namespace orb {

// Everything one run works on: the machine, the screen and the three records.
struct Program {
    Machine& machine;
    Graphics& gfx;
    SystemProfile profile;
    DriveReport report;
    ViewState view;
};

} // namespace orb
