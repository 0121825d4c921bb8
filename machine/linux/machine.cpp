#include "machine/linux/machine.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "machine/linux/host_facts.h"
#include "machine/linux/machine_impl.h"
#include "os/paths.h"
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
                           std::unique_ptr<Display> display, RealClock realClock)
    : impl_(std::make_unique<Impl>()) {
    impl_->realClock = std::move(realClock);
    impl_->argv0 = std::move(argv0);
    impl_->args = std::move(args);
    impl_->display = std::move(display);
    impl_->startNs = monotonicNs();
    mouse_.installed = impl_->display && impl_->display->isWindow();
}

LinuxMachine::~LinuxMachine() = default;

void LinuxMachine::interrupt(int number, Registers& regs) {
    serveInterrupt(number, regs, *impl_, mouse_);
}

void LinuxMachine::Impl::refreshDrives() {
    uint64_t now = monotonicNs();
    if (tableRead && now - tableReadNs < 1'000'000'000u) return;
    HostDriveTable fresh = readHostDriveTable();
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
    std::optional<uint64_t> total = hostMemInfoK("MemTotal");
    if (!total) return std::nullopt;
    return *total > 1024 ? *total - 1024 : 0;
}

int64_t LinuxMachine::time() {
    // The calendar follows the logical clock: the wall clock, moved by the clock's lead or lag.
    timespec wall{};
    clock_gettime(CLOCK_REALTIME, &wall);
    int64_t wallNs = int64_t{wall.tv_sec} * 1'000'000'000 + wall.tv_nsec;
    int64_t lead =
        static_cast<int64_t>(impl_->logicalNow()) - static_cast<int64_t>(impl_->realNs());
    return (wallNs + lead) / 1'000'000'000;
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
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    if (tracing()) trace("stdout " + quoted(text));
}

std::vector<std::string> LinuxMachine::commandLine() {
    std::string exe = executablePath();
    if (exe.empty()) exe = realPath(impl_->argv0);
    impl_->refreshDrives();
    DrivePath where = locatePath(impl_->table.mounts, impl_->table.drives, exe);
    if (where.letter == 0) where.path = exe.empty() ? impl_->argv0 : exe;
    std::vector<std::string> line{dosPath(where)};
    line.insert(line.end(), impl_->args.begin(), impl_->args.end());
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
