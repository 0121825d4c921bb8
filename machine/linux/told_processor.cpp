#include "machine/linux/told_processor.h"

namespace orb {

namespace {

constexpr uint32_t kIdentificationFlag = 0x00200000;

uint32_t word(const std::string& vendor, size_t at) {
    uint32_t w = 0;
    for (size_t i = 0; i < 4; ++i)
        if (at + i < vendor.size())
            w |= uint32_t{static_cast<unsigned char>(vendor[at + i])} << (8 * i);
    return w;
}

} // namespace

uint16_t toldLoadFlags16(const ToldProcessor&, uint32_t& flags, uint16_t value) {
    // Bit 15 stays clear and bit 1 set, as on every processor from the 386 on.
    flags = (flags & ~0xFFFFu) | (value & 0x7FFFu) | 0x0002u;
    return static_cast<uint16_t>(flags);
}

uint32_t toldLoadFlags32(const ToldProcessor& told, uint32_t& flags, uint32_t value) {
    // The alignment-check flag can always be changed (a 486 or later); the identification flag
    // only where the processor is identified.
    uint32_t fixed = told.vendor.empty() ? kIdentificationFlag : 0;
    flags = (value & ~fixed & ~0x8000u) | 0x0002u | (flags & fixed);
    return flags;
}

CpuidResult toldCpuid(const ToldProcessor& told, uint32_t function) {
    CpuidResult r;
    if (told.vendor.empty()) return r;
    if (function == 0) {
        r.eax = 1;
        r.ebx = word(told.vendor, 0);
        r.edx = word(told.vendor, 4);
        r.ecx = word(told.vendor, 8);
    } else if (function == 1) {
        // Families above 15 are written as 15 and the rest in the extended family field.
        unsigned family = told.family > 15 ? 15 : told.family;
        unsigned extendedFamily = told.family > 15 ? (told.family - 15) & 0xFF : 0;
        r.eax = (told.stepping & 0xF) | (told.model & 0xF) << 4 | family << 8 |
                ((told.model >> 4) & 0xF) << 16 | extendedFamily << 20;
    }
    return r;
}

bool toldFpuPresent(const ToldProcessor& told) {
    return !told.vendor.empty();
}

uint16_t toldFpuStatus(const ToldProcessor&) {
    return 0;
}

uint16_t toldFpuControl(const ToldProcessor&) {
    return 0x037F; // the control word after an initialise
}

std::optional<uint64_t> toldClockHz(const ToldProcessor& told) {
    return told.clockHz.value_or(0);
}

} // namespace orb
