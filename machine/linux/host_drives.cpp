#include "machine/linux/host_drives.h"

#include <algorithm>
#include <dirent.h>
#include <string>
#include <sys/stat.h>

#include "machine/linux/host_facts.h"
#include "machine/linux/mount_escape.h"

namespace orb {

namespace {

bool isDevice(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && (S_ISBLK(st.st_mode) || S_ISCHR(st.st_mode));
}

bool isDirectory(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::vector<std::string> opticalDevices() {
    std::vector<std::string> found;
    if (DIR* dir = opendir("/dev")) {
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name.size() > 2 && name.compare(0, 2, "sr") == 0 &&
                std::all_of(name.begin() + 2, name.end(),
                            [](char c) { return c >= '0' && c <= '9'; }) &&
                isDevice("/dev/" + name))
                found.push_back("/dev/" + name);
        }
        closedir(dir);
    }
    std::sort(found.begin(), found.end(), [](const std::string& a, const std::string& b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    return found;
}

} // namespace

HostDriveTable readHostDriveTable() {
    HostDriveTable table;
    table.mounts = parseMountInfo(readTextFile("/proc/self/mountinfo"));
    // A file bind-mounted over a file (a container's /etc/hosts) is not a drive. Only such
    // binds of a local device are looked at: the root of a filesystem is always a directory.
    // A mount point that a network, FUSE or automount filesystem serves or lies beneath is never
    // looked at here, whatever its source says: a dead server would hold this process in the
    // kernel for good. It counts as a directory.
    std::vector<MountEntry> directories;
    for (const MountEntry& m : table.mounts)
        if (m.root == "/" || m.source.rfind("/dev/", 0) != 0 || m.mayHang ||
            isDirectory(m.mountPoint))
            directories.push_back(m);
    std::vector<std::string> floppies;
    for (const char* device : {"/dev/fd0", "/dev/fd1"})
        if (isDevice(device)) floppies.push_back(device);
    table.drives = assignDrives(directories, floppies, opticalDevices());
    return table;
}

std::vector<HostDrive> hostDrives() {
    return readHostDriveTable().drives;
}

namespace {

// Columns on a terminal: a UTF-8 character takes one, whatever its bytes.
size_t columns(const std::string& text) {
    size_t n = 0;
    for (char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

} // namespace

std::string describeDrives(const std::vector<HostDrive>& drives) {
    // Every field is escaped as mountinfo escapes it, so no name can break a line or a column.
    std::vector<std::vector<std::string>> rows = {
        {"DRIVE", "MOUNTED-ON", "DEVICE", "TYPE", "ACCESS", "MEDIA"}};
    for (const HostDrive& d : drives) {
        auto field = [](const std::string& text) {
            return text.empty() ? std::string("-") : escapeMountField(text);
        };
        rows.push_back({std::string(1, d.letter) + ":", driveMounted(d) ? field(d.mountPoint) : "-",
                        field(d.device), field(d.fsType), d.remote ? "remote" : "local",
                        d.optical  ? "cd-rom"
                        : d.floppy ? "diskette"
                                   : "-"});
    }
    std::vector<size_t> width(rows[0].size(), 0);
    for (const auto& row : rows)
        for (size_t i = 0; i < row.size(); ++i)
            width[i] = std::max(width[i], columns(row[i]));
    std::string out;
    for (const auto& row : rows) {
        for (size_t i = 0; i < row.size(); ++i) {
            out += row[i];
            if (i + 1 < row.size()) out.append(width[i] - columns(row[i]) + 2, ' ');
        }
        out += '\n';
    }
    return out;
}

} // namespace orb
