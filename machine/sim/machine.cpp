/*
 * Sets up the simulated machine and answers from its description as of the virtual time in
 * impl_->now. The constructor sorts the timed lists, and the memory and drive lookups rely on that
 * order: they walk a list and keep the last entry already due. DOS drive numbers pass through
 * dosLetter, which depends on the current disk that setdisk changes.
 */
#include "machine/sim/machine.h"

#include <algorithm>
#include <cstdint>

#include "machine/sim/civil_time.h"
#include "machine/sim/machine_impl.h"
#include "output/standard_output.h"
#include "output/trace_text.h"

namespace orb {

SimMachine::SimMachine(MachineDescription description, std::vector<std::string> args,
                       std::unique_ptr<Display> display)
    : description_(std::move(description)), args_(std::move(args)), display_(std::move(display)),
      impl_(std::make_unique<Impl>(*this)) {
    // The sorts are stable, so entries with the same time keep the order in which they were
    // described.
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
    screen_.adapter = description_.adapter;
    impl_->currentDisk = description_.currentDrive;
    // An 8086 shows bits 12-15 as ones even before flags are first loaded: the initial 0x0202
    // becomes 0xF202.
    if (description_.processor.generation == 0) impl_->flags |= 0xF000;
}

SimMachine::~SimMachine() = default;

void SimMachine::interrupt(int number, Registers& regs) {
    serveInterrupt(number, regs, *impl_, mouse_);
}

const DescribedMemory& SimMachine::Impl::memory() const {
    const MachineDescription& d = machine.description_;
    const DescribedMemory* m = &d.memory;
    // The last change already due wins. With changes at 100 and 500 ms, the base memory answers at
    // 50, the first change at 300 and the second from 500 on.
    for (const DescribedMemory& change : d.memoryChanges)
        if (change.fromMs <= now) m = &change;
    return *m;
}

const DescribedDrive* SimMachine::Impl::drive(char letter) const {
    for (const DescribedDrive& d : machine.description_.drives)
        if (d.letter == letter) return &d;
    return nullptr;
}

// The drive's answers at the current time; none for an undescribed drive.
const DriveState* SimMachine::Impl::driveState(char letter) const {
    const DescribedDrive* d = drive(letter);
    if (!d || d->states.empty()) return nullptr;
    // The first state also answers before its own time: with states at 1000 and 5000 ms, it holds
    // from 0 to 4999.
    const DriveState* state = &d->states.front();
    for (const DriveState& s : d->states)
        if (s.fromMs <= now) state = &s;
    return state;
}

// DOS drive numbers: 0 the current drive, 1 = A.
char SimMachine::Impl::dosLetter(unsigned number) const {
    // currentDisk counts from 0 and DOS from 1, so number 0 with currentDisk 2 becomes 3, which
    // gives 'C'. Numbers outside 1-26 give 0 instead of a letter.
    if (number == 0) number = static_cast<unsigned>(currentDisk) + 1;
    if (number < 1 || number > 26) return 0;
    return static_cast<char>('A' + number - 1);
}

int64_t SimMachine::time() {
    const MachineDescription& d = description_;
    int64_t start =
        daysFromCivil(d.year, d.month, d.day) * 86400 + d.hour * 3600 + d.minute * 60 + d.second;
    // Only whole seconds count: at 1999 ms the clock has moved on by one second.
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

} // namespace orb
