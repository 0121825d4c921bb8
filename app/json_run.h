#pragma once
#include "app/options.h"
#include "output/report_json.h"

namespace orb {

// `orb --json [DRIVE...]`: the profile and the drives as one JSON document on standard output.
// Returns the exit status (2 for a bad drive argument or an unreadable machine file).
int runJson(const Options& options, const char* argv0);

// Adds where each drive of this host lives (mount point, device, type) to a report of the host.
void addHostPlaces(ReportDocument& document);

} // namespace orb
