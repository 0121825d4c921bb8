#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace orb {

// One drive letter of the Linux host.
struct HostDrive {
    char letter = 'C';
    std::string mountPoint; // "/" for C:; the device for A:/B: ("/dev/fd0")
    std::string device;     // the mounted source ("/dev/sda1", "server:/export")
    std::string fsType;     // "ext4", "nfs4", "iso9660", "floppy"
    bool remote = false;    // network filesystem: the IOCTL remote bit
    bool optical = false;   // optical drive (/dev/sr*): answers the CD-ROM check
    bool floppy = false;    // A:/B:
    bool mayHang = false;   // reached through a network, FUSE or automount filesystem
};

// One line of /proc/self/mountinfo.
struct MountEntry {
    unsigned id = 0, parent = 0;   // this mount and the one it is mounted on
    unsigned major = 0, minor = 0; // the filesystem's device number: equal for bind mounts
    std::string root;              // the directory of the filesystem seen at the mount point
    std::string mountPoint;
    std::string fsType;
    std::string source;
    // A look at the mount point (stat, statvfs) may wait for ever: this filesystem, or one the
    // path to it passes through, is served over a network, by a process (FUSE) or by the
    // automounter. Such a path is only ever looked at from a child process with a time limit.
    bool mayHang = false;
    // A later mount on this mount point, or on a directory above it, hides this filesystem: its
    // path reaches another one.
    bool covered = false;
};

// Parses mountinfo text (escapes such as \040 decoded); malformed lines are skipped.
std::vector<MountEntry> parseMountInfo(std::string_view text);

// Gives letters: A:/B: to `floppyDevices` (at most two), C: to the filesystem mounted at "/",
// then D: onwards to the other filesystems a user would recognise, in mount order, one letter a
// filesystem, then to `opticalDevices` that have no medium mounted. At most 26 letters. Only
// filesystems their paths reach count: a covered one has no letter (as df does not show it), so
// no mount point has two.
std::vector<HostDrive> assignDrives(const std::vector<MountEntry>& mounts,
                                    const std::vector<std::string>& floppyDevices,
                                    const std::vector<std::string>& opticalDevices);

// True when the drive has a filesystem mounted (an empty floppy or optical drive has none).
bool driveMounted(const HostDrive& drive);

// Keeps the letters stable while the program runs: a drive of `fresh` that is in `before` (every
// drive given a letter so far) keeps its letter; a new one takes the next letter that `before`
// never used. A drive that went away leaves its letter empty. A:, B: and C: keep their roles.
std::vector<HostDrive> keepLetters(const std::vector<HostDrive>& before,
                                   const std::vector<HostDrive>& fresh);

// Where an absolute path lies: the drive that holds it and the path from the root of that drive.
struct DrivePath {
    char letter = 0;  // 0: on no drive
    std::string path; // "/usr/bin/orb"
};
DrivePath locatePath(const std::vector<MountEntry>& mounts, const std::vector<HostDrive>& drives,
                     std::string_view path);

// The path as DOS writes it: C:\usr\bin\orb.
std::string dosPath(const DrivePath& where);

} // namespace orb
