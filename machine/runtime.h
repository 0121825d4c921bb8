#pragma once
#include <cstdint>

#include "machine/machine.h"

namespace orb {

// The run-time library's helpers, over the machine.

// The run-time random generator: state := state * 22695477 + 1 (mod 2^32); rand gives bits 16-30.
int rand(Machine& machine);
void srand(Machine& machine, unsigned seed);

// DOS free-space record (interrupt 21h function 36h). Widened: a Linux figure that does not fit 16
// bits is kept whole. A refused drive has sectorsPerCluster = 0xFFFF.
struct DiskFree {
    uint64_t availableClusters = 0;
    uint64_t totalClusters = 0;
    uint64_t bytesPerSector = 0;
    uint64_t sectorsPerCluster = 0;
};
inline constexpr uint64_t kDriveRefused = 0xFFFF;
// drive: 1 = A ... 26 = Z (0 = current drive).
void getdfree(Machine& machine, int drive, DiskFree& record);
// The same query, left out of the trace: the idle cycle asks it again at every pass while a drive
// is shown, and a pass that changes nothing leaves nothing in the trace.
DiskFree askDiskFree(Machine& machine, int drive);

// BIOS equipment word (interrupt 11h).
int biosequip(Machine& machine);
// BIOS base memory size in K (interrupt 12h), widened to hold a host's memory.
int64_t biosmemory(Machine& machine);

} // namespace orb
