#pragma once
#include <cstdint>
#include <string>

namespace orb {

// The start-up measurements: filled once by start-up, then only read. Figures that a Linux host
// can exceed (memory) are wider than the PC's 16 bits.
struct SystemProfile {
    int16_t cpuClass = 0; // 0 8086/8088, 2 80286, 3 80386, 4 80486 or unidentified, else family
    int16_t fpuKind = 0;  // 0 none, 1 present, 2 80287 beside an 80386, 3 80387 beside an 80386
    std::string cpuName = " ";
    std::string speedWholeText = "0";
    std::string speedHundredthsText = "00";
    int64_t freeMemoryBytes = 0; // largest free conventional block + 112656
    int64_t freeMemoryK = 0;     // freeMemoryBytes >> 10
    std::string extendedMemoryText = "0";
    std::string dosMajorText = "0";
    std::string dosMinorText = "0";
    int16_t windowsMode = 0; // index of the environment label, 0-6
    int16_t CDRomLoaded = 0; // number of CD-ROM drive letters
    int16_t CDRomDrive = 1;  // first CD-ROM drive, 1 = A (1 also means none)
};

// The figures of the drive on display. The cluster counts are wider than DOS's 16 bits so that a
// host disk's record fits whole.
struct DriveReport {
    int16_t driveKind = 0; // 1 local, 2 remote
    uint64_t availableClusters = 0, totalClusters = 0, bytesPerSector = 0, sectorsPerCluster = 0;
    double freeBytes = 0;
    double freeK = 0, usedK = 0, totalK = 0;
    double freeM = 0, usedM = 0, totalM = 0;
    double usedAngle = 0;
    int16_t freePercent = 0;
    std::string freeBytesText, freePercentText;
    std::string freeFigureText, usedFigureText, totalFigureText;
    // The legend labels; only the first letter (the unit) is ever rewritten.
    std::string freeLabel = "K FREE", usedLabel = "K USED", totalLabel = "K TOTAL";
};

// The state of the interactive program, one for the whole run.
struct ViewState {
    char driveLetter = 'C';
    int16_t driveNumber = 3;
    int16_t scanCounter = 0; // 0 off, 99 requested, else the scan position
    int16_t mousePresent = 0;
    int16_t idleCount = 0;
    bool helpRequested = false;
    int16_t startDrive = 2; // 0 = A
    int16_t graphDriver = 0, graphMode = 0;
    int16_t maxX = 639, maxY = 479, midX = 319, midY = 239;
    int16_t randomSeed = 0, randomValue = 0, randomFifteenth = 0;
    int16_t saverIndex = 0;
    int16_t counterScreenValue = 0;
    // What the dashboard on the screen was drawn with, where that can change while it is shown:
    // the base memory of its memory pie (K), and its date line ("" until a pass draws one).
    int64_t baseMemoryShownK = 0;
    std::string dateShown;
    // The dashboard stays on the screen for good (--stay): no interlude, no savers.
    bool dashboardStays = false;
    // Another machine's name and whether its figures were stale, as the dashboard shows them.
    std::string machineShown;
    bool staleShown = false;
};

// The user fill pattern of the starfield's patterned ellipses, first row first.
inline constexpr uint8_t kStarfieldPattern[8] = {0xFA, 0x77, 0xBF, 0x7F, 0xF8, 0x77, 0xDD, 0xFF};

} // namespace orb
