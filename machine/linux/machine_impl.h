#pragma once
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

#include "machine/interrupts.h"
#include "machine/linux/host_drives.h"
#include "machine/linux/host_facts.h"
#include "machine/linux/host_figures.h"
#include "machine/linux/machine.h"
#include "os/clock.h"

namespace orb {

// The logical clock falls at most this far behind real time; beyond it the lost time is given up.
constexpr uint64_t kSlackNs = 100'000'000;

// The state of the Linux machine, shared by the files that serve its parts.
struct LinuxMachine::Impl : InterruptServices {
    std::string argv0;
    std::vector<std::string> args;
    std::unique_ptr<Display> display;
    uint64_t startNs = 0;
    // Where the drives, the memory, the version and the processor come from.
    std::unique_ptr<HostFigures> figures;

    // Drive letters: read again at most once a second, and only when a mount or a device may
    // have changed; a letter once given stays for the run.
    HostDriveTable table;
    std::vector<HostDrive> everGiven;
    uint64_t tableReadNs = 0;
    bool tableRead = false;
    void refreshDrives();
    const HostDrive* drive(int number); // 1 = A
    std::optional<int> currentDisk;     // set by setdisk

    MemoryFigures memory() { return figures->memory(); } // held to its sense
    int currentDrive(); // 0 = A: setdisk's, else the working directory's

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
    uint32_t emulatedFlags = 0x0002; // the flags of a told processor
    // What is told of the processor where it is not asked natively: another machine's, or, on
    // an architecture without x86 flags, nothing (an unidentified later processor).
    const ToldProcessor* told() const {
#if defined(__x86_64__)
        return figures->toldProcessor();
#else
        static const ToldProcessor kNothingTold;
        const ToldProcessor* other = figures->toldProcessor();
        return other ? other : &kNothingTold;
#endif
    }
    std::optional<uint64_t> clockHz;

    // The logical clock, in ns since startNs: the nominal waits added up. Waits that can show
    // nothing run ahead of real time; the machine blocks before it shows a frame, until real
    // time has reached the time the frame was drawn at. It falls at most kSlackNs behind real
    // time (then it gives up the lost time) and never steps back: a key or a button that comes
    // while it is ahead moves the start of real time on by the lead instead, so that the
    // reaction is shown at once.
    RealClock realClock;
    RealClock wallClock;
    uint64_t logicalNs = 0;
    uint64_t realShiftNs = 0; // the leads given up so
    uint64_t realNs() const {
        return (realClock ? realClock() : monotonicNs() - startNs) + realShiftNs;
    }
    // The same to within a clock tick (a few ms, never ahead), for the decisions between blocks.
    // The idle cycle asks several times a poll, thousands of times within a millisecond of real
    // time while its waits run ahead. While the logical clock is ahead of the last reading, the
    // coarse clocks are read again only every kRoughReuse asks, and after a block, a take of
    // input or a present (forgetRoughTime): a reading a few microseconds old is as good as a new
    // one from clocks of a few milliseconds' resolution. A clock that is not ahead is read at
    // every ask, so that it never falls further behind real time than its slack.
    static constexpr unsigned kRoughReuse = 16;
    mutable unsigned roughAsks = kRoughReuse;
    mutable uint64_t roughReal = 0;
    mutable timespec roughWall{}; // the calendar time, read with roughReal

    void forgetRoughTime() {
        roughAsks = kRoughReuse;
    }
    void readRoughClocks() const;
    void askRoughClocks() const {
        if (roughAsks >= kRoughReuse || logicalNs <= roughReal + realShiftNs) readRoughClocks();
        ++roughAsks;
    }
    uint64_t roughRealNs() const {
        askRoughClocks();
        return roughReal + realShiftNs;
    }
    uint64_t logicalNow() const;
    // The second time() gave last, and the leads that give it with the same wall reading.
    struct Calendar {
        bool valid = false;
        timespec wall{};
        int64_t leadFrom = 0, leadTo = 0, second = 0;
    } calendar;
    // The logical time when real time is `real`.
    uint64_t logicalAt(uint64_t real) const {
        return real > logicalNs + kSlackNs ? real - kSlackNs : logicalNs;
    }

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
    bool ofNow = false;       // the frame drawn may be shown before its time (drawnNow)
    uint64_t heldUntilNs = 0; // logical time a held frame stands until (holdFrame)
    bool frameChanged(Machine& machine) const;
    // Whether the wall clock still shows the second time() gave last.
    bool wallShowsTheSecond() const;
    // The frame changed only in calls that left every pixel as shown (a time line drawn again
    // with the same second): taken as presented, with no block.
    bool showsAlready(Machine& machine);
    void present(Machine& machine, uint64_t drawnAt);
};

} // namespace orb
