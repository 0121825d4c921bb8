#include "machine/dos_codes.h"
#include "machine/linux/host_facts.h"
#include "machine/linux/machine_impl.h"
#include "machine/runtime.h"

namespace orb {

// DOS (interrupt 21h): the version, free space, the remote-drive query and memory allocation.
void LinuxMachine::Impl::dos(Registers& regs) {
    uint16_t ax = static_cast<uint16_t>(regs.ax & 0xFFFF);
    if (regs.ah() == 0x30) {
        KernelVersion version = figures->version();
        regs.ax = (uint64_t{version.minor & 0xFF} << 8) | (version.major & 0xFF);
    } else if (regs.ah() == 0x36) {
        const HostDrive* d = drive(regs.dl() == 0 ? currentDrive() + 1 : regs.dl());
        std::optional<FilesystemSpace> space;
        if (d) space = figures->space(*d);
        if (!space) {
            regs.ax = kDriveRefused;
            return;
        }
        // Free is what a user may still write (df's Avail) and used is what is written
        // (df's Used); blocks reserved for the administrator are neither, so the total is
        // their sum, as df's own percentage counts it.
        uint64_t used = space->blocks > space->freeBlocks ? space->blocks - space->freeBlocks : 0;
        regs.ax = 1;
        regs.bx = space->availableBlocks;
        regs.cx = space->fragmentSize;
        regs.dx = space->availableBlocks + used;
    } else if (ax == 0x4409) {
        const HostDrive* d = drive(regs.bl() == 0 ? currentDrive() + 1 : regs.bl());
        if (!d) {
            regs.ax = kInvalidDrive;
            regs.carry = true;
            return;
        }
        regs.dx = d->remote ? kRemoteDrive : 0;
        regs.carry = false;
    } else if (regs.ah() == 0x48) {
        // Nothing is ever allocated: the largest block is the memory still available.
        regs.ax = kInsufficientMemory;
        regs.bx = memory().availableK.value_or(0) * 64; // K in paragraphs
        regs.carry = true;
    }
}

} // namespace orb
