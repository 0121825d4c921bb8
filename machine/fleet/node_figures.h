#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/fleet/exposition.h"
#include "machine/linux/host_drives.h"
#include "machine/linux/host_facts.h"
#include "machine/linux/host_figures.h"

namespace orb {

// A filesystem as node_exporter tells it (node_filesystem_*), in bytes.
struct NodeFilesystem {
    std::string device, mountPoint, fsType;
    std::optional<double> size, free, avail;
    bool deviceError = false;
    bool operator==(const NodeFilesystem&) const = default;
};

// What one machine's node_exporter metrics tell of it.
struct NodeFigures {
    std::string nodename, release;                // node_uname_info
    std::optional<double> memTotal, memAvailable; // bytes
    std::vector<NodeFilesystem> filesystems;      // by mount point, one each
    ToldProcessor processor;                      // node_cpu_info, its clock
    bool operator==(const NodeFigures&) const = default;
};

// Whether a metric name is one the figures are made of.
bool nodeMetricWanted(std::string_view name);

// The figures of the samples of one machine. nullopt, with one line in `error`, when they are
// not node_exporter's (no node_uname_info).
std::optional<NodeFigures> nodeFigures(const std::vector<Sample>& samples, std::string& error);

// The drive letters by the rules of this computer's: C: the filesystem at "/", D: onwards the
// others a user would recognise ordered by mount point, network filesystems remote, iso9660 and
// udf the CD-ROM. No diskettes.
HostDriveTable nodeDriveTable(const NodeFigures& figures);

// The space of a drive of that table; nullopt where node_exporter could not read it
// (node_filesystem_device_error 1) or its figures are no sizes (missing, NaN, negative, not whole,
// or more free than there is).
std::optional<FilesystemSpace> nodeSpace(const NodeFigures& figures, const HostDrive& drive);

MemoryFigures nodeMemory(const NodeFigures& figures);

} // namespace orb
