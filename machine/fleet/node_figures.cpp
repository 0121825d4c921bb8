#include "machine/fleet/node_figures.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>

#include "machine/linux/mount_table.h"

namespace orb {

namespace {

constexpr std::string_view kFilesystem = "node_filesystem_";

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

unsigned number(std::string_view text) {
    unsigned value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// A byte count: whole, not negative, below 2^63 (and exact in a double up to 2^53).
std::optional<uint64_t> bytes(std::optional<double> value) {
    if (!value || !std::isfinite(*value) || *value < 0 || *value >= 9.2e18 ||
        std::floor(*value) != *value)
        return std::nullopt;
    return static_cast<uint64_t>(*value);
}

} // namespace

bool nodeMetricWanted(std::string_view name) {
    return startsWith(name, kFilesystem) || name == "node_uname_info" ||
           name == "node_memory_MemTotal_bytes" || name == "node_memory_MemAvailable_bytes" ||
           name == "node_cpu_info" || name == "node_cpu_frequency_max_hertz";
}

std::optional<NodeFigures> nodeFigures(const std::vector<Sample>& samples, std::string& error) {
    NodeFigures f;
    bool uname = false;
    std::map<std::string, NodeFilesystem, std::less<>> byMount;
    for (const Sample& s : samples) {
        if (s.name == "node_uname_info") {
            uname = true;
            f.nodename = s.label("nodename");
            f.release = s.label("release");
        } else if (s.name == "node_memory_MemTotal_bytes") {
            f.memTotal = s.value;
        } else if (s.name == "node_memory_MemAvailable_bytes") {
            f.memAvailable = s.value;
        } else if (s.name == "node_cpu_info") {
            // The first processor tells for all.
            if (!f.processor.vendor.empty() && s.label("cpu") != "0") continue;
            f.processor.vendor = s.label("vendor");
            f.processor.family = number(s.label("family"));
            f.processor.model = number(s.label("model"));
            f.processor.stepping = number(s.label("stepping"));
        } else if (s.name == "node_cpu_frequency_max_hertz") {
            // The fastest core's clock, as the clock measurement finds the fastest run.
            if (std::optional<uint64_t> hz = bytes(s.value))
                f.processor.clockHz = std::max(f.processor.clockHz.value_or(0), *hz);
        } else if (startsWith(s.name, kFilesystem)) {
            std::string_view mount = s.label("mountpoint");
            if (mount.empty() || mount[0] != '/') continue;
            auto [it, fresh] = byMount.try_emplace(std::string(mount));
            NodeFilesystem& fs = it->second;
            // Of two filesystems at one mount point the last one listed counts, as the one on top.
            if (fs.device != s.label("device") || fs.fsType != s.label("fstype")) {
                fs = NodeFilesystem{};
                fs.mountPoint = mount;
                fs.device = s.label("device");
                fs.fsType = s.label("fstype");
            }
            std::string_view what = std::string_view(s.name).substr(kFilesystem.size());
            if (what == "size_bytes")
                fs.size = s.value;
            else if (what == "free_bytes")
                fs.free = s.value;
            else if (what == "avail_bytes")
                fs.avail = s.value;
            else if (what == "device_error")
                fs.deviceError = s.value != 0;
        }
    }
    if (!uname) {
        error = "no node_uname_info: not node_exporter's metrics";
        return std::nullopt;
    }
    for (auto& [mount, fs] : byMount)
        f.filesystems.push_back(std::move(fs));
    return f;
}

HostDriveTable nodeDriveTable(const NodeFigures& figures) {
    // The exporter gives no mount order: the mount points' order stands for it. Equal devices
    // share a device number, so that a filesystem mounted twice is one drive.
    std::map<std::string_view, unsigned> devices;
    std::vector<MountEntry> mounts;
    mounts.reserve(figures.filesystems.size());
    for (const NodeFilesystem& fs : figures.filesystems) {
        MountEntry m;
        m.id = static_cast<unsigned>(mounts.size() + 1);
        m.minor =
            devices.try_emplace(fs.device, static_cast<unsigned>(devices.size())).first->second;
        m.root.assign(1, '/'); // a whole filesystem
        m.mountPoint = fs.mountPoint;
        m.fsType = fs.fsType;
        m.source = fs.device;
        mounts.push_back(std::move(m));
    }
    HostDriveTable table;
    table.drives = assignDrives(mounts, {}, {});
    table.mounts = std::move(mounts);
    return table;
}

std::optional<FilesystemSpace> nodeSpace(const NodeFigures& figures, const HostDrive& drive) {
    auto fs = std::lower_bound(
        figures.filesystems.begin(), figures.filesystems.end(), drive.mountPoint,
        [](const NodeFilesystem& f, const std::string& mount) { return f.mountPoint < mount; });
    if (fs == figures.filesystems.end() || fs->mountPoint != drive.mountPoint || fs->deviceError)
        return std::nullopt;
    std::optional<uint64_t> size = bytes(fs->size), free = bytes(fs->free),
                            avail = bytes(fs->avail);
    if (!size || !free || !avail || *free > *size || *avail > *size) return std::nullopt;
    // The exporter gives bytes; the blocks are the largest power of two up to 4 K that divides
    // them all, as statvfs's fragments mostly are.
    uint64_t block = 4096;
    while (block > 1 && (*size % block || *free % block || *avail % block))
        block /= 2;
    return FilesystemSpace{block, *size / block, *free / block, *avail / block};
}

MemoryFigures nodeMemory(const NodeFigures& figures) {
    // Held to the same sense as this host's /proc/meminfo, with no kernel's figures to fall back
    // on: the exporter's figures are that file's, in bytes.
    std::string meminfo;
    if (std::optional<uint64_t> total = bytes(figures.memTotal))
        meminfo += "MemTotal: " + std::to_string(*total / 1024) + " kB\n";
    if (std::optional<uint64_t> available = bytes(figures.memAvailable))
        meminfo += "MemAvailable: " + std::to_string(*available / 1024) + " kB\n";
    return memoryFigures(meminfo, MemoryFigures{});
}

} // namespace orb
