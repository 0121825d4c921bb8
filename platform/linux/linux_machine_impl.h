#pragma once
#include <cstdint>
#include <ctime>
#include <optional>

#include "platform/linux/host_drives.h"
#include "platform/linux/linux_machine.h"

namespace orb {

inline uint64_t monotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1'000'000'000u + static_cast<uint64_t>(now.tv_nsec);
}

// The state of the Linux machine, shared by the files that serve its parts.
struct LinuxMachine::Impl {
    std::string argv0;
    std::vector<std::string> args;
    std::unique_ptr<Display> display;
    uint64_t startNs = 0;

    // Drive letters: read again at most once a second; a letter once given stays for the run.
    HostDriveTable table;
    std::vector<HostDrive> everGiven;
    uint64_t tableReadNs = 0;
    bool tableRead = false;
    void refreshDrives();
    const HostDrive* drive(int number); // 1 = A
    std::optional<int> currentDisk;     // set by setdisk
    int currentDrive();                 // 0 = A: setdisk's, else the working directory's

    // The interrupt services, a file each.
    void equipment(Registers& regs);  // 11h
    void baseMemory(Registers& regs); // 12h
    void diskette(Registers& regs);   // 13h
    void dos(Registers& regs);        // 21h
    void multiplex(Registers& regs);  // 2Fh

    uint8_t cmosIndex = 0;

    // The coprocessor's words right after the program initialised it (the probe's view).
    bool fpuInitialised = false;
    uint16_t fpuStatusAfterInit = 0, fpuControlAfterInit = 0;
    uint32_t emulatedFlags = 0x0002; // architectures without x86 flags
    std::optional<uint64_t> clockHz;

    // Waits and the window.
    uint64_t latenessNs = 0;
    uint64_t lastPumpNs = 0, lastPresentNs = 0;
    uint64_t presentedGeneration = 0;
    bool presentedPointer = false, presentedOnce = false;
    bool closed = false;
    void pump(Machine& machine, bool always);
    void presentIfDue(Machine& machine);
};

} // namespace orb
