/*
 * Answers DOS calls by writing results from the machine description into the caller's registers,
 * with AH choosing the function. Drive answers go through dosLetter and driveState and memory
 * answers through memory(), so both follow the virtual clock. An AH value without a case leaves
 * the registers as they came.
 */
#include "machine/dos_codes.h"
#include "machine/runtime.h"
#include "machine/sim/machine_impl.h"

namespace orb {

// DOS (interrupt 21h): the version, free space, the remote-drive query and memory allocation.
void SimMachine::Impl::dos(Registers& r) {
    const MachineDescription& d = machine.description_;
    switch (r.ah()) {
    case 0x30:
        // Major version in AL, minor in AH: 3 and 30 give 0x1E03.
        r.ax = d.environment.dosMajor | (uint64_t{d.environment.dosMinor} << 8);
        return;
    case 0x36: {
        const DriveState* s = driveState(dosLetter(r.dl()));
        if (!s || s->sectorsPerCluster == kDriveRefused) {
            r.ax = kDriveRefused;
            return;
        }
        r.ax = s->sectorsPerCluster;
        r.bx = s->availableClusters;
        r.cx = s->bytesPerSector;
        r.dx = s->totalClusters;
        return;
    }
    case 0x44:
        if (r.al() != 0x09) return;
        {
            const DriveState* s = driveState(dosLetter(r.bl()));
            if (!s || s->ioctlFails) {
                r.ax = kInvalidDrive;
                r.carry = true;
                return;
            }
            r.dx = s->deviceWord;
            r.carry = false;
        }
        return;
    case 0x48: {
        const DescribedMemory& m = memory();
        uint64_t asked = r.bx & 0xFFFF;
        // Destroyed blocks fail a request of whatever size. Insufficient memory depends on the
        // size: with a largest block of 0x9000 paragraphs, asking for 0xFFFF fails and returns
        // 0x9000 in BX, and asking for 0x9000 then succeeds.
        if (m.allocateError == kMemoryBlocksDestroyed) {
            r.ax = kMemoryBlocksDestroyed;
            r.carry = true;
        } else if (m.allocateError == kInsufficientMemory && asked > m.largestBlockParagraphs) {
            r.ax = kInsufficientMemory;
            r.bx = m.largestBlockParagraphs;
            r.carry = true;
        } else {
            r.ax = m.allocatedSegment;
            r.carry = false;
        }
        return;
    }
    case 0x49:
        r.carry = false;
        return;
    default:
        return;
    }
}

} // namespace orb
