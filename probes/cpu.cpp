#include "probes/cpu.h"

#include <cstring>

namespace orb {

namespace {

constexpr uint16_t kHighNibble = 0xF000; // flags bits 12-15

// Module data of the identification, as the classic routine kept it.
uint16_t gFpScratch = 0;
char gVendorId[12] = {};
constexpr char kIntelId[12] = {'G', 'e', 'n', 'u', 'i', 'n', 'e', 'I', 'n', 't', 'e', 'l'};

void storeLittleEndian(char* at, uint32_t word) {
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<char>((word >> (8 * i)) & 0xFF);
}

// The flag tests, then the identification instruction where the processor has it.
uint8_t processorClass(Machine& machine, uint16_t savedFlags) {
    uint16_t cleared = machine.loadFlags16(static_cast<uint16_t>(savedFlags & ~kHighNibble));
    if ((cleared & kHighNibble) == kHighNibble) return 0;

    uint16_t set = machine.loadFlags16(static_cast<uint16_t>(savedFlags | kHighNibble));
    if ((set & kHighNibble) == 0) return 2;

    // The classic routine aligned the stack before pushing the 32-bit flags so that a set
    // alignment-check flag could not fault; the machine's flag calls need no such care here.
    uint32_t original = machine.flags32();
    uint32_t flipped = machine.loadFlags32(original ^ kAlignmentCheck);
    if (flipped == original) return 3;
    machine.loadFlags32(original);

    uint32_t withId = machine.loadFlags32(original ^ kIdentification);
    if (withId == original) return 4;

    CpuidResult vendor = machine.cpuid(0);
    storeLittleEndian(gVendorId, vendor.ebx);
    storeLittleEndian(gVendorId + 4, vendor.edx);
    storeLittleEndian(gVendorId + 8, vendor.ecx);
    if (std::memcmp(gVendorId, kIntelId, sizeof kIntelId) != 0) return 4;

    CpuidResult signature = machine.cpuid(1);
    return static_cast<uint8_t>((signature.eax >> 8) & 0x0F);
}

uint8_t coprocessorKind(Machine& machine, uint8_t cpuClass) {
    machine.fpuInit();
    // Without a coprocessor the store does not happen and the pattern stays.
    gFpScratch = 0x5A5A;
    machine.fpuStoreStatus(gFpScratch);
    if ((gFpScratch & 0x00FF) != 0) return 0;

    machine.fpuStoreControl(gFpScratch);
    if ((gFpScratch & 0x103F) != 0x003F) return 0;

    if (cpuClass != 3) return 1;
    // An 80287 knows only projective infinity, where +inf and -inf compare equal.
    return machine.fpuInfinitiesEqual() ? 2 : 3;
}

} // namespace

uint16_t cputype(Machine& machine) {
    uint16_t savedFlags = machine.flags16();
    uint8_t cpuClass = processorClass(machine, savedFlags);
    uint8_t fpuKind = coprocessorKind(machine, cpuClass);
    machine.loadFlags16(savedFlags);
    return static_cast<uint16_t>(cpuClass << 8 | fpuKind);
}

std::string processorName(int16_t cpuClass) {
    switch (cpuClass) {
    case 0:
        return "8088";
    case 2:
        return "286";
    case 3:
        return "386";
    case 4:
        return "486";
    case 5:
        return "Pentium";
    default:
        return " ";
    }
}

} // namespace orb
