#include "machine/linux/machine.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "machine/linux/host_facts.h"
#include "machine/linux/machine_impl.h"
#include "os/paths.h"
#include "output/standard_output.h"
#include "output/trace_text.h"

namespace orb {

namespace {

// The kernel's own answer, which never waits on a filesystem (a dead network mount included).
std::string workingDirectory() {
    std::error_code error;
    std::filesystem::path path = std::filesystem::current_path(error);
    return error ? std::string() : path.string();
}

} // namespace

LinuxMachine::LinuxMachine(std::string argv0, std::vector<std::string> args,
                           std::unique_ptr<Display> display, RealClock realClock,
                           RealClock wallClock, std::unique_ptr<HostFigures> figures)
    : impl_(std::make_unique<Impl>()) {
    impl_->figures = figures ? std::move(figures) : kernelFigures();
    impl_->realClock = std::move(realClock);
    impl_->wallClock = std::move(wallClock);
    impl_->argv0 = std::move(argv0);
    impl_->args = std::move(args);
    impl_->display = std::move(display);
    impl_->startNs = monotonicNs();
    mouse_.installed = impl_->display && impl_->display->isWindow();
    // The program acts on a held button at every poll, and here a selection takes well under a
    // millisecond: without this a click would step through many drives.
    mouse_.pressOncePerReset = true;
}

LinuxMachine::~LinuxMachine() = default;

void LinuxMachine::interrupt(int number, Registers& regs) {
    serveInterrupt(number, regs, *impl_, mouse_);
}

void LinuxMachine::Impl::refreshDrives() {
    uint64_t now = monotonicNs();
    if (tableRead && now - tableReadNs < 1'000'000'000u) return;
    // Asked before the first reading too, so that the watch starts from the table read now.
    if (!figures->drivesMayHaveChanged() && tableRead) {
        tableReadNs = now;
        return;
    }
    HostDriveTable fresh = figures->readDrives();
    table.mounts = std::move(fresh.mounts);
    table.drives = keepLetters(everGiven, fresh.drives);
    for (const HostDrive& d : table.drives) {
        auto known = std::find_if(everGiven.begin(), everGiven.end(),
                                  [&](const HostDrive& g) { return g.letter == d.letter; });
        if (known == everGiven.end())
            everGiven.push_back(d);
        else
            *known = d;
    }
    tableRead = true;
    tableReadNs = now;
}

const HostDrive* LinuxMachine::Impl::drive(int number) {
    if (number < 1 || number > 26) return nullptr;
    refreshDrives();
    for (const HostDrive& d : table.drives)
        if (d.letter == 'A' + number - 1) return &d;
    return nullptr;
}

uint8_t LinuxMachine::inport(uint16_t port) {
    if (port != 0x71) return 0; // the timer reads nothing on this host
    std::optional<uint64_t> extended = wideExtendedMemoryK();
    uint64_t capped = std::min<uint64_t>(extended.value_or(0), 0xFFFF);
    if (impl_->cmosIndex == 0x17) return static_cast<uint8_t>(capped & 0xFF);
    if (impl_->cmosIndex == 0x18) return static_cast<uint8_t>(capped >> 8);
    return 0;
}

void LinuxMachine::outport(uint16_t port, uint8_t value) {
    if (port == 0x70) impl_->cmosIndex = value & 0x7F; // bit 7 is the NMI mask
}

std::optional<uint64_t> LinuxMachine::wideExtendedMemoryK() {
    std::optional<uint64_t> total = impl_->memory().totalK;
    if (!total) return std::nullopt;
    return *total > 1024 ? *total - 1024 : 0;
}

std::string LinuxMachine::machineName() {
    return impl_->figures->name();
}

bool LinuxMachine::figuresStale() {
    return impl_->figures->stale();
}

bool LinuxMachine::stepMachine(int direction) {
    Impl& m = *impl_;
    if (!m.figures->step(direction)) return false;
    // Another machine's drives: its letters are given afresh, by its own table.
    m.everGiven.clear();
    m.table = {};
    m.tableRead = false;
    m.currentDisk.reset();
    return true;
}

int64_t movedCalendarSecond(int64_t wallSeconds, int64_t wallNs, int64_t leadNs) {
    // Seconds and nanoseconds apart: the wall clock's seconds in nanoseconds overflow 64 bits
    // past the year 2262 (and before 1677).
    constexpr int64_t kSecond = 1'000'000'000;
    int64_t ns = wallNs % kSecond + leadNs % kSecond; // within two seconds either way
    int64_t seconds = wallNs / kSecond + leadNs / kSecond + ns / kSecond - (ns % kSecond < 0);
    int64_t moved = 0;
    if (__builtin_add_overflow(wallSeconds, seconds, &moved))
        return seconds < 0 ? INT64_MIN : INT64_MAX;
    return moved;
}

int64_t LinuxMachine::time() {
    // The calendar follows the logical clock: the wall clock, moved by the clock's lead or lag.
    Impl& m = *impl_;
    uint64_t real = m.roughRealNs();
    int64_t lead = static_cast<int64_t>(m.logicalAt(real)) - static_cast<int64_t>(real);
    const timespec& wall = m.roughWall; // read with `real`
    // The idle cycle asks at every poll: the second is worked out again only when the reading
    // changed or the lead left the span that gives the same second.
    Impl::Calendar& c = m.calendar;
    if (c.valid && wall.tv_sec == c.wall.tv_sec && wall.tv_nsec == c.wall.tv_nsec &&
        lead >= c.leadFrom && lead < c.leadTo)
        return c.second;
    constexpr int64_t kSecond = 1'000'000'000;
    int64_t into = (wall.tv_nsec % kSecond + lead % kSecond) % kSecond; // into the second shown
    if (into < 0) into += kSecond;
    c = {true, wall, lead - into, lead - into + kSecond,
         movedCalendarSecond(wall.tv_sec, wall.tv_nsec, lead)};
    return c.second;
}

void LinuxMachine::Impl::readRoughClocks() const {
    roughAsks = 0;
    if (realClock) {
        roughReal = realClock();
    } else {
        uint64_t now = coarseMonotonicNs();
        roughReal = now > startNs ? now - startNs : 0;
    }
    if (wallClock) {
        uint64_t ns = wallClock();
        roughWall = {static_cast<time_t>(ns / 1'000'000'000),
                     static_cast<long>(ns % 1'000'000'000)};
    } else {
        clock_gettime(CLOCK_REALTIME_COARSE, &roughWall);
    }
}

LocalTime LinuxMachine::localtime(int64_t seconds) {
    time_t t = static_cast<time_t>(seconds);
    tm parts{};
    localtime_r(&t, &parts);
    LocalTime out;
    out.sec = parts.tm_sec;
    out.min = parts.tm_min;
    out.hour = parts.tm_hour;
    out.mday = parts.tm_mday;
    out.mon = parts.tm_mon;
    out.year = parts.tm_year;
    out.wday = parts.tm_wday;
    return out;
}

int LinuxMachine::Impl::currentDrive() {
    if (currentDisk) return *currentDisk;
    std::string cwd = workingDirectory();
    refreshDrives();
    DrivePath where = locatePath(table.mounts, table.drives, cwd);
    return where.letter ? where.letter - 'A' : 2;
}

int LinuxMachine::getdisk() {
    return impl_->currentDrive();
}

void LinuxMachine::setdisk(int drive) {
    impl_->currentDisk = drive;
    if (tracing()) trace("setdisk " + std::to_string(drive));
}

void LinuxMachine::writeStdout(std::string_view text) {
    traceBeforeBlocking(UINT64_MAX); // the trace may be standard output too: earlier lines first
    writeStandardOutput(text);
    if (tracing()) trace("stdout " + quoted(text));
}

namespace {

// How long the first argument may take to be found, on a network mount that may not answer.
constexpr auto kPathLimit = std::chrono::milliseconds(1000);

// "d", "D:": a drive letter, even where a file of that name exists.
bool driveLetterArgument(const std::string& arg) {
    auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    return (arg.size() == 1 && letter(arg[0])) ||
           (arg.size() == 2 && letter(arg[0]) && arg[1] == ':');
}

} // namespace

std::vector<std::string> LinuxMachine::commandLine() {
    std::string exe = executablePath();
    if (exe.empty()) exe = realPath(impl_->argv0);
    impl_->refreshDrives();
    DrivePath where = locatePath(impl_->table.mounts, impl_->table.drives, exe);
    if (where.letter == 0) where.path = exe.empty() ? impl_->argv0 : exe;
    std::vector<std::string> line{dosPath(where)};
    line.insert(line.end(), impl_->args.begin(), impl_->args.end());
    // A first argument that names a file or directory comes as that path on its drive, as
    // argument 0 does, so `orb /mnt/usb` shows the drive that holds it; every other word keeps
    // its first character as the drive letter.
    if (line.size() > 1 && !driveLetterArgument(line[1]) && pathExists(line[1], kPathLimit)) {
        if (std::string place = realPath(line[1]); !place.empty())
            line[1] = dosPath(locatePath(impl_->table.mounts, impl_->table.drives, place));
    }
    return line;
}

uint64_t LinuxMachine::nowMs() const {
    return impl_->logicalNow() / 1'000'000u;
}

void LinuxMachine::enterGraphics(int width, int height) {
    Machine::enterGraphics(width, height);
    impl_->lastPresentNs.reset(); // show the new screen at the next wait
}

void LinuxMachine::leaveGraphics() {
    // The window stays open, dark, until the program ends.
    Machine::leaveGraphics();
    impl_->lastPresentNs.reset();
}

} // namespace orb
