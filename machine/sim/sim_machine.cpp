#include "machine/sim/sim_machine.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <thread>

#include "machine/runtime.h"
#include "machine/sim/civil_time.h"
#include "output/standard_output.h"

namespace orb {

namespace {

constexpr uint64_t kFrameMs = 16; // a window is shown at most about 60 times a second

// Bit 1 of the flags always reads 1, bits 3 and 5 always 0.
uint16_t fixedFlagBits(uint16_t value) {
    return static_cast<uint16_t>((value | 0x0002) & ~0x0028);
}

} // namespace

struct SimMachine::Impl : DisplayInput {
    SimMachine& machine;
    uint64_t now = 0;
    size_t nextKey = 0, nextMouse = 0;
    int currentDisk = 2;

    // Processor and coprocessor.
    uint32_t flags = 0x0202;
    uint16_t fpuStatus = 0, fpuControl = 0x037F;

    // CMOS and timer channel 2.
    uint8_t cmosIndex = 0;
    uint8_t port61 = 0;
    uint8_t timerMode = 0;
    bool writeHighNext = false, readHighNext = false;
    uint8_t countLow = 0;
    bool counting = false;
    uint16_t loadedCount = 0;
    uint64_t loadedAtMs = 0;
    uint64_t blockTicks = 0;

    // The window.
    uint64_t presentedGeneration = ~uint64_t{0};
    bool presentedPointer = false;
    int presentedX = -1, presentedY = -1;
    uint64_t presentedAtMs = 0;
    bool closedByUser = false;
    std::string endMessage; // the display ended without the user: one line, told once
    int endStatus = 0;
    std::chrono::steady_clock::time_point realStart = std::chrono::steady_clock::now();

    explicit Impl(SimMachine& m) : machine(m) {}

    // A watched run takes its input from the script alone, so that it runs as it does headless;
    // closing the window ends it.
    void key(uint16_t) override {}
    void pointer(int, int, int) override {}
    void closed() override { closedByUser = true; }
    void ended(std::string_view message, int status) override {
        closedByUser = true;
        endMessage = message;
        endStatus = status;
    }

    // Delivers the scripted keys and mouse states whose time has come.
    void applyDue() {
        const auto& keys = machine.description_.keys;
        while (nextKey < keys.size() && keys[nextKey].atMs <= now)
            machine.pushKey(keys[nextKey++].key);
        const auto& states = machine.description_.mouseStates;
        while (nextMouse < states.size() && states[nextMouse].atMs <= now) {
            const ScriptedMouse& s = states[nextMouse++];
            machine.mouse_.x = s.x;
            machine.mouse_.y = s.y;
            machine.mouse_.buttons = s.buttons;
        }
    }

    bool watched() const { return machine.display_ && machine.display_->isWindow(); }

    // Shows a changed frame (or moved pointer) and takes in the window's input. A closed window
    // ends the run at a wait or poll; opening and closing the screen only show it, since the
    // orderly end itself closes the screen.
    void refreshDisplay(bool force, bool mayEnd = true) {
        Display* display = machine.display_.get();
        if (!display) return;
        const Framebuffer& frame = machine.screen();
        const MouseDriver& mouse = machine.mouse_;
        bool changed = frame.generation != presentedGeneration ||
                       mouse.pointerVisible() != presentedPointer ||
                       (mouse.pointerVisible() && (mouse.x != presentedX || mouse.y != presentedY));
        if (changed && (force || now >= presentedAtMs + kFrameMs || now < presentedAtMs)) {
            display->present(frame, mouse.pointerVisible(), mouse.x, mouse.y);
            presentedGeneration = frame.generation;
            presentedPointer = mouse.pointerVisible();
            presentedX = mouse.x;
            presentedY = mouse.y;
            presentedAtMs = now;
        }
        display->pump(*this);
        if (closedByUser && mayEnd) {
            if (!endMessage.empty()) std::fprintf(stderr, "orb: %s\n", endMessage.c_str());
            endMessage.clear();
            throw QuitRequested{endStatus};
        }
    }

    // Keeps real time behind virtual time so that a run in a window can be watched. Sleeping
    // until the virtual instant (not for the wait's length) lets a late wake-up shorten the next.
    void pace() {
        if (!watched()) return;
        machine.traceBeforeBlocking(kFrameMs);
        std::this_thread::sleep_until(realStart + std::chrono::milliseconds(now));
    }

    // Moves the clock forward to `target`, delivering input and showing frames on the way.
    void advanceTo(uint64_t target) {
        target = std::max(target, now);
        do {
            now = watched() ? std::min(target, now + kFrameMs) : target;
            applyDue();
            machine.checkQuitAfter();
            pace();
            refreshDisplay(false);
        } while (now < target);
    }

    const DescribedDrive* drive(char letter) const {
        for (const DescribedDrive& d : machine.description_.drives)
            if (d.letter == letter) return &d;
        return nullptr;
    }

