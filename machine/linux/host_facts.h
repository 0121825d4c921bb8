#pragma once
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orb {

// The whole of a small text file (/proc, /sys), or "" when it cannot be read.
std::string readTextFile(const std::string& path);

// A figure of /proc/meminfo in K ("MemTotal", "MemAvailable"), from its text.
std::optional<uint64_t> memInfoK(std::string_view meminfo, std::string_view key);

// The memory this host answers with, in K.
struct MemoryFigures {
    std::optional<uint64_t> totalK, availableK;
};
inline constexpr uint64_t kLargestMemoryK = uint64_t{1} << 52; // 4 EiB
inline constexpr uint64_t kSmallestMemoryK = 1024;             // no Linux runs in less

// What the kernel itself says of its memory (sysinfo), in K: the memory it manages, and what is
// free or in buffers; nullopt where it does not answer.
MemoryFigures kernelMemory();

// The figures of /proc/meminfo held to their sense, with the kernel's own figures where they are
// missing or absurd: a total below 1 MB, above 4 EiB (where the program's byte and paragraph
// arithmetic would overflow) or above the kernel's is the kernel's total; an available figure that
// is missing or above the total is the kernel's free memory. The available memory is never more
// than the total.
MemoryFigures memoryFigures(std::string_view meminfo, const MemoryFigures& kernel);

struct KernelVersion {
    unsigned major = 0, minor = 0;
};
// "6.1.0-18-amd64" -> 6, 1.
KernelVersion parseKernelRelease(std::string_view release);
KernelVersion hostKernelVersion();

// Running inside the Linux subsystem of a Windows host.
bool insideWindowsSubsystem();

// The space figures of a mounted filesystem, as statvfs gives them.
struct FilesystemSpace {
    uint64_t fragmentSize = 0, blocks = 0, freeBlocks = 0, availableBlocks = 0;
};
// nullopt when the filesystem refuses or does not answer within `limit`. It is asked from a child
// process, which is left behind if the filesystem never answers.
std::optional<FilesystemSpace> filesystemSpace(const std::string& mountPoint,
                                               std::chrono::milliseconds limit);
// The same asked here and now, for a filesystem the kernel serves itself from a local device.
std::optional<FilesystemSpace> filesystemSpace(const std::string& mountPoint);

// Reads the first sector of a diskette device and answers as the BIOS diskette read does: 0 when
// it was read, 80h (time-out) when there is no device or no medium or it does not answer within
// `limit`, 04h for any other read error.
uint8_t readFirstSector(const std::string& device, std::chrono::milliseconds limit);

// Whether `path` names a file or directory, asked from a child that is left behind when it does
// not answer within `limit` (a path on a dead network mount): false then.
bool pathExists(const std::string& path, std::chrono::milliseconds limit);

} // namespace orb
