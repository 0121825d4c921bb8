/*
 * Models what a program can observe of the described processor and coprocessor. Both flag loads
 * return the value that actually took, which is how a caller tells the generations apart;
 * loadFlags32 settles the upper half and leaves the lower to loadFlags16. The coprocessor answers
 * depend on the description having one.
 */
#include "machine/sim/machine_impl.h"

namespace orb {

namespace {

// Bit 1 of the flags always reads 1, bits 3 and 5 always 0.
uint16_t fixedFlagBits(uint16_t value) {
    return static_cast<uint16_t>((value | 0x0002) & ~0x0028);
}

} // namespace

uint16_t SimMachine::loadFlags16(uint16_t value) {
    uint16_t v = fixedFlagBits(value);
    // Loading 0xFFFF gives 0xFFD7 on an 8086, 0x0FD7 on an 80286 and 0x7FD7 on later processors.
    switch (description_.processor.generation) {
    case 0:
        v |= 0xF000;
        break; // 8086: bits 12-15 stuck at one
    case 2:
        v &= 0x0FFF;
        break; // 80286 in real mode: stuck at zero
    default:
        v &= 0x7FFF;
        break; // 80386 and later: IOPL and NT take, bit 15 is zero
    }
    impl_->flags = (impl_->flags & 0xFFFF0000u) | v;
    return v;
}

uint16_t SimMachine::flags16() {
    return static_cast<uint16_t>(impl_->flags);
}

uint32_t SimMachine::loadFlags32(uint32_t value) {
    uint32_t high = impl_->flags & 0xFFFF0000u;
    const DescribedProcessor& p = description_.processor;
    if (p.generation >= 4) high = (high & ~kAlignmentCheck) | (value & kAlignmentCheck);
    if (p.generation >= 4 && p.identification)
        high = (high & ~kIdentification) | (value & kIdentification);
    // Stored before the call, because this clears the lower half, which loadFlags16 then fills
    // while keeping the upper.
    impl_->flags = high;
    loadFlags16(static_cast<uint16_t>(value));
    return impl_->flags;
}

uint32_t SimMachine::flags32() {
    return impl_->flags;
}

CpuidResult SimMachine::cpuid(uint32_t function) {
    CpuidResult r;
    if (function == 0) {
        std::string v = description_.processor.vendor;
        v.resize(12, '\0');
        auto word = [&v](int at) {
            uint32_t w = 0;
            // The first character lands in the lowest byte: "ABCD" gives 0x44434241.
            for (int i = 3; i >= 0; --i)
                w = (w << 8) | static_cast<uint8_t>(v[at + i]);
            return w;
        };
        r.eax = 1;
        r.ebx = word(0);
        r.edx = word(4);
        r.ecx = word(8);
    } else if (function == 1) {
        r.eax = description_.processor.signature;
    }
    return r;
}

void SimMachine::fpuInit() {
    if (!description_.processor.coprocessor) return;
    impl_->fpuStatus = description_.processor.statusAfterInit;
    impl_->fpuControl = description_.processor.controlAfterInit;
}

// Without a coprocessor the word stays untouched, so a value the caller put there beforehand
// survives.
void SimMachine::fpuStoreStatus(uint16_t& word) {
    if (description_.processor.coprocessor) word = impl_->fpuStatus;
}

void SimMachine::fpuStoreControl(uint16_t& word) {
    if (description_.processor.coprocessor) word = impl_->fpuControl;
}

bool SimMachine::fpuInfinitiesEqual() {
    return description_.processor.coprocessor && description_.processor.projectiveInfinity;
}

void SimMachine::runTimedBlock(TimedInstruction) {
    Impl& t = *impl_;
    // Ticks count only while a count is loaded and bit 0 of port 61h, the channel 2 gate, is set.
    // The virtual clock stands still here; timerCount adds these ticks to those of elapsed time.
    if (t.counting && (t.port61 & 1)) t.blockTicks += description_.processor.timerTicks;
}

} // namespace orb
