/*
 * Library-style helpers that fill a register block, raise a software interrupt on the machine and
 * unpack the reply, plus a random generator whose state lives in the machine.
 */
#include "machine/runtime.h"

namespace orb {

int rand(Machine& machine) {
    uint32_t& state = machine.randomState();
    state = state * 22695477u + 1u;
    // From state 0 the first call steps to 1 and returns 0; the second steps to 22695478 and
    // returns 22695478 >> 16 = 346.
    return static_cast<int>((state >> 16) & 0x7FFF);
}

void srand(Machine& machine, unsigned seed) {
    machine.randomState() = seed;
}

DiskFree askDiskFree(Machine& machine, int drive) {
    Registers r;
    r.ax = 0x3600;
    // DL carries the drive number, so higher bits are cut off.
    r.dx = static_cast<uint64_t>(drive & 0xFF);
    machine.interrupt(0x21, r);
    DiskFree record;
    record.sectorsPerCluster = r.ax;
    record.availableClusters = r.bx;
    record.bytesPerSector = r.cx;
    record.totalClusters = r.dx;
    return record;
}

void getdfree(Machine& machine, int drive, DiskFree& record) {
    record = askDiskFree(machine, drive);
    if (machine.tracing())
        machine.trace(
            "getdfree " + std::to_string(drive) + " " + std::to_string(record.availableClusters) +
            " " + std::to_string(record.totalClusters) + " " +
            std::to_string(record.bytesPerSector) + " " + std::to_string(record.sectorsPerCluster));
}

int biosequip(Machine& machine) {
    Registers r;
    machine.interrupt(0x11, r);
    return static_cast<int>(r.ax & 0xFFFF);
}

int64_t biosmemory(Machine& machine) {
    Registers r;
    machine.interrupt(0x12, r);
    return static_cast<int64_t>(r.ax);
}

} // namespace orb
