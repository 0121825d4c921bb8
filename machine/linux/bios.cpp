#include <chrono>

#include "machine/linux/host_facts.h"
#include "machine/linux/machine_impl.h"

namespace orb {

namespace {

using namespace std::chrono_literals;

// An empty diskette drive answers with a time-out after about two seconds on a PC too.
constexpr auto kDisketteLimit = 2000ms;

int floppyCount(const std::vector<HostDrive>& drives) {
    int n = 0;
    for (const HostDrive& d : drives)
        n += d.floppy ? 1 : 0;
    return n;
}

} // namespace

// The equipment word (interrupt 11h) tells only the diskette drives.
void LinuxMachine::Impl::equipment(Registers& regs) {
    refreshDrives();
    int floppies = floppyCount(table.drives);
    regs.ax = floppies == 0 ? 0 : 0x0001 | static_cast<uint64_t>((floppies - 1) & 3) << 6;
}

// Base memory (interrupt 12h): the installed memory, in K.
void LinuxMachine::Impl::baseMemory(Registers& regs) {
    regs.ax = memory().totalK.value_or(640);
}

// Diskette services (interrupt 13h): only the read of a sector.
void LinuxMachine::Impl::diskette(Registers& regs) {
    if (regs.ah() != 0x02) return;
    const HostDrive* d = regs.dl() < 2 ? drive(regs.dl() + 1) : nullptr;
    uint8_t status = d && d->floppy ? readFirstSector(d->device, kDisketteLimit) : 0x80;
    regs.setAh(status);
    regs.setAl(status == 0 ? 1 : 0);
    regs.carry = status != 0;
}

} // namespace orb
