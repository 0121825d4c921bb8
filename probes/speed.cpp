#include "probes/speed.h"

#include <algorithm>

namespace orb {

namespace {

constexpr uint32_t kTimedInstructions = 20;

// Channel 2, low byte then high byte, mode 4 (software-triggered strobe), binary.
constexpr uint8_t kChannel2Mode4 = 0xB8;

// Starts channel 2 from 65536, runs the timed block and returns the ticks it took.
uint16_t timeBlock(Machine& machine, TimedInstruction instruction) {
    machine.disableInterrupts();
    machine.outport(0x43, kChannel2Mode4);
    machine.outport(0x61, static_cast<uint8_t>(machine.inport(0x61) | 0x01)); // gate on
    machine.outport(0x42, 0x00);
    machine.outport(0x42, 0x00);
    machine.runTimedBlock(instruction);
    // No latch command: the two reads see the count as it runs.
    uint8_t low = machine.inport(0x42);
    uint8_t high = machine.inport(0x42);
    uint16_t count = static_cast<uint16_t>(high << 8 | low);
    uint16_t ticks = static_cast<uint16_t>(0u - count);
    machine.enableInterrupts();
    return ticks;
}

// Hundredths of a MHz rounded half up, split into the whole and the two-digit texts.
void formatSpeed(uint64_t hertz, std::string& wholeText, std::string& hundredthsText) {
    uint64_t hundredths = (hertz + 5000) / 10000;
    uint64_t fraction = hundredths % 100;
    wholeText = std::to_string(hundredths / 100);
    hundredthsText = {static_cast<char>('0' + fraction / 10),
                      static_cast<char>('0' + fraction % 10)};
}

} // namespace

uint16_t speed286(Machine& machine) {
    return timeBlock(machine, TimedInstruction::SignedDivide16);
}

uint16_t speed386(Machine& machine) {
    return timeBlock(machine, TimedInstruction::BitScan32);
}

void measureCpuSpeed(Machine& machine, int16_t cpuClass, std::string& wholeText,
                     std::string& hundredthsText) {
    // A host that times its own core clock needs no timer and no cycle table.
    if (std::optional<uint64_t> hostHz = machine.measuredClockHz()) {
        formatSpeed(*hostHz, wholeText, hundredthsText);
        return;
    }

    uint16_t ticks = cpuClass < 3 ? speed286(machine) : speed386(machine);
    // Later families than the table knows time the bit scan as the last one it lists.
    int row = std::clamp<int>(cpuClass, 0, 5);
    uint32_t clocks = static_cast<uint32_t>(kCycleTable[row]) * kTimedInstructions;
    // A block shorter than one tick gives no figure at all: 0.00 rather than an invented one.
    uint32_t hertz = ticks == 0 ? 0 : kTimerHz * clocks / ticks;
    formatSpeed(hertz, wholeText, hundredthsText);
}

} // namespace orb
