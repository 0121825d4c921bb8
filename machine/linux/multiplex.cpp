#include "machine/linux/host_facts.h"
#include "machine/linux/machine_impl.h"

namespace orb {

// The multiplex interrupt (2Fh): the Windows check, answered only inside a Windows host's Linux
// subsystem, and the CD-ROM extensions check, which counts the optical drives.
void LinuxMachine::Impl::multiplex(Registers& regs) {
    uint16_t ax = static_cast<uint16_t>(regs.ax & 0xFFFF);
    if (ax == 0x1600 && figures->insideWindows()) {
        regs.setAl(0x04);
    } else if (ax == 0x1500) {
        refreshDrives();
        int count = 0;
        int first = -1;
        for (const HostDrive& d : table.drives) {
            if (!d.optical) continue;
            if (first < 0) first = d.letter - 'A';
            ++count;
        }
        if (count > 0) {
            regs.bx = static_cast<uint64_t>(count);
            regs.cx = static_cast<uint64_t>(first);
        }
    }
}

} // namespace orb
