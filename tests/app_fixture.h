#pragma once
// Described machines and a recorded run of the whole program, for the start-up and main-loop tests.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/command_line.h"
#include "app/main_loop.h"
#include "app/run_program.h"
#include "machine/runtime.h"
#include "machine/sim/machine.h"
#include "tests/counting_machine.h"
#include "tests/memory_recorder.h"

namespace orb::apptest {

inline DriveState localDrive(uint64_t available = 1000, uint64_t total = 2000) {
    DriveState s;
    s.availableClusters = available;
    s.totalClusters = total;
    s.bytesPerSector = 512;
    s.sectorsPerCluster = 8;
    return s;
}

inline DriveState refusedDrive() {
    DriveState s = localDrive();
    s.sectorsPerCluster = kDriveRefused;
    return s;
}

inline DriveState emptyDiskette() {
    DriveState s = localDrive();
    s.disketteStatus = 0x80;
    return s;
}

// A machine whose drives are the given letters, each local and answering. A: and B: hold disks;
// the equipment word counts two diskette drives when B: is among them, one for A: alone.
inline MachineDescription machineWith(const std::string& letters, bool mouse = true) {
    MachineDescription d;
    d.mouse = mouse;
    d.equipment = 0x0000;
    for (char letter : letters) {
        d.drives.push_back({letter, {localDrive()}});
        if (letter == 'A' && d.equipment == 0) d.equipment = 0x0001;
        if (letter == 'B') d.equipment = 0x0041;
    }
    return d;
}

inline DescribedDrive* driveOf(MachineDescription& d, char letter) {
    for (DescribedDrive& drive : d.drives)
        if (drive.letter == letter) return &drive;
    return nullptr;
}

// CD-ROM extensions with one letter at `letter`.
inline void withCdrom(MachineDescription& d, char letter) {
    MultiplexAnswer answer;
    answer.bx = 1;
    answer.cx = static_cast<uint16_t>(letter - 'A');
    d.environment.cdrom1500 = answer;
}

inline void pressAt(MachineDescription& d, uint64_t ms, uint16_t key) {
    d.keys.push_back({ms, key});
}

inline void mouseAt(MachineDescription& d, uint64_t ms, int x, int y, int buttons) {
    d.mouseStates.push_back({ms, x, y, buttons});
}

constexpr uint16_t kEsc = 0x011B;

inline uint16_t letterKey(char c) {
    return static_cast<uint16_t>(0x1E00 | static_cast<uint8_t>(c));
}

// One whole run of the program on a described machine, with every call recorded.
struct Session {
    CountingMachine machine;
    MemoryRecorder rec;
    Graphics gfx;
    Program program;
    int status = -1;

    Session(MachineDescription description, std::vector<std::string> args, uint64_t quitAfterMs = 0)
        : machine(std::move(description), std::move(args)),
          gfx(machine.screen(), machine.tracer()), program{machine, gfx, {}, {}, {}} {
        machine.setRecorder(&rec);
        if (quitAfterMs) machine.setQuitAfter(quitAfterMs);
    }

    int run() { return status = runProgram(program); }
    int run(const LinkedGraphics& linked) { return status = runProgram(program, linked); }

    // The drives shown, one letter per opening of the screen: the drive of the free-space query
    // that came last before it.
    std::string shownDrives() const {
        std::string shown;
        int lastQueried = 0;
        for (const auto& e : rec.entries) {
            if (e.line.rfind("getdfree ", 0) == 0) lastQueried = std::stoi(e.line.substr(9));
            if (e.line.rfind("initgraph ", 0) == 0)
                shown += static_cast<char>('A' + lastQueried - 1);
        }
        return shown;
    }

    // The time of the first line with operation `op`, or -1.
    int64_t firstMs(const std::string& op) const {
        for (const auto& e : rec.entries)
            if (e.line == op || e.line.rfind(op + " ", 0) == 0) return static_cast<int64_t>(e.ms);
        return -1;
    }

    std::vector<std::string> lastLines(size_t n) const {
        std::vector<std::string> out;
        size_t from = rec.entries.size() > n ? rec.entries.size() - n : 0;
        for (size_t i = from; i < rec.entries.size(); ++i)
            out.push_back(rec.entries[i].line);
        return out;
    }
};

} // namespace orb::apptest
