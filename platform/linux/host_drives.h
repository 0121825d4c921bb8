#pragma once
#include <string>
#include <vector>

#include "platform/linux/mount_table.h"

namespace orb {

// The mounts of this host and the drive letters given from them.
struct HostDriveTable {
    std::vector<MountEntry> mounts;
    std::vector<HostDrive> drives;
};
HostDriveTable readHostDriveTable();

// The drive letters of this host: A:/B: from the floppy devices, C: the filesystem of "/", then the
// other mounted filesystems a user would recognise, in mount order, once each.
std::vector<HostDrive> hostDrives();
// One line a drive, for `orb --drives`: "C: /  /dev/vda1  ext4  local".
std::string describeDrives(const std::vector<HostDrive>& drives);

} // namespace orb
