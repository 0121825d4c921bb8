#include "app/run_program.h"

#include <string>

#include "app/main_loop.h"
#include "savers/savers.h"

namespace orb {

namespace {

// Enters each step in turn until the program ends; returns the exit status. A loop, not a chain
// of calls, so a scan left running for days keeps a constant stack.
int runSteps(Program& program) {
    Machine& machine = program.machine;
    Graphics& gfx = program.gfx;
    ViewState& view = program.view;
    Step step = Step::SelectDrive;
    for (;;) {
        switch (step) {
        case Step::SelectDrive:
            step = selectDrive(program);
            break;
        case Step::IdleCycle:
            step = runIdleCycle(program);
            break;
        case Step::Interlude:
            step = runInterlude(machine, gfx, view);
            break;
        case Step::HelpScreen:
            step = showHelpScreen(machine, gfx, view);
            break;
        case Step::SaverRotation:
            step = runSaverRotation(machine, gfx, view);
            break;
        case Step::EndProgram:
            return endProgram(program);
        case Step::GraphicsFailure:
            // The screen never opened: nothing to close, the drive never moved.
            machine.writeStdout("graphics error\n");
            return 1;
        case Step::NoDrive:
            if (gfx.isOpen()) gfx.closegraph();
            machine.setdisk(view.startDrive);
            machine.writeStdout("No drive can be shown\n");
            return 1;
        }
    }
}

} // namespace

int runProgram(Program& program) {
    return runProgram(program, linkedGraphics());
}

int runProgram(Program& program, const LinkedGraphics& linked) {
    Machine& machine = program.machine;
    bool started = false;
    int status = 0;
    try {
        status = startUp(program, linked);
        started = status == 0;
        if (started) status = runSteps(program);
    } catch (const QuitRequested& quit) {
        // The window was closed, the time is up or the input has run out: end as endProgram does.
        if (program.gfx.isOpen()) program.gfx.closegraph();
        if (started) machine.setdisk(program.view.startDrive);
        status = quit.status;
    }
    machine.trace("exit " + std::to_string(status));
    return status;
}

} // namespace orb
