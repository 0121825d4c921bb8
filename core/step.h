#pragma once

namespace orb {

// The operations of the main loop and the savers hand control on by naming the next one; the
// loop in `runProgram` enters it. So a scan left running for days keeps a constant stack.
enum class Step {
    SelectDrive, // choose and show the drive of driveLetter / scanCounter
    IdleCycle,   // the dashboard's idle cycle
    Interlude,   // the discs, then help or the rotation
    HelpScreen,
    SaverRotation,
    EndProgram,      // graphics closed, start drive restored, status 0
    GraphicsFailure, // the screen could not be opened
    NoDrive,         // no drive from C to Z can be shown
};

} // namespace orb
