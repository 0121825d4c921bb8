#include "probes/memory.h"

#include <string>

#include "machine/dos_codes.h"

namespace orb {

uint64_t Get_Available_Memory(Machine& machine) {
    Registers regs;
    regs.ax = 0x4800;
    regs.bx = 0xFFFF; // one paragraph short of 1 MB: more than DOS can ever give
    machine.interrupt(0x21, regs);

    // The answer in AX alone decides; the carry flag is not looked at.
    uint64_t paragraphs = 0;
    if (regs.ax == kInsufficientMemory) {
        paragraphs = regs.bx;
    } else if (regs.ax != kMemoryBlocksDestroyed) {
        // The allocation went through after all: give the block straight back.
        Registers release;
        release.ax = 0x4900;
        release.es = static_cast<uint16_t>(regs.ax);
        machine.interrupt(0x21, release);
    }
    return paragraphs * 16;
}

uint64_t getInstalledExtendedMemory(Machine& machine) {
    if (std::optional<uint64_t> wide = machine.wideExtendedMemoryK()) return *wide;

    machine.outport(0x70, 0x18);
    uint64_t high = machine.inport(0x71);
    machine.outport(0x70, 0x17);
    uint64_t low = machine.inport(0x71);
    return high * 256 + low;
}

void setFreeMemory(SystemProfile& profile, uint64_t largestBlockBytes) {
    profile.freeMemoryBytes = static_cast<int64_t>(largestBlockBytes) + 112656;
    profile.freeMemoryK = profile.freeMemoryBytes >> 10;
}

void measureMemory(Machine& machine, SystemProfile& profile) {
    setFreeMemory(profile, Get_Available_Memory(machine));
    profile.extendedMemoryText = std::to_string(getInstalledExtendedMemory(machine));
}

} // namespace orb
