#pragma once
#include <string>

#include "core/records.h"
#include "machine/runtime.h"

namespace orb {

// One byte figure of a drive: its value for the legend's arithmetic, and its decimal text, exact
// while the count fits 64 bits and past that the value's whole digits.
struct ByteFigure {
    double value = 0;
    std::string text = "0";
};

// The free (df's Avail), used and total bytes of a drive. Used is total less free, never below 0.
struct DriveBytes {
    ByteFigure free, used, total;
};

// The byte figures of a free-space record; a record with nothing to divide by has none. The
// dashboard and `orb --json` both take them from here, so the two never disagree.
DriveBytes driveBytes(const DiskFree& record);

// Turns a free-space record into the drive's figures, units, angle, share and texts. Sets every
// field of the report but driveKind.
void computeDriveReport(const DiskFree& record, DriveReport& report);

} // namespace orb
