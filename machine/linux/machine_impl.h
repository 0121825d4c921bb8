#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "machine/interrupts.h"
#include "machine/linux/host_drives.h"
#include "machine/linux/machine.h"
#include "os/clock.h"

namespace orb {

constexpr uint64_t kSlackNs = 100'000'000;

// The state of the Linux machine, shared by the files that serve its parts.
struct LinuxMachine::Impl : InterruptServices {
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

    // The interrupt services, a file each: dos.cpp, bios.cpp, multiplex.cpp.
    void equipment(Registers& regs) override;
    void baseMemory(Registers& regs) override;
    void diskette(Registers& regs) override;
    void dos(Registers& regs) override;
    void multiplex(Registers& regs) override;

    uint8_t cmosIndex = 0;

    // The coprocessor's words right after the program initialised it (the probe's view).
    bool fpuInitialised = false;
    uint16_t fpuStatusAfterInit = 0, fpuControlAfterInit = 0;
    uint32_t emulatedFlags = 0x0002; // architectures without x86 flags
    std::optional<uint64_t> clockHz;

    // The logical clock, in ns since startNs: the nominal waits added up. It runs at most
    // kSlackNs ahead of the real clock (then a wait blocks) and at most kSlackNs behind it (then
    // it gives up the lost time); a key or a button pulls it back to real time.
    RealClock realClock;
    uint64_t logicalNs = 0;
    uint64_t realNs() const { return realClock ? realClock() : monotonicNs() - startNs; }
    uint64_t logicalNow() const;

    // The window: a changed frame is presented when real time reaches the logical time it was
    // drawn at, at most about 60 times a second.
    uint64_t lastPumpNs = 0; // real time
    bool pumped = false;
    std::optional<uint64_t> lastPresentNs; // logical time of the last frame presented
    uint64_t presentedGeneration = 0;
    bool presentedPointer = false, presentedOnce = false;
    bool woken = false;  // a key or a button came in the last take of input
    bool closed = false; // the window was closed, or the display ended (with a message)
    std::string endMessage;
    int endStatus = 0;
    bool frameChanged(Machine& machine) const;
    void present(Machine& machine, uint64_t drawnAt);
};

} // namespace orb
