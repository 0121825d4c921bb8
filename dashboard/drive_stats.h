#pragma once
#include "core/records.h"
#include "machine/runtime.h"

namespace orb {

// Turns a free-space record into the drive's figures, units, angle, share and texts. Sets every
// field of the report but driveKind.
void computeDriveReport(const DiskFree& record, DriveReport& report);

} // namespace orb
