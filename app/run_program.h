#pragma once
#include "app/program.h"
#include "app/start_up.h"

namespace orb {

// Runs the program from start-up to its end and returns the exit status. A QuitRequested from
// the machine ends it in order, as endProgram does. The plain form uses the linked objects.
int runProgram(Program& program);
int runProgram(Program& program, const LinkedGraphics& linked);

} // namespace orb
