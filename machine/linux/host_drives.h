#pragma once
#include <string>
#include <vector>

#include "machine/linux/mount_table.h"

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
// For `orb --drives`: a header, then one line a drive ("C:  /  /dev/vda1  ext4  local  -") in
// padded columns, each field escaped as /proc/self/mountinfo escapes it.
std::string describeDrives(const std::vector<HostDrive>& drives);

} // namespace orb
