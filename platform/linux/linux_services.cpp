#include <chrono>

#include "platform/linux/host_facts.h"
#include "platform/linux/linux_machine_impl.h"

namespace orb {

namespace {

using namespace std::chrono_literals;

// A filesystem (a network mount above all) that does not answer in this time is refused.
constexpr auto kStatLimit = 1000ms;
// An empty diskette drive answers with a time-out after about two seconds on a PC too.
constexpr auto kDisketteLimit = 2000ms;

constexpr uint64_t kRefused = 0xFFFF;
constexpr uint64_t kInvalidDrive = 0x0F;
constexpr uint64_t kInsufficientMemory = 8;
constexpr uint64_t kRemoteBit = 0x1000;

int floppyCount(const std::vector<HostDrive>& drives) {
    int n = 0;
    for (const HostDrive& d : drives)
        n += d.floppy ? 1 : 0;
    return n;
}

} // namespace

void LinuxMachine::interrupt(int number, Registers& regs) {
    Impl& m = *impl_;
    uint16_t ax = static_cast<uint16_t>(regs.ax & 0xFFFF);
    switch (number) {
    case 0x11: { // equipment word: the diskette drives
        m.refreshDrives();
        int floppies = floppyCount(m.table.drives);
        regs.ax = floppies == 0 ? 0 : 0x0001 | static_cast<uint64_t>((floppies - 1) & 3) << 6;
        break;
    }
    case 0x12: // base memory: the installed memory, in K
        regs.ax = hostMemInfoK("MemTotal").value_or(640);
        break;
    case 0x13: {
        if (regs.ah() != 0x02) break;
        const HostDrive* d = regs.dl() < 2 ? m.drive(regs.dl() + 1) : nullptr;
        uint8_t status = d && d->floppy ? readFirstSector(d->device, kDisketteLimit) : 0x80;
        regs.setAh(status);
        regs.setAl(status == 0 ? 1 : 0);
        regs.carry = status != 0;
        break;
    }
    case 0x21:
        if (regs.ah() == 0x30) {
            KernelVersion version = hostKernelVersion();
            regs.ax = (uint64_t{version.minor & 0xFF} << 8) | (version.major & 0xFF);
        } else if (regs.ah() == 0x36) {
            const HostDrive* d = m.drive(regs.dl() == 0 ? getdisk() + 1 : regs.dl());
            std::optional<FilesystemSpace> space;
            if (d && driveMounted(*d)) space = filesystemSpace(d->mountPoint, kStatLimit);
            if (!space) {
                regs.ax = kRefused;
                break;
            }
            // Free is what a user may still write (df's Avail) and used is what is written
            // (df's Used); blocks reserved for the administrator are neither, so the total is
            // their sum, as df's own percentage counts it.
            uint64_t used =
                space->blocks > space->freeBlocks ? space->blocks - space->freeBlocks : 0;
            regs.ax = 1;
            regs.bx = space->availableBlocks;
            regs.cx = space->fragmentSize;
            regs.dx = space->availableBlocks + used;
        } else if (ax == 0x4409) {
            const HostDrive* d = m.drive(regs.bl() == 0 ? getdisk() + 1 : regs.bl());
            if (!d) {
                regs.ax = kInvalidDrive;
                regs.carry = true;
                break;
            }
            regs.dx = d->remote ? kRemoteBit : 0;
            regs.carry = false;
        } else if (regs.ah() == 0x48) {
            // Nothing is ever allocated: the largest block is the memory still available.
            regs.ax = kInsufficientMemory;
            regs.bx = hostMemInfoK("MemAvailable").value_or(0) * 64; // K in paragraphs
            regs.carry = true;
        }
        break;
    case 0x2F:
        if (ax == 0x1600 && insideWindowsSubsystem()) {
            regs.setAl(0x04);
        } else if (ax == 0x1500) {
            m.refreshDrives();
            int count = 0;
            int first = -1;
            for (const HostDrive& d : m.table.drives) {
                if (!d.optical) continue;
                if (first < 0) first = d.letter - 'A';
                ++count;
            }
            if (count > 0) {
                regs.bx = static_cast<uint64_t>(count);
                regs.cx = static_cast<uint64_t>(first);
            }
        }
        break;
    case 0x33:
        mouse_.serve(regs);
        break;
    default:
        break;
    }
}

} // namespace orb
