#pragma once
#include <vector>

#include "platform/linux/mount_table.h"

namespace orb {

// The mounts of this host and the drive letters given from them.
struct HostDriveTable {
    std::vector<MountEntry> mounts;
    std::vector<HostDrive> drives;
};
HostDriveTable readHostDriveTable();

} // namespace orb
