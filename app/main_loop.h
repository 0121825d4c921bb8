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
// closegraph, setdisk(startDrive); returns the exit status 0.
int endProgram(Program& program);

} // namespace orb