    // The drive's answers at the current time; none for an undescribed drive.
    const DriveState* driveState(char letter) const {
        const DescribedDrive* d = drive(letter);
        if (!d || d->states.empty()) return nullptr;
        const DriveState* state = &d->states.front();
        for (const DriveState& s : d->states)
            if (s.fromMs <= now) state = &s;
        return state;
    }

    // The memory answers at the current time.
    const DescribedMemory& memory() const {
        const MachineDescription& d = machine.description_;
        const DescribedMemory* m = &d.memory;
        for (const DescribedMemory& change : d.memoryChanges)
            if (change.fromMs <= now) m = &change;
        return *m;
    }

    // DOS drive numbers: 0 the current drive, 1 = A.
    char dosLetter(unsigned number) const {
        if (number == 0) number = static_cast<unsigned>(currentDisk) + 1;
        if (number < 1 || number > 26) return 0;
        return static_cast<char>('A' + number - 1);
    }

    void dos(Registers& r) {
        const MachineDescription& d = machine.description_;
        switch (r.ah()) {
        case 0x30:
            r.ax = d.environment.dosMajor | (uint64_t{d.environment.dosMinor} << 8);
            return;
        case 0x36: {
            const DriveState* s = driveState(dosLetter(r.dl()));
            if (!s || s->sectorsPerCluster == kDriveRefused) {
                r.ax = kDriveRefused;
                return;
            }
            r.ax = s->sectorsPerCluster;
            r.bx = s->availableClusters;
            r.cx = s->bytesPerSector;
            r.dx = s->totalClusters;
            return;
        }
        case 0x44:
            if (r.al() != 0x09) return;
            {
                const DriveState* s = driveState(dosLetter(r.bl()));
                if (!s || s->ioctlFails) {
                    r.ax = 0x000F; // invalid drive
                    r.carry = true;
                    return;
                }
                r.dx = s->deviceWord;
                r.carry = false;
            }
            return;
        case 0x48: {
            const DescribedMemory& m = memory();
            uint64_t asked = r.bx & 0xFFFF;
            if (m.allocateError == 7) {
                r.ax = 7;
                r.carry = true;
            } else if (m.allocateError == 8 && asked > m.largestBlockParagraphs) {
                r.ax = 8;
                r.bx = m.largestBlockParagraphs;
                r.carry = true;
            } else {
                r.ax = m.allocatedSegment;
                r.carry = false;
            }
            return;
        }
        case 0x49:
            r.carry = false;
            return;
        default:
            return;
        }
    }

    void diskette(Registers& r) {
        if (r.ah() != 0x02) return;
        uint8_t status = 0x80; // time-out: no such drive
        if (r.dl() <= 1) {
            if (const DriveState* s = driveState(static_cast<char>('A' + r.dl())))
                status = s->disketteStatus;
        }
        r.setAh(status);
        r.carry = status != 0;
    }

    void multiplex(Registers& r) {
        const DescribedEnvironment& e = machine.description_.environment;
        const std::optional<MultiplexAnswer>* answer = nullptr;
        switch (r.ax & 0xFFFF) {
        case 0x4680:
            answer = &e.windows4680;
            break;
        case 0x1600:
            answer = &e.windows1600;
            break;
        case 0x1605:
            answer = &e.windows1605;
            break;
        case 0x1606:
            answer = &e.windows1606;
            break;
        case 0x1500:
            answer = &e.cdrom1500;
            break;
        default:
            return;
        }
        if (!answer->has_value()) return;
        const MultiplexAnswer& a = **answer;
        if (a.ax) r.ax = *a.ax;
        if (a.bx) r.bx = *a.bx;
        if (a.cx) r.cx = *a.cx;
        if (a.dx) r.dx = *a.dx;
    }

