#pragma once
#include "app/program.h"
#include "machine/runtime.h"

namespace orb {

// The rule by which a drive is taken for the dashboard, followed by the main loop's selection and
// by `orb --json` alike.

// The CD-ROM drive is passed over, never shown; A is never taken for it (1 also means none).
bool passedOver(const SystemProfile& profile, int number);

// The presence probe's answer for a drive (1 = A): 0 absent, 1 local, 2 remote; 0 without asking
// for the drive that is passed over.
int presence(Program& program, int number);

// Asks DOS for the drive's free space and, unless DOS refuses the query, works out the drive's
// figures into program.report (every field but driveKind). False when refused.
bool takeFigures(Program& program, int number, DiskFree& record);

} // namespace orb
