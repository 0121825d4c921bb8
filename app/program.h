#pragma once
#include "core/records.h"
#include "core/step.h"
#include "graphics/graphics.h"
#include "platform/machine.h"

namespace orb {

// Everything one run works on: the machine, the screen and the three records.
struct Program {
    Machine& machine;
    Graphics& gfx;
    SystemProfile profile;
    DriveReport report;
    ViewState view;
};

// Start-up: the measurements in their fixed order, the random generator, the command line, the
// driver and fonts. Returns 0, or the exit status of a start-up failure.
int startUp(Program& program);
// Reads the classic command line (argument 0, drive letter, two options) into the view state.
void readCommandLine(const std::vector<std::string>& args, ViewState& view, Machine& machine);

// The main loop's operations; each names the step that follows.
Step selectDrive(Program& program);
Step runIdleCycle(Program& program);
// Returns the step a waiting key leads to (the key is read).
Step handleKey(Program& program);
Step handleLeftClick(Program& program, int horizontal, int vertical);
// closegraph, setdisk(startDrive); returns the exit status 0.
int endProgram(Program& program);

// Runs the program from start-up to its end and returns the exit status. A QuitRequested from
// the machine ends it in order, as endProgram does.
int runProgram(Program& program);

} // namespace orb
