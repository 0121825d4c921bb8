#include "machine/sim/machine_impl.h"

namespace orb {

// The running count of channel 2: it counts down from the loaded value (0 = 65536) by the
// ticks of the timed blocks and of the virtual time passed since it was loaded.
uint16_t SimMachine::Impl::timerCount() const {
    if (!counting) return loadedCount;
    uint64_t ticks = blockTicks + (now - loadedAtMs) * kTimerHz / 1000;
    return static_cast<uint16_t>(loadedCount - ticks);
}

uint8_t SimMachine::inport(uint16_t port) {
    Impl& t = *impl_;
    switch (port) {
    case 0x71:
        if (t.cmosIndex == 0x17) return t.memory().cmos17;
        if (t.cmosIndex == 0x18) return t.memory().cmos18;
        return 0;
    case 0x61:
        return t.port61;
    case 0x42: {
        // Without a latch command the two reads see the count as it runs.
        uint16_t count = t.timerCount();
        uint8_t byte =
            t.readHighNext ? static_cast<uint8_t>(count >> 8) : static_cast<uint8_t>(count);
        t.readHighNext = !t.readHighNext;
        return byte;
    }
    default:
        return 0xFF;
    }
}

void SimMachine::outport(uint16_t port, uint8_t value) {
    Impl& t = *impl_;
    switch (port) {
    case 0x70:
        t.cmosIndex = value & 0x7F;
        break; // bit 7 masks NMI
    case 0x61:
        t.port61 = value;
        break;
    case 0x43:
        if ((value >> 6) == 2) { // channel 2: a new mode stops it until a count is loaded
            t.timerMode = value;
            t.counting = false;
            t.writeHighNext = false;
            t.readHighNext = false;
        }
        break;
    case 0x42:
        if (!t.writeHighNext) {
            t.countLow = value;
            t.writeHighNext = true;
        } else {
            t.loadedCount = static_cast<uint16_t>(t.countLow | (value << 8));
            t.writeHighNext = false;
            t.counting = true;
            t.loadedAtMs = t.now;
            t.blockTicks = 0;
        }
        break;
    default:
        break;
    }
}

} // namespace orb
