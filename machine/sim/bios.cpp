#include "machine/sim/machine_impl.h"

namespace orb {

// The equipment word (interrupt 11h), as described.
void SimMachine::Impl::equipment(Registers& r) {
    r.ax = machine.description_.equipment;
}

// Base memory (interrupt 12h), in K.
void SimMachine::Impl::baseMemory(Registers& r) {
    r.ax = memory().baseMemoryK;
}

// Diskette services (interrupt 13h): only the read of a sector.
void SimMachine::Impl::diskette(Registers& r) {
    if (r.ah() != 0x02) return;
    uint8_t status = 0x80; // time-out: no such drive
    if (r.dl() <= 1) {
        if (const DriveState* s = driveState(static_cast<char>('A' + r.dl())))
            status = s->disketteStatus;
    }
    r.setAh(status);
    r.carry = status != 0;
}

} // namespace orb
