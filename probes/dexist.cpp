#include "probes/dexist.h"

#include <cstdint>

#include "core/helpers.h"
#include "machine/dos_codes.h"
#include "machine/runtime.h"

namespace orb {

namespace {

// Diskette drives fitted, from the BIOS equipment word.
int disketteDrives(Machine& machine) {
    int equipment = biosequip(machine);
    if ((equipment & 0x0001) == 0) return 0;
    return ((equipment & 0xC0) >> 6) + 1;
}

} // namespace

int dexist(Machine& machine, char letter) {
    char drive = uppercase(letter);
    if (drive < 'A' || drive > 'Z') return 0;
    bool diskette = drive == 'A' || drive == 'B';

    if (diskette) {
        int fitted = disketteDrives(machine);
        if (fitted == 0) return 0;
        if (fitted == 1 && drive == 'B') return 0;
    }

    // IOCTL: is the drive remote? Carry set means DOS does not know the drive.
    Registers r;
    r.ax = 0x4409;
    r.bx = static_cast<uint64_t>(drive - 0x40);
    machine.interrupt(0x21, r);
    if (r.carry) return 0;
    if (r.dx & kRemoteDrive) return 2;

    if (diskette) {
        // One sector, once: an empty drive costs one time-out and no more.
        uint8_t sector[512];
        Registers d;
        d.ax = 0x0201;                     // read, one sector
        d.cx = 0x0001;                     // cylinder 0, sector 1
        d.dx = drive == 'A' ? 0x00 : 0x01; // head 0, the drive
        d.es = 0;                          // ES:BX: the buffer's flat address
        d.bx = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(sector));
        machine.interrupt(0x13, d);
        if (!d.carry) return 1;
        if (d.ah() & 0x80) return 0;
        return 1;
    }
    return 1;
}

} // namespace orb
