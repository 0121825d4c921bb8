#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "machine/linux/host_drives.h"
#include "machine/linux/host_facts.h"

namespace orb {

// Another machine's processor, as its figures tell it. An empty vendor is a processor the figures
// do not identify: it answers as an unidentified later processor without coprocessor.
struct ToldProcessor {
    std::string vendor; // "GenuineIntel"
    unsigned family = 0, model = 0, stepping = 0;
    std::optional<uint64_t> clockHz;
    bool operator==(const ToldProcessor&) const = default;
};

// Where the Linux machine's figures come from: this computer's kernel, or another machine's
// metrics read from a fleet. The drives, the memory, the version, the processor and the name are
// the source's; waits, input, the screen and the clock are always this computer's.
class HostFigures {
  public:
    virtual ~HostFigures() = default;
    // Whether the drive table may have changed since it was last read (asked at most once a
    // second), and the table read again.
    virtual bool drivesMayHaveChanged() = 0;
    virtual HostDriveTable readDrives() = 0;
    // The space figures of a drive of that table; nullopt when it refuses or does not answer.
    virtual std::optional<FilesystemSpace> space(const HostDrive& drive) = 0;
    virtual MemoryFigures memory() = 0;
    virtual KernelVersion version() = 0;
    virtual bool insideWindows() = 0;
    // Another machine's processor, or nullptr for this computer's own, asked natively.
    virtual const ToldProcessor* toldProcessor() = 0;
    // The machine's name where it is another machine ("" for this computer), and whether its
    // figures are the last it gave before it stopped answering.
    virtual std::string name() = 0;
    virtual bool stale() = 0;
    // Fetches the figures again if it is time to; called from the machine's waits, never blocks.
    // `timeoutMs` may be shortened to when the source next wants to be called.
    virtual void pump(int& timeoutMs) { (void)timeoutMs; }
    // Takes the figures of the next (+1) or previous (-1) machine of a fleet; false where there
    // is no other.
    virtual bool step(int direction) {
        (void)direction;
        return false;
    }
};

// This computer's kernel: mountinfo and statvfs, /proc/meminfo (read at most once a second),
// uname.
std::unique_ptr<HostFigures> kernelFigures();

} // namespace orb
