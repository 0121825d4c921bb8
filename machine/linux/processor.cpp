#include "machine/linux/clock_runs.h"
#include "machine/linux/machine_impl.h"
#include "machine/linux/told_processor.h"

namespace orb {

namespace {

// The trap and interrupt-enable flags are never written: single-stepping would stop the program,
// and user code cannot change IF anyway.
constexpr uint64_t kTrapFlag = 0x0100, kInterruptFlag = 0x0200;
constexpr uint64_t kWritable16 = 0xFFFF & ~(kTrapFlag | kInterruptFlag);
constexpr uint64_t kWritable32 = 0xFFFFFFFF & ~(kTrapFlag | kInterruptFlag);

#if defined(__x86_64__)

// Loads the writable bits of the flags, reads the flags back and puts the caller's flags back,
// all in one block so that no compiled code runs with the changed flags (a set direction flag
// would break it). The stack pointer steps over the red zone before pushing.
uint64_t loadFlags(uint64_t value, uint64_t writable) {
    uint64_t readBack;
    asm volatile("sub $128, %%rsp\n\t"
                 "pushfq\n\t"
                 "pop %%rcx\n\t"
                 "mov %%rcx, %%rdx\n\t"
                 "and %[keep], %%rdx\n\t"
                 "or %[value], %%rdx\n\t"
                 "push %%rdx\n\t"
                 "popfq\n\t"
                 "pushfq\n\t"
                 "pop %[readBack]\n\t"
                 "push %%rcx\n\t"
                 "popfq\n\t"
                 "add $128, %%rsp"
                 : [readBack] "=&r"(readBack)
                 : [keep] "r"(~writable), [value] "r"(value & writable)
                 : "rcx", "rdx", "cc", "memory");
    return readBack;
}

uint64_t readFlags() {
    uint64_t flags;
    asm volatile("sub $128, %%rsp\n\t"
                 "pushfq\n\t"
                 "pop %[flags]\n\t"
                 "add $128, %%rsp"
                 : [flags] "=r"(flags)
                 :
                 : "memory");
    return flags;
}

// The x87 state of the process (108 bytes for fnsave), so that the probe leaves the compiled
// code's coprocessor settings as they were.
struct alignas(16) X87State {
    unsigned char bytes[108];
};

#endif

} // namespace

#if defined(__x86_64__)

namespace {

uint16_t nativeLoadFlags16(uint16_t value) {
    return static_cast<uint16_t>(loadFlags(value, kWritable16));
}

uint16_t nativeFlags16() {
    return static_cast<uint16_t>(readFlags());
}

uint32_t nativeLoadFlags32(uint32_t value) {
    return static_cast<uint32_t>(loadFlags(value, kWritable32));
}

uint32_t nativeFlags32() {
    return static_cast<uint32_t>(readFlags());
}

CpuidResult nativeCpuid(uint32_t function) {
    CpuidResult r;
    asm volatile("cpuid"
                 : "=a"(r.eax), "=b"(r.ebx), "=c"(r.ecx), "=d"(r.edx)
                 : "a"(function), "c"(0));
    return r;
}

} // namespace

// The flags and the identification: asked natively, or answered from what is told of the
// processor (another machine's, or this one where it is no x86).
uint16_t LinuxMachine::loadFlags16(uint16_t value) {
    if (const ToldProcessor* told = impl_->told())
        return toldLoadFlags16(*told, impl_->emulatedFlags, value);
    return nativeLoadFlags16(value);
}

uint16_t LinuxMachine::flags16() {
    if (impl_->told()) return static_cast<uint16_t>(impl_->emulatedFlags);
    return nativeFlags16();
}

uint32_t LinuxMachine::loadFlags32(uint32_t value) {
    if (const ToldProcessor* told = impl_->told())
        return toldLoadFlags32(*told, impl_->emulatedFlags, value);
    return nativeLoadFlags32(value);
}

uint32_t LinuxMachine::flags32() {
    if (impl_->told()) return impl_->emulatedFlags;
    return nativeFlags32();
}

CpuidResult LinuxMachine::cpuid(uint32_t function) {
    if (const ToldProcessor* told = impl_->told()) return toldCpuid(*told, function);
    return nativeCpuid(function);
}

void LinuxMachine::fpuInit() {
    if (const ToldProcessor* told = impl_->told()) {
        impl_->fpuInitialised = true;
        impl_->fpuStatusAfterInit = toldFpuStatus(*told);
        impl_->fpuControlAfterInit = toldFpuControl(*told);
        return;
    }
    // fnsave stores the state and initialises the coprocessor; the words are read from the freshly
    // initialised coprocessor and the process's own state is put back at once.
    X87State saved;
    uint16_t status = 0, control = 0;
    asm volatile("fnsave %[saved]\n\t"
                 "fninit\n\t"
                 "fnstsw %[status]\n\t"
                 "fnstcw %[control]\n\t"
                 "frstor %[saved]"
                 : [saved] "+m"(saved), [status] "=m"(status), [control] "=m"(control));
    impl_->fpuInitialised = true;
    impl_->fpuStatusAfterInit = status;
    impl_->fpuControlAfterInit = control;
}

void LinuxMachine::fpuStoreStatus(uint16_t& word) {
    if (const ToldProcessor* told = impl_->told()) {
        if (toldFpuPresent(*told)) word = impl_->fpuStatusAfterInit;
        return;
    }
    if (impl_->fpuInitialised) {
        word = impl_->fpuStatusAfterInit;
        return;
    }
    uint16_t status;
    asm volatile("fnstsw %0" : "=m"(status));
    word = status;
}

void LinuxMachine::fpuStoreControl(uint16_t& word) {
    if (const ToldProcessor* told = impl_->told()) {
        if (toldFpuPresent(*told)) word = impl_->fpuControlAfterInit;
        return;
    }
    if (impl_->fpuInitialised) {
        word = impl_->fpuControlAfterInit;
        return;
    }
    uint16_t control;
    asm volatile("fnstcw %0" : "=m"(control));
    word = control;
}

bool LinuxMachine::fpuInfinitiesEqual() {
    if (impl_->told()) return false;
    X87State saved;
    uint8_t equal = 0;
    asm volatile("fnsave %[saved]\n\t"
                 "fninit\n\t"
                 "fld1\n\t"
                 "fldz\n\t"
                 ".byte 0xDE, 0xF9\n\t" // fdivp st(1), st: 1 / 0 = +infinity (spelled out, as
                                        // the assembler's operand order for it is ambiguous)
                 "fld %%st(0)\n\t"
                 "fchs\n\t"
                 "fcompp\n\t"
                 "fstsw %%ax\n\t"
                 "sahf\n\t"
                 "setz %[equal]\n\t"
                 "frstor %[saved]"
                 : [saved] "+m"(saved), [equal] "=q"(equal)
                 :
                 : "ax", "cc");
    return equal != 0;
}

void LinuxMachine::runTimedBlock(TimedInstruction instruction) {
    if (impl_->told()) return;
    if (instruction == TimedInstruction::SignedDivide16) {
        asm volatile("mov $1234, %%cx\n\t"
                     "xor %%dx, %%dx\n\t"
                     "xor %%ax, %%ax\n\t"
                     ".rept 20\n\t"
                     "idivw %%cx\n\t"
                     ".endr"
                     :
                     :
                     : "ax", "cx", "dx", "cc");
    } else {
        asm volatile("mov $0x80000000, %%eax\n\t"
                     ".rept 20\n\t"
                     "bsfl %%eax, %%ecx\n\t"
                     ".endr"
                     :
                     :
                     : "ax", "cx", "cc");
    }
}

namespace {

// Runs `iterations` x 100 dependent one-cycle additions; returns the nanoseconds they took.
uint64_t timeAdditionChain(uint64_t iterations) {
    uint64_t sum = 0;
    // Register to register: a processor can fold a chain of immediate additions while renaming
    // (several a cycle), but an addition of a register it must execute.
    uint64_t step = iterations | 1;
    uint64_t start = monotonicNs();
    asm volatile("1:\n\t"
                 ".rept 100\n\t"
                 "add %[step], %[sum]\n\t"
                 ".endr\n\t"
                 "dec %[n]\n\t"
                 "jnz 1b"
                 : [sum] "+r"(sum), [n] "+r"(iterations)
                 : [step] "r"(step)
                 : "cc");
    return monotonicNs() - start;
}

} // namespace

std::optional<uint64_t> LinuxMachine::measuredClockHz() {
    if (const ToldProcessor* told = impl_->told()) return toldClockHz(*told);
    if (impl_->clockHz) return impl_->clockHz;
    // Short runs (about 0.15 ms at 3.5 GHz): a short run is less likely to lose the processor, and
    // the two clock reads around it cost well under a thousandth of it.
    constexpr uint64_t kIterations = 5'000;
    uint64_t best = settledShortestRunNs(
        monotonicNs, [] { return timeAdditionChain(kIterations); }, kClockRunRule);
    if (best == 0) return std::nullopt;
    impl_->clockHz = kIterations * 100 * 1'000'000'000u / best;
    return impl_->clockHz;
}

#else

// Other processors answer as told with nothing told (machine_impl.h): an unidentified later
// processor without coprocessor.
uint16_t LinuxMachine::loadFlags16(uint16_t value) {
    return toldLoadFlags16(*impl_->told(), impl_->emulatedFlags, value);
}
uint16_t LinuxMachine::flags16() {
    return static_cast<uint16_t>(impl_->emulatedFlags);
}
uint32_t LinuxMachine::loadFlags32(uint32_t value) {
    return toldLoadFlags32(*impl_->told(), impl_->emulatedFlags, value);
}
uint32_t LinuxMachine::flags32() {
    return impl_->emulatedFlags;
}
CpuidResult LinuxMachine::cpuid(uint32_t function) {
    return toldCpuid(*impl_->told(), function);
}
void LinuxMachine::fpuInit() {}
void LinuxMachine::fpuStoreStatus(uint16_t&) {}
void LinuxMachine::fpuStoreControl(uint16_t&) {}
bool LinuxMachine::fpuInfinitiesEqual() {
    return false;
}
void LinuxMachine::runTimedBlock(TimedInstruction) {}
std::optional<uint64_t> LinuxMachine::measuredClockHz() {
    return toldClockHz(*impl_->told());
}

#endif

} // namespace orb
