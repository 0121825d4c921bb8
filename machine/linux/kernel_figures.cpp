#include <chrono>

#include "machine/linux/host_figures.h"
#include "machine/linux/kept_file.h"
#include "machine/linux/mount_watch.h"
#include "os/clock.h"

namespace orb {

namespace {

using namespace std::chrono_literals;

// A filesystem (a network mount above all) that does not answer in this time is refused.
constexpr auto kStatLimit = 1000ms;

class KernelFigures : public HostFigures {
  public:
    bool drivesMayHaveChanged() override { return watch_.changed(); }
    HostDriveTable readDrives() override { return readHostDriveTable(); }

    std::optional<FilesystemSpace> space(const HostDrive& d) override {
        if (!driveMounted(d)) return std::nullopt;
        // Only a filesystem served over the network or by a process (FUSE), or one reached
        // through such a filesystem, can leave statfs waiting for ever; it is asked from a child
        // that can be left behind. Asking a local one directly spares a fork.
        return d.mayHang ? filesystemSpace(d.mountPoint, kStatLimit)
                         : filesystemSpace(d.mountPoint);
    }

    // /proc/meminfo and the kernel's own figures, read again at most once a second: the memory
    // figures of one drawing (and of start-up) come from one reading.
    MemoryFigures memory() override {
        uint64_t now = monotonicNs();
        if (!memInfoRead_ || now - memInfoReadNs_ >= 1'000'000'000u) {
            memInfo_ = memInfoFile_.read();
            kernel_ = kernelMemory();
            memInfoRead_ = true;
            memInfoReadNs_ = now;
        }
        return memoryFigures(memInfo_, kernel_);
    }

    KernelVersion version() override { return hostKernelVersion(); }
    bool insideWindows() override { return insideWindowsSubsystem(); }
    const ToldProcessor* toldProcessor() override { return nullptr; }
    std::string name() override { return {}; }
    bool stale() override { return false; }

  private:
    MountWatch watch_;
    KeptFile memInfoFile_{"/proc/meminfo"};
    std::string memInfo_;
    MemoryFigures kernel_;
    uint64_t memInfoReadNs_ = 0;
    bool memInfoRead_ = false;
};

} // namespace

std::unique_ptr<HostFigures> kernelFigures() {
    return std::make_unique<KernelFigures>();
}

} // namespace orb
