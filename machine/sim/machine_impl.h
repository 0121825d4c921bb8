#pragma once
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "machine/interrupts.h"
#include "machine/sim/machine.h"

namespace orb {

// The frame period in whole milliseconds of virtual time.
inline constexpr uint64_t kFrameMs = kFrameNs / 1'000'000;

// The state of the described machine, shared by the files that serve its parts.
struct SimMachine::Impl : DisplayInput, InterruptServices {
    SimMachine& machine;
    uint64_t now = 0;
    size_t nextKey = 0, nextMouse = 0;
    int currentDisk = 2;

    // Processor and coprocessor.
    uint32_t flags = 0x0202;
    uint16_t fpuStatus = 0, fpuControl = 0x037F;

    // CMOS and timer channel 2.
    uint8_t cmosIndex = 0;
    uint8_t port61 = 0;
    uint8_t timerMode = 0;
    bool writeHighNext = false, readHighNext = false;
    uint8_t countLow = 0;
    bool counting = false;
    uint16_t loadedCount = 0;
    uint64_t loadedAtMs = 0;
    uint64_t blockTicks = 0;

    // The window.
    uint64_t presentedGeneration = ~uint64_t{0};
    bool presentedPointer = false;
    int presentedX = -1, presentedY = -1;
    uint64_t presentedAtMs = 0;
    bool closedByUser = false;
    std::string endMessage; // the display ended without the user: one line, told once
    int endStatus = 0;
    std::chrono::steady_clock::time_point realStart = std::chrono::steady_clock::now();

    explicit Impl(SimMachine& m) : machine(m) {}

    // A watched run takes its input from the script alone, so that it runs as it does headless;
    // closing the window ends it.
    void key(uint16_t) override {}
    void pointer(int, int, int) override {}
    void closed() override { closedByUser = true; }
    void ended(std::string_view message, int status) override {
        closedByUser = true;
        endMessage = message;
        endStatus = status;
    }

    // Time, input and the window (waits.cpp).
    void applyDue();
    bool watched() const;
    void refreshDisplay(bool force, bool mayEnd = true);
    void pace();
    void advanceTo(uint64_t target);

    // The drives (machine.cpp).
    const DescribedDrive* drive(char letter) const;
    const DriveState* driveState(char letter) const;
    char dosLetter(unsigned number) const;

    // The memory answers at the current time (machine.cpp).
    const DescribedMemory& memory() const;

    // The interrupt services, a file each: dos.cpp, bios.cpp, multiplex.cpp.
    void equipment(Registers& r) override;
    void baseMemory(Registers& r) override;
    void diskette(Registers& r) override;
    void dos(Registers& r) override;
    void multiplex(Registers& r) override;

    // The running count of timer channel 2 (ports.cpp).
    uint16_t timerCount() const;
};

} // namespace orb
