#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "machine/machine.h"

namespace orb {

// A described PC: every answer the program can ask for. The JSON machine files (docs/machine.md)
// map onto these fields one for one; tests build them directly.

struct DescribedProcessor {
    // 0: 8086/8088 (flags bits 12-15 always read back set); 2: 80286 (bits 12-15 always read back
    // clear in real mode); 3: 80386 (alignment-check flag cannot be flipped); 4: 80486 and later.
    int generation = 4;
    bool identification = false;         // the identification flag can be flipped (generation 4)
    std::string vendor = "GenuineIntel"; // function 0: EBX, EDX, ECX
    uint32_t signature = 0x0400;         // function 1: EAX (family in bits 11-8)
    bool coprocessor = false;
    bool projectiveInfinity = false;    // the coprocessor compares +inf and -inf equal (80287)
    uint16_t statusAfterInit = 0x0000;  // status word after initialisation
    uint16_t controlAfterInit = 0x037F; // control word after initialisation
    uint16_t timerTicks = 100;          // ticks of timer channel 2 that the timed block takes
};

struct DescribedMemory {
    uint64_t fromMs = 0; // a change's time; the memory of the start applies from 0
    // Answer of DOS 48h with BX = FFFFh: error 8 with the largest block in BX, error 7, or a
    // success (AX = the segment `allocatedSegment`).
    int allocateError = 8; // 8, 7 or 0 (success)
    uint64_t largestBlockParagraphs = 38000;
    uint16_t allocatedSegment = 0x2000;
    uint8_t cmos17 = 0x00;      // extended memory, low byte (K)
    uint8_t cmos18 = 0x3C;      // extended memory, high byte (K)
    uint64_t baseMemoryK = 640; // BIOS interrupt 12h
};

// One answer of the multiplex interrupt: the register values after the call, or none (nobody
// answers: the registers stay as they were).
struct MultiplexAnswer {
    std::optional<uint16_t> ax, bx, cx, dx;
};

struct DescribedEnvironment {
    uint8_t dosMajor = 6, dosMinor = 22;
    std::optional<MultiplexAnswer> windows4680; // Windows 3.0 real/standard mode check
    std::optional<MultiplexAnswer> windows1600; // enhanced mode check
    std::optional<MultiplexAnswer> windows1605; // initialisation broadcast
    std::optional<MultiplexAnswer> windows1606; // exit broadcast
    std::optional<MultiplexAnswer> cdrom1500;   // CD-ROM extensions check (BX count, CX first)
};

// A drive's answers from a given time on.
struct DriveState {
    uint64_t fromMs = 0;
    bool ioctlFails = false;    // IOCTL 4409h sets carry (no such drive)
    uint16_t deviceWord = 0;    // DX of IOCTL 4409h; bit 12 set: remote
    uint8_t disketteStatus = 0; // A:/B:: BIOS status of a one-sector read (0: disk present)
    // DOS 36h free-space record; sectorsPerCluster 0xFFFF: refused.
    uint64_t availableClusters = 0, totalClusters = 0, bytesPerSector = 512, sectorsPerCluster = 1;
};

struct DescribedDrive {
    char letter = 'C';
    std::vector<DriveState> states; // ordered by fromMs; the first applies from the start
};

struct ScriptedKey {
    uint64_t atMs = 0;
    uint16_t key = 0; // scan code << 8 | character
};

struct ScriptedMouse {
    uint64_t atMs = 0;
    int x = 0, y = 0, buttons = 0;
};

struct MachineDescription {
    std::string name = "described machine";
    DescribedProcessor processor;
    DescribedMemory memory;
    std::vector<DescribedMemory> memoryChanges; // later memory answers, ordered by fromMs
    DescribedEnvironment environment;
    uint16_t equipment = 0x0001; // BIOS equipment word
    std::vector<DescribedDrive> drives;
    int currentDrive = 2; // getdisk: 0 = A
    std::string programPath = "C:\\ORB.EXE";
    Adapter adapter = Adapter::VGA;
    bool mouse = true; // a mouse driver is installed
    // Start of the machine's clock: local date and time.
    int year = 1994, month = 1, day = 2, hour = 9, minute = 5, second = 7;
    std::vector<ScriptedKey> keys;
    std::vector<ScriptedMouse> mouseStates;
    // The dashboard asks for the drive and memory figures again at every idle pass, as on Linux.
    bool liveFigures = false;
};

// A machine file is a few kilobytes; a larger one is refused before it is parsed.
inline constexpr size_t kMaxMachineFileBytes = 4 * 1024 * 1024;
// A list in a machine file (keys, mouse states, a drive's states, anything) and an object hold at
// most this many entries; a longer one is refused as soon as the parse reaches it.
inline constexpr size_t kMaxListEntries = 10000;

// Reads a JSON machine file. On failure returns nullopt and sets `error` to a one-line message
// naming the file and the problem. A quit signal (SIGINT, SIGTERM, SIGHUP) ends the read of a
// FIFO that waits for its writer and the parse alike: the caller then finds quitSignal() set.
std::optional<MachineDescription> loadMachineDescription(const std::string& path,
                                                         std::string& error);
// The same from JSON text (for tests); `origin` names the source in messages.
std::optional<MachineDescription>
parseMachineDescription(const std::string& json, const std::string& origin, std::string& error);

} // namespace orb