    // The running count of channel 2: it counts down from the loaded value (0 = 65536) by the
    // ticks of the timed blocks and of the virtual time passed since it was loaded.
    uint16_t timerCount() const {
        if (!counting) return loadedCount;
        uint64_t ticks = blockTicks + (now - loadedAtMs) * kTimerHz / 1000;
        return static_cast<uint16_t>(loadedCount - ticks);
    }
};

SimMachine::SimMachine(MachineDescription description, std::vector<std::string> args,
                       std::unique_ptr<Display> display)
    : description_(std::move(description)), args_(std::move(args)), display_(std::move(display)),
      impl_(std::make_unique<Impl>(*this)) {
    auto byTime = [](const auto& a, const auto& b) { return a.atMs < b.atMs; };
    std::stable_sort(description_.keys.begin(), description_.keys.end(), byTime);
    std::stable_sort(description_.mouseStates.begin(), description_.mouseStates.end(), byTime);
    for (DescribedDrive& d : description_.drives)
        std::stable_sort(
            d.states.begin(), d.states.end(),
            [](const DriveState& a, const DriveState& b) { return a.fromMs < b.fromMs; });
    std::stable_sort(
        description_.memoryChanges.begin(), description_.memoryChanges.end(),
        [](const DescribedMemory& a, const DescribedMemory& b) { return a.fromMs < b.fromMs; });
    mouse_.installed = description_.mouse;
    impl_->currentDisk = description_.currentDrive;
    if (description_.processor.generation == 0) impl_->flags |= 0xF000;
}

SimMachine::~SimMachine() = default;

void SimMachine::interrupt(int number, Registers& regs) {
    switch (number) {
    case 0x21:
        impl_->dos(regs);
        break;
    case 0x11:
        regs.ax = description_.equipment;
        break;
    case 0x12:
        regs.ax = impl_->memory().baseMemoryK;
        break;
    case 0x13:
        impl_->diskette(regs);
        break;
    case 0x2F:
        impl_->multiplex(regs);
        break;
    case 0x33:
        mouse_.serve(regs);
        break;
    default:
        break;
    }
}

uint8_t SimMachine::inport(uint16_t port) {
    Impl& t = *impl_;
    switch (port) {
    case 0x71:
        if (t.cmosIndex == 0x17) return t.memory().cmos17;
        if (t.cmosIndex == 0x18) return t.memory().cmos18;
        return 0;
    case 0x61:
        return t.port61;
    case 0x42: {
        // Without a latch command the two reads see the count as it runs.
        uint16_t count = t.timerCount();
        uint8_t byte =
            t.readHighNext ? static_cast<uint8_t>(count >> 8) : static_cast<uint8_t>(count);
        t.readHighNext = !t.readHighNext;
        return byte;
    }
    default:
        return 0xFF;
    }
}

void SimMachine::outport(uint16_t port, uint8_t value) {
    Impl& t = *impl_;
    switch (port) {
    case 0x70:
        t.cmosIndex = value & 0x7F;
        break; // bit 7 masks NMI
    case 0x61:
        t.port61 = value;
        break;
    case 0x43:
        if ((value >> 6) == 2) { // channel 2: a new mode stops it until a count is loaded
            t.timerMode = value;
            t.counting = false;
            t.writeHighNext = false;
            t.readHighNext = false;
        }
        break;
    case 0x42:
        if (!t.writeHighNext) {
            t.countLow = value;
            t.writeHighNext = true;
        } else {
            t.loadedCount = static_cast<uint16_t>(t.countLow | (value << 8));
            t.writeHighNext = false;
            t.counting = true;
            t.loadedAtMs = t.now;
            t.blockTicks = 0;
        }
        break;
    default:
        break;
    }
}

uint16_t SimMachine::loadFlags16(uint16_t value) {
    uint16_t v = fixedFlagBits(value);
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
    if (t.counting && (t.port61 & 1)) t.blockTicks += description_.processor.timerTicks;
}

int64_t SimMachine::time() {
    const MachineDescription& d = description_;
    int64_t start =
        daysFromCivil(d.year, d.month, d.day) * 86400 + d.hour * 3600 + d.minute * 60 + d.second;
    return start + static_cast<int64_t>(impl_->now / 1000);
}

LocalTime SimMachine::localtime(int64_t seconds) {
    return brokenDownTime(seconds);
}

int SimMachine::getdisk() {
    return impl_->currentDisk;
}

void SimMachine::setdisk(int drive) {
    if (tracing()) trace("setdisk " + std::to_string(drive));
    impl_->currentDisk = drive;
}

void SimMachine::writeStdout(std::string_view text) {
    // The described program's text is shown as on any machine; the trace may be standard output
    // too, so its earlier lines go first.
    traceBeforeBlocking(UINT64_MAX);
    writeStandardOutput(text);
    if (tracing()) trace("stdout " + quoted(text));
}

std::vector<std::string> SimMachine::commandLine() {
    std::vector<std::string> line{description_.programPath};
    line.insert(line.end(), args_.begin(), args_.end());
    return line;
}

Adapter SimMachine::adapter() {
    return description_.adapter;
}

uint64_t SimMachine::nowMs() const {
    return impl_->now;
}

void SimMachine::enterGraphics(int width, int height) {
    Machine::enterGraphics(width, height);
    impl_->refreshDisplay(true, false);
}

void SimMachine::leaveGraphics() {
    Machine::leaveGraphics();
    impl_->refreshDisplay(true, false);
}

void SimMachine::wait(uint64_t ms) {
    impl_->advanceTo(impl_->now + ms);
}

void SimMachine::pollInput() {
    impl_->applyDue();
    if (display_) impl_->refreshDisplay(false);
}

void SimMachine::waitForKey() {
    Impl& t = *impl_;
    const auto& keys = description_.keys;
    if (t.nextKey >= keys.size()) {
        // Nothing more can come: a quit-after time still ahead would pass first.
        if (quitAfter() && *quitAfter() > t.now) t.advanceTo(*quitAfter());
        throw QuitRequested{0};
    }
    uint64_t target = keys[t.nextKey].atMs;
    if (quitAfter()) target = std::min(target, std::max(t.now, *quitAfter()));
    t.advanceTo(target);
}

} // namespace orb
