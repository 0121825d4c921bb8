#pragma once
#include "app/program.h"
#include "core/step.h"

namespace orb {

// The main loop's operations; each names the step that follows.
Step selectDrive(Program& program);
Step runIdleCycle(Program& program);
// Returns the step a waiting key leads to (the key is read).
Step handleKey(Program& program);
Step handleLeftClick(Program& program, int horizontal, int vertical);
// Opens the screen anew (clearing it and every setting) and draws the dashboard of the report on
// it: the charts, then the panel. False when the screen cannot be opened.
bool drawDashboard(Program& program);
// closegraph, setdisk(startDrive); returns the exit status 0.
int endProgram(Program& program);

} // namespace orb
