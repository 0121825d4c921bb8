#pragma once
#include <string>
#include <vector>

#include "app/program.h"
#include "output/report_json.h"

namespace orb {

// Takes the start-up measurements, then the figures of each drive in `letters` (capitals), or of
// every drive from A to Z that the presence probe finds (and the CD-ROM drive) when it is empty.
// Draws nothing. False with `document` unfilled only when start-up itself fails.
bool collectReport(Program& program, const std::string& letters, ReportDocument& document);

// One drive (a capital letter) of a program past start-up, as collectReport takes it.
ReportDrive reportDrive(Program& program, char letter);

// The drive letters of `orb --json` arguments ("C", "d", "E:"); false at the first that is none.
bool reportLetters(const std::vector<std::string>& args, std::string& letters, std::string& bad);

} // namespace orb
