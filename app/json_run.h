#pragma once
#include <vector>

#include "app/options.h"
#include "machine/linux/mount_table.h"
#include "output/report_json.h"

namespace orb {

// `orb --json [DRIVE...]`: the profile and the drives as one JSON document on standard output.
// Returns the exit status (2 for a bad drive argument or an unreadable machine file).
int runJson(const Options& options, const char* argv0);

// Adds where each drive lives (mount point, device, type) to a report of this host or of another
// machine, from the drive table its machine reads.
void addHostPlaces(ReportDocument& document, const std::vector<HostDrive>& drives);

} // namespace orb
