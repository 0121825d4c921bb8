/*
 * Fills a report document from the records the dashboard also draws from. collectReport runs
 * start-up first, then copies the profile and sends each drive through takeDrive. There a drive
 * either ends early with a reason or has its figures worked out in program.report and copied out.
 * That record is shared by all drives, so each one is copied before the next is taken.
 */
#include "app/collect_report.h"

#include "app/drive_rule.h"
#include "app/start_up.h"
#include "core/labels.h"
#include "dashboard/capacity_charts.h"
#include "dashboard/drive_stats.h"
#include "dashboard/info_panel.h"
#include "machine/runtime.h"

namespace orb {

namespace {

ReportProfile reportProfile(Machine& machine, const SystemProfile& profile) {
    ReportProfile p;
    p.cpuClass = profile.cpuClass;
    p.cpuName = profile.cpuName;
    p.coprocessorSuffix = coprocessorSuffix(profile.cpuClass, profile.fpuKind);
    p.fpuKind = profile.fpuKind;
    p.speedWholeText = profile.speedWholeText;
    p.speedHundredthsText = profile.speedHundredthsText;
    p.freeMemoryBytes = profile.freeMemoryBytes;
    p.freeMemoryK = profile.freeMemoryK;
    // The memory pie asks the BIOS afresh at each drawing; so does the report, once.
    p.baseMemoryK = biosmemory(machine);
    // Needs baseMemoryK from the line above, so the share and the base in the report come from one
    // reading.
    p.memoryPercent =
        memoryShare(profile.freeMemoryK, p.baseMemoryK, machine.liveFigures()).percent;
    p.extendedMemoryText = profile.extendedMemoryText;
    const MemoryTexts texts = memoryTexts(profile);
    p.lowText = texts.lowFigure + texts.lowLabel;
    p.extendedText = texts.extendedFigure + texts.extendedLabel;
    p.bytesText = texts.bytesFigure + " " + texts.bytesCaption;
    p.dosMajorText = profile.dosMajorText;
    p.dosMinorText = profile.dosMinorText;
    p.windowsMode = profile.windowsMode;
    p.environmentLabel = environmentLabel(profile.windowsMode);
    p.CDRomLoaded = profile.CDRomLoaded;
    p.CDRomDrive = profile.CDRomDrive;
    p.cdromLineShown = cdromLineShown(profile);
    return p;
}

// One drive as the main loop would take it, with the presence probe's answer already asked: the
// CD-ROM drive is passed over, then DOS is asked for the free space.
ReportDrive takeDrive(Program& program, char letter, int driveKind) {
    ReportDrive d;
    d.letter = letter;
    const int number = letter - 'A' + 1;
    // Tested before the probe's answer, because presence gives 0 for this drive too and it would
    // otherwise be reported as absent.
    if (passedOver(program.profile, number)) {
        d.reason = "cd-rom";
        return d;
    }
    d.driveKind = driveKind;
    if (driveKind <= 0) {
        // A negative answer from the probe is stored as 0, so an absent drive has one value in the
        // report.
        d.driveKind = 0;
        d.reason = "absent";
        return d;
    }
    DiskFree record;
    // A refused drive keeps the kind the probe gave it, which tells it apart from an absent one;
    // its figures stay at their defaults.
    if (!takeFigures(program, number, record)) {
        d.reason = "refused";
        return d;
    }
    DriveReport& report = program.report;
    // takeFigures leaves this field alone, so it is set here to keep the shared record whole.
    report.driveKind = static_cast<int16_t>(driveKind);
    d.availableClusters = report.availableClusters;
    d.totalClusters = report.totalClusters;
    d.bytesPerSector = report.bytesPerSector;
    d.sectorsPerCluster = report.sectorsPerCluster;
    const DriveBytes bytes = driveBytes(record);
    d.freeBytes = bytes.free.text;
    d.usedBytes = bytes.used.text;
    d.totalBytes = bytes.total.text;
    d.freeFigureText = report.freeFigureText;
    d.freeLabel = report.freeLabel;
    d.usedFigureText = report.usedFigureText;
    d.usedLabel = report.usedLabel;
    d.totalFigureText = report.totalFigureText;
    d.totalLabel = report.totalLabel;
    d.freePercent = report.freePercent;
    d.freePercentText = report.freePercentText;
    d.freeBytesText = report.freeBytesText;
    d.usedAngle = report.usedAngle;
    return d;
}

} // namespace

ReportDrive reportDrive(Program& program, char letter) {
    return takeDrive(program, letter, presence(program, letter - 'A' + 1));
}

bool collectReport(Program& program, const std::string& letters, ReportDocument& document) {
    if (startUp(program) != 0) return false;
    document.profile = reportProfile(program.machine, program.profile);
    if (!letters.empty()) {
        // Letters are taken in the order given and a repeated one is reported again; absent drives
        // asked for by name are listed with their reason.
        for (char letter : letters)
            document.drives.push_back(reportDrive(program, letter));
        return true;
    }
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const int number = letter - 'A' + 1;
        const int kind = presence(program, number);
        // The CD-ROM drive has kind 0 here, so the kind alone would leave it out of the list.
        if (passedOver(program.profile, number) || kind > 0)
            document.drives.push_back(takeDrive(program, letter, kind));
    }
    return true;
}

// On failure `letters` still holds those read before the bad argument. Repeats are kept: "c" and
// "D:" and "C" give "CDC".
bool reportLetters(const std::vector<std::string>& args, std::string& letters, std::string& bad) {
    letters.clear();
    for (const std::string& arg : args) {
        const bool letter = (arg.size() == 1 || (arg.size() == 2 && arg[1] == ':')) &&
                            ((arg[0] >= 'A' && arg[0] <= 'Z') || (arg[0] >= 'a' && arg[0] <= 'z'));
        if (!letter) {
            bad = arg;
            return false;
        }
        // Clearing bit 0x20 makes a capital: 'c' is 0x63 and becomes 0x43, 'C'. This holds only
        // for letters, which the test above ensures.
        letters += static_cast<char>(arg[0] & ~0x20);
    }
    return true;
}

} // namespace orb
