#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orb {

// What `orb --json` reports, as plain records; reportJson writes them out. docs/json.md describes
// the document field by field, and its version rises with any change that is not an addition.
inline constexpr int kReportVersion = 2;

struct ReportProfile {
    int cpuClass = 0;
    std::string cpuName;           // as the panel draws it ("486", "Pentium")
    std::string coprocessorSuffix; // "DX", "SX", "+ copr" or ""
    int fpuKind = 0;
    std::string speedWholeText, speedHundredthsText;
    int64_t freeMemoryBytes = 0, freeMemoryK = 0;
    int64_t baseMemoryK = 0;
    int64_t memoryPercent = 0;
    std::string extendedMemoryText;
    // The memory lines as the dashboard draws them (a host's wide figures in a larger unit).
    std::string lowText, extendedText, bytesText;
    std::string dosMajorText, dosMinorText;
    int windowsMode = 0;
    std::string environmentLabel; // "Dos ", "Windows 3.1 Dos ", ...
    int CDRomLoaded = 0;
    int CDRomDrive = 1; // 1 = A (1 also means none)
    bool cdromLineShown = false;
};

// Where a drive of the Linux host lives.
struct ReportHostDrive {
    std::string mountPoint; // "-" for a drive without a medium
    std::string device;
    std::string fsType;
};

struct ReportDrive {
    char letter = 'C';
    std::string reason; // empty when the drive answers: "absent", "refused", "cd-rom"
    int driveKind = 0;  // 1 local, 2 remote (0 when the presence probe found nothing)
    uint64_t availableClusters = 0, totalClusters = 0, bytesPerSector = 0, sectorsPerCluster = 0;
    // Decimal byte counts, written as numbers: exact while they fit 64 bits.
    std::string freeBytes = "0", usedBytes = "0", totalBytes = "0";
    std::string freeFigureText, freeLabel, usedFigureText, usedLabel, totalFigureText, totalLabel;
    int freePercent = 0;
    std::string freePercentText, freeBytesText;
    double usedAngle = 0;
    std::optional<ReportHostDrive> host;
};

// Another machine, read from its node_exporter.
struct ReportRemote {
    std::string name; // its node name
    std::string url;  // where it was read, without credentials
};

struct ReportDocument {
    bool described = false; // a described machine rather than this host
    std::optional<ReportRemote> remote;
    ReportProfile profile;
    std::vector<ReportDrive> drives;
};

// The document as JSON text, indented, with a line end.
std::string reportJson(const ReportDocument& document);

} // namespace orb
