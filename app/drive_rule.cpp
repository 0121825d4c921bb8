/*
 * Decides whether a drive is skipped, present or refused, numbering drives from 1 for A.
 */
#include "app/drive_rule.h"

#include "core/helpers.h"
#include "dashboard/drive_stats.h"
#include "probes/dexist.h"

namespace orb {

bool passedOver(const SystemProfile& profile, int number) {
    return number > 1 && number == profile.CDRomDrive;
}

int presence(Program& program, int number) {
    return passedOver(program.profile, number) ? 0 : dexist(program.machine, letterOf(number));
}

bool takeFigures(Program& program, int number, DiskFree& record) {
    getdfree(program.machine, number, record);
    // Checked before computing, so a refusal leaves program.report with the figures of the drive
    // taken before.
    if (record.sectorsPerCluster == kDriveRefused) return false;
    computeDriveReport(record, program.report);
    return true;
}

} // namespace orb
