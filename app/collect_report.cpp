/*
 * Fills a ReportDocument with the machine's profile and one entry for each drive asked for or
 * found. startUp must come first, because the drive code compares letters with the CD-ROM drive
 * number in program.profile. takeDrive then either gives a reason for having no figures, or works
 * them out in program.report and copies them into the entry. That record is shared, so it keeps
 * the drive computed last.
 */
#include "app/collect_report.h"

#include "app/start_up.h"
#include "core/labels.h"
#include "dashboard/capacity_charts.h"
#include "dashboard/drive_stats.h"
#include "dashboard/info_panel.h"
#include "machine/runtime.h"
#include "probes/dexist.h"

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
    p.memoryPercent = memoryShare(profile.freeMemoryK, p.baseMemoryK).percent;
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

// Stops at UINT64_MAX instead of wrapping: 2^40 x 2^20 x 2^9 would be 2^69 and gives the maximum.
// The second multiplication runs only if the first one fitted.
uint64_t product(uint64_t a, uint64_t b, uint64_t c) {
    uint64_t out = 0;
    if (__builtin_mul_overflow(a, b, &out) || __builtin_mul_overflow(out, c, &out))
        return UINT64_MAX;
    return out;
}

// One drive as the main loop would take it: the CD-ROM drive is passed over, the presence probe
// is asked, then DOS for the free space, and the report is worked out by the dashboard's own
// statistics.
ReportDrive takeDrive(Program& program, char letter, int driveKind) {
    ReportDrive d;
    d.letter = letter;
    const int number = letter - 'A' + 1;
    // A is 1 and C is 3; the test above 1 keeps A from matching even if the profile holds 1.
    if (number > 1 && number == program.profile.CDRomDrive) {
        d.reason = "cd-rom";
        return d;
    }
    d.driveKind = driveKind;
    if (driveKind <= 0) {
        d.driveKind = 0;
        d.reason = "absent";
        return d;
    }
    DiskFree record;
    getdfree(program.machine, number, record);
    // A refusal is marked in sectorsPerCluster, so it must be caught before the record is used as
    // a geometry.
    if (record.sectorsPerCluster == kDriveRefused) {
        d.reason = "refused";
        return d;
    }
    DriveReport& report = program.report;
    computeDriveReport(record, report);
    report.driveKind = static_cast<int16_t>(driveKind);
    d.availableClusters = report.availableClusters;
    d.totalClusters = report.totalClusters;
    d.bytesPerSector = report.bytesPerSector;
    d.sectorsPerCluster = report.sectorsPerCluster;
    const bool empty =
        record.totalClusters == 0 || record.bytesPerSector == 0 || record.sectorsPerCluster == 0;
    // With a zero in the geometry the byte counts stay as the entry began, but the texts and
    // percentages below are still copied.
    if (!empty) {
        d.freeBytes =
            product(record.availableClusters, record.bytesPerSector, record.sectorsPerCluster);
        d.totalBytes =
            product(record.totalClusters, record.bytesPerSector, record.sectorsPerCluster);
        // Free space above the total counts as nothing used: 100 less 120 would fall below zero.
        d.usedBytes = d.totalBytes >= d.freeBytes ? d.totalBytes - d.freeBytes : 0;
    }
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

// The CD-ROM drive is not probed. takeDrive recognises it before looking at the kind, so the 0
// given here is not reported as absent.
ReportDrive reportDrive(Program& program, char letter) {
    const int number = letter - 'A' + 1;
    const bool cdrom = number > 1 && number == program.profile.CDRomDrive;
    return takeDrive(program, letter, cdrom ? 0 : dexist(program.machine, letter));
}

bool collectReport(Program& program, const std::string& letters, ReportDocument& document) {
    if (startUp(program) != 0) return false;
    document.profile = reportProfile(program.machine, program.profile);
    if (!letters.empty()) {
        // Named letters keep their order and repeats, and a drive without figures still gets an
        // entry with its reason.
        for (char letter : letters)
            document.drives.push_back(reportDrive(program, letter));
        return true;
    }
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const int number = letter - 'A' + 1;
        const bool cdrom = number > 1 && number == program.profile.CDRomDrive;
        const int kind = cdrom ? 0 : dexist(program.machine, letter);
        // The search leaves out absent drives but lists one that is present and refuses the query.
        // Passing the kind on saves a second probe.
        if (cdrom || kind > 0) document.drives.push_back(takeDrive(program, letter, kind));
    }
    return true;
}

bool reportLetters(const std::vector<std::string>& args, std::string& letters, std::string& bad) {
    letters.clear();
    for (const std::string& arg : args) {
        const bool letter = (arg.size() == 1 || (arg.size() == 2 && arg[1] == ':')) &&
                            ((arg[0] >= 'A' && arg[0] <= 'Z') || (arg[0] >= 'a' && arg[0] <= 'z'));
        if (!letter) {
            bad = arg;
            return false;
        }
        // Clearing bit 0x20 turns 'd' (0x64) into 'D' (0x44) and leaves capitals alone; this holds
        // only for letters, hence the test above.
        letters += static_cast<char>(arg[0] & ~0x20);
    }
    return true;
}

} // namespace orb
