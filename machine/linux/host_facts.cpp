/*
 * Asks the local kernel for memory, version, filesystem space and device state, and turns the
 * answers into the program's own figures. Text from /proc is parsed by functions that take the
 * text as an argument, so they work on any source; NodeSource uses parseKernelRelease for another
 * machine's release. Failures come back as an empty optional, a default value, false or a status
 * byte. Calls that may hang on a device or a dead server go through runWithin with a time limit,
 * except the filesystemSpace overload that takes none.
 */
#include "machine/linux/host_facts.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include "machine/linux/timed_call.h"

namespace orb {

// Read as a stream to its end because files under /proc report a size of 0. A file that cannot be
// opened gives the same empty text as an empty one.
std::string readTextFile(const std::string& path) {
    std::ifstream in(path);
    if (!in) return {};
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

namespace {

// The figure of `key` as the line gives it: a whole number, then " kB" or nothing.
std::optional<uint64_t> memInfoFigure(std::string_view meminfo, std::string_view key) {
    size_t pos = 0;
    while (pos < meminfo.size()) {
        size_t end = meminfo.find('\n', pos);
        if (end == std::string_view::npos) end = meminfo.size();
        std::string_view line = meminfo.substr(pos, end - pos);
        pos = end + 1;
        // The colon must follow the key directly, so asking for "Mem" does not match "MemTotal:".
        if (line.size() <= key.size() || line.substr(0, key.size()) != key ||
            line[key.size()] != ':')
            continue;
        line.remove_prefix(key.size() + 1);
        while (!line.empty() && line.front() == ' ')
            line.remove_prefix(1);
        uint64_t value = 0;
        auto [rest, error] = std::from_chars(line.data(), line.data() + line.size(), value);
        // Covers a line without digits, a negative number and one too large for 64 bits.
        if (error != std::errc()) return std::nullopt;
        // The kernel writes these in kB, that is K. A line that says anything else is not the
        // kernel's: no answer.
        std::string_view unit(rest, static_cast<size_t>(line.data() + line.size() - rest));
        if (unit != " kB" && !unit.empty()) return std::nullopt;
        return value;
    }
    return std::nullopt;
}

} // namespace

std::optional<uint64_t> memInfoK(std::string_view meminfo, std::string_view key) {
    // A figure whose bytes would not fit 64 bits (the callers count in bytes and paragraphs) is
    // no answer rather than a wrapped one.
    std::optional<uint64_t> value = memInfoFigure(meminfo, key);
    // The largest figure let through is 18014398509481983 K; one more would overflow when
    // multiplied by 1024.
    if (value && *value > std::numeric_limits<uint64_t>::max() / 1024) return std::nullopt;
    return value;
}

MemoryFigures kernelMemory() {
    MemoryFigures figures;
    struct sysinfo info {};
    if (sysinfo(&info) != 0) return figures;
    // sysinfo counts in blocks of mem_unit bytes; a unit of 0 is taken as single bytes, or every
    // figure would become 0.
    const uint64_t unit = info.mem_unit == 0 ? 1 : info.mem_unit;
    auto inK = [unit](uint64_t amount) -> std::optional<uint64_t> {
        uint64_t bytes = 0;
        // For example 2097152 units of 4096 bytes are 8589934592 bytes, so 8388608 K. A product
        // beyond 64 bits gives no figure.
        if (__builtin_mul_overflow(amount, unit, &bytes)) return std::nullopt;
        return bytes / 1024;
    };
    figures.totalK = inK(info.totalram);
    // Widened before adding, so the sum cannot wrap where the fields are 32 bits. The page cache
    // is not in it, which makes this usually lower than MemAvailable.
    figures.availableK = inK(uint64_t{info.freeram} + info.bufferram);
    return figures;
}

// Prefers the meminfo figures and falls back on the kernel's when they are missing or implausible.
// The total is settled first because the available memory is then checked against it.
MemoryFigures memoryFigures(std::string_view meminfo, const MemoryFigures& kernel) {
    MemoryFigures figures;
    figures.totalK = memInfoFigure(meminfo, "MemTotal");
    const uint64_t most = std::min(kernel.totalK.value_or(kLargestMemoryK), kLargestMemoryK);
    // A meminfo total above the kernel's own is not believed, while a smaller one stands as long
    // as it reaches the minimum.
    if (!figures.totalK || *figures.totalK < kSmallestMemoryK || *figures.totalK > most)
        figures.totalK = kernel.totalK;
    // The kernel's total was taken over unchecked, so the upper limit is applied again.
    if (figures.totalK && *figures.totalK > kLargestMemoryK) figures.totalK.reset();
    figures.availableK = memInfoFigure(meminfo, "MemAvailable");
    const uint64_t total = figures.totalK.value_or(kLargestMemoryK);
    if (!figures.availableK || *figures.availableK > total) {
        if (kernel.availableK)
            figures.availableK = kernel.availableK;
        else if (figures.availableK)
            figures.availableK = figures.totalK; // more free than there is: all of it, if known
    }
    // The kernel's fallback can also exceed the total: with 8000000 K in all and 9000000 K
    // reported available, the result is 8000000. If the total is unknown, the available figure
    // becomes unknown too.
    if (figures.availableK && *figures.availableK > total) figures.availableK = figures.totalK;
    return figures;
}

// "5.15.0-91-generic" gives 5 and 15, since each number ends at the first character that is no
// digit. Without a dot after the major number, or digits after the dot, the minor keeps its
// default.
KernelVersion parseKernelRelease(std::string_view release) {
    KernelVersion version;
    const char* p = release.data();
    const char* end = p + release.size();
    auto [afterMajor, e1] = std::from_chars(p, end, version.major);
    if (e1 != std::errc() || afterMajor == end || *afterMajor != '.') return version;
    std::from_chars(afterMajor + 1, end, version.minor);
    return version;
}

KernelVersion hostKernelVersion() {
    utsname names{};
    if (uname(&names) != 0) return {};
    return parseKernelRelease(names.release);
}

// The kernels of the Windows Subsystem for Linux carry one of these words in their release. If the
// file cannot be read the text is empty and the answer is false.
bool insideWindowsSubsystem() {
    std::string release = readTextFile("/proc/sys/kernel/osrelease");
    return release.find("microsoft") != std::string::npos ||
           release.find("Microsoft") != std::string::npos ||
           release.find("WSL") != std::string::npos;
}

namespace {

// `ok` tells a statvfs that failed from one that answered; a call that ran out of time is told by
// the empty optional around this struct.
struct SpaceAnswer {
    bool ok;
    FilesystemSpace space;
};

SpaceAnswer askStatvfs(const char* path) {
    SpaceAnswer a{};
    struct statvfs st {};
    if (statvfs(path, &st) != 0) return a;
    // The block counts are in units of f_frsize; where a filesystem leaves that 0, the block size
    // stands in.
    a.space.fragmentSize = st.f_frsize ? st.f_frsize : st.f_bsize;
    a.space.blocks = st.f_blocks;
    a.space.freeBlocks = st.f_bfree;
    a.space.availableBlocks = st.f_bavail;
    a.ok = true;
    return a;
}

} // namespace

std::optional<FilesystemSpace> filesystemSpace(const std::string& mountPoint,
                                               std::chrono::milliseconds limit) {
    const char* path = mountPoint.c_str();
    std::optional<SpaceAnswer> answer =
        runWithin<SpaceAnswer>("statvfs " + mountPoint, limit, [path] { return askStatvfs(path); });
    if (!answer || !answer->ok) return std::nullopt;
    return answer->space;
}

// Has no time limit: on a mount whose server is gone it can block for as long as statvfs does.
std::optional<FilesystemSpace> filesystemSpace(const std::string& mountPoint) {
    SpaceAnswer answer = askStatvfs(mountPoint.c_str());
    if (!answer.ok) return std::nullopt;
    return answer.space;
}

// Returns a BIOS diskette status, which the interrupt 13h service puts in AH: 00h for a full
// sector read, 80h when nothing answers, 04h for other failures, including a short read.
uint8_t readFirstSector(const std::string& device, std::chrono::milliseconds limit) {
    constexpr uint8_t kRead = 0x00, kTimeOut = 0x80, kSectorNotFound = 0x04;
    const char* path = device.c_str();
    std::optional<uint8_t> status = runWithin<uint8_t>("read " + device, limit, [path] {
        int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        // No device, no medium, or not ours to read: nothing answers, as with an empty drive.
        if (fd < 0) return kTimeOut;
        char sector[512];
        ssize_t got = read(fd, sector, sizeof sector);
        // Saved at once, since close may overwrite errno.
        int error = errno;
        close(fd);
        if (got == static_cast<ssize_t>(sizeof sector)) return kRead;
        if (got < 0 && (error == ENOMEDIUM || error == ENXIO || error == ENODEV ||
                        error == ETIMEDOUT || error == EAGAIN))
            return kTimeOut;
        return kSectorNotFound;
    });
    // A read that did not finish within the limit counts as a drive that does not answer.
    return status.value_or(kTimeOut);
}

// False means not confirmed rather than absent: a time-out, a forbidden directory and a dangling
// symbolic link all give it.
bool pathExists(const std::string& path, std::chrono::milliseconds limit) {
    const char* name = path.c_str();
    std::optional<bool> exists = runWithin<bool>("stat " + path, limit, [name] {
        struct stat info {};
        return stat(name, &info) == 0;
    });
    return exists.value_or(false);
}

} // namespace orb
