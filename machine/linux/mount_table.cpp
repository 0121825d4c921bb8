#include "machine/linux/mount_table.h"

#include <algorithm>
#include <charconv>
#include <set>
#include <unordered_map>

namespace orb {

namespace {

// mountinfo writes space, tab, newline and backslash as three octal digits after a backslash.
std::string unescape(std::string_view field) {
    auto octal = [](char c) { return c >= '0' && c <= '7'; };
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && octal(field[i + 1]) &&
            octal(field[i + 2]) && octal(field[i + 3])) {
            out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                     (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

std::vector<std::string_view> splitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ')
            ++i;
        size_t start = i;
        while (i < line.size() && line[i] != ' ')
            ++i;
        if (i > start) fields.push_back(line.substr(start, i - start));
    }
    return fields;
}

bool parseNumber(std::string_view text, unsigned& value) {
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

bool isOneOf(std::string_view value, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), value) != names.end();
}

// Filesystems reached over a network (or a protocol that can stall like one).
bool remoteType(std::string_view type) {
    return isOneOf(type, {"nfs",         "nfs4",         "cifs",           "smb3",      "smbfs",
                          "ncpfs",       "fuse.sshfs",   "sshfs",          "9p",        "ceph",
                          "fuse.ceph",   "glusterfs",    "fuse.glusterfs", "afs",       "lustre",
                          "beegfs",      "gpfs",         "fuse.rclone",    "fuse.s3fs", "davfs",
                          "fuse.davfs2", "fuse.gcsfuse", "fuse.curlftpfs"});
}

// Filesystems whose answers can wait for ever on something outside the kernel.
bool mayHangType(std::string_view type) {
    return remoteType(type) || startsWith(type, "fuse") || type == "autofs";
}

bool opticalEntry(const MountEntry& m) {
    return m.fsType == "iso9660" || m.fsType == "udf" || startsWith(m.source, "/dev/sr") ||
           startsWith(m.source, "/dev/scd") || startsWith(m.source, "/dev/cdrom");
}

// Filesystems with storage of their own that are not block devices.
bool localNonDeviceType(std::string_view type) {
    return isOneOf(type, {"zfs", "virtiofs", "drvfs", "bcachefs"});
}

// Kernel interfaces, memory filesystems, images and container layers: never a drive.
bool pseudoType(std::string_view type) {
    return isOneOf(type,
                   {"proc",          "sysfs",           "tmpfs",       "devtmpfs",
                    "devpts",        "cgroup",          "cgroup2",     "securityfs",
                    "debugfs",       "tracefs",         "pstore",      "bpf",
                    "mqueue",        "hugetlbfs",       "configfs",    "fusectl",
                    "autofs",        "binfmt_misc",     "efivarfs",    "rpc_pipefs",
                    "nsfs",          "ramfs",           "overlay",     "squashfs",
                    "selinuxfs",     "rootfs",          "nfsd",        "fuse.lxcfs",
                    "fuse.snapfuse", "fuse.gvfsd-fuse", "fuse.portal", "fuse.xdg-document-portal"});
}

enum class MountKind { Ignored, Local, Remote, Optical };

MountKind classify(const MountEntry& m) {
    if (startsWith(m.mountPoint, "/snap/")) return MountKind::Ignored;
    if (remoteType(m.fsType)) return MountKind::Remote;
    if (pseudoType(m.fsType)) return MountKind::Ignored;
    if (opticalEntry(m)) return MountKind::Optical;
    if (startsWith(m.source, "/dev/") || localNonDeviceType(m.fsType)) return MountKind::Local;
    return MountKind::Ignored;
}

bool sameDevice(const MountEntry& a, const MountEntry& b) {
    return a.major == b.major && a.minor == b.minor;
}

// The mount entry that a drive letter was given for (the last of that mount point and source).
const MountEntry* entryOfDrive(const std::vector<MountEntry>& mounts, const HostDrive& drive) {
    if (!driveMounted(drive)) return nullptr;
    const MountEntry* found = nullptr;
    for (const MountEntry& m : mounts)
        if (!m.covered && m.mountPoint == drive.mountPoint && m.source == drive.device) found = &m;
    return found;
}

// Is `path` the directory `dir` or inside it?
bool within(std::string_view path, std::string_view dir) {
    if (dir == "/") return startsWith(path, "/");
    return startsWith(path, dir) && (path.size() == dir.size() || path[dir.size()] == '/');
}

std::string joinPath(std::string_view base, std::string_view rest) {
    std::string out(base);
    if (out.empty() || out.back() != '/') out += '/';
    while (!rest.empty() && rest.front() == '/')
        rest.remove_prefix(1);
    out += rest;
    if (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

// Marks each mount reached through one that may hang, following the chain of parents to the
// root (a broken chain or a loop ends the walk).
void markMountsThatMayHang(std::vector<MountEntry>& mounts) {
    std::unordered_map<unsigned, size_t> byId;
    for (size_t i = 0; i < mounts.size(); ++i)
        byId[mounts[i].id] = i; // of equal ids (a broken table) the last counts
    enum : char { Unknown, Visiting, No, Yes };
    std::vector<char> known(mounts.size(), Unknown);
    std::vector<size_t> chain;
    for (size_t start = 0; start < mounts.size(); ++start) {
        chain.clear();
        char answer = No;
        for (size_t i = start;;) {
            if (known[i] == Visiting) break; // a loop: nothing on it may hang
            if (known[i] != Unknown) {
                answer = known[i];
                break;
            }
            known[i] = Visiting;
            chain.push_back(i);
            if (mayHangType(mounts[i].fsType)) {
                answer = Yes;
                break;
            }
            auto parent = byId.find(mounts[i].parent);
            if (parent == byId.end() || parent->second == i) break;
            i = parent->second;
        }
        for (size_t c : chain)
            known[c] = answer;
    }
    for (size_t i = 0; i < mounts.size(); ++i)
        mounts[i].mayHang = known[i] == Yes;
}

// Can mount `index` have been mounted on mount `ancestor`? True when `ancestor` is on its chain of
// parents, and where the chain cannot tell (a parent outside this table, a loop); false once the
// chain passes above the ancestor's mount point without meeting it.
bool mayBeMountedOn(const std::vector<MountEntry>& mounts,
                    const std::unordered_map<unsigned, size_t>& byId, size_t index,
                    size_t ancestor) {
    for (size_t steps = 0, i = index; steps < mounts.size(); ++steps) {
        auto parent = byId.find(mounts[i].parent);
        if (parent == byId.end() || parent->second == i) return true;
        i = parent->second;
        if (i == ancestor) return true;
        if (mounts[i].mountPoint.size() < mounts[ancestor].mountPoint.size()) return false;
    }
    return true;
}

// Marks each mount that its path no longer reaches: a later mount on its mount point (stacked on
// it, or beside it on the same point), or a mount on a directory above it that it was not mounted
// on (a filesystem mounted over the directory that held it). The same filesystem mounted again
// on the same point hides nothing: the path reaches the same files.
void markCoveredMounts(std::vector<MountEntry>& mounts) {
    std::unordered_map<unsigned, size_t> byId;
    std::unordered_map<std::string_view, std::vector<size_t>> byMountPoint;
    for (size_t i = 0; i < mounts.size(); ++i) {
        byId[mounts[i].id] = i;
        byMountPoint[mounts[i].mountPoint].push_back(i);
    }
    for (size_t i = 0; i < mounts.size(); ++i) {
        std::string_view path = mounts[i].mountPoint;
        // The mount point itself, then each directory above it up to "/".
        for (size_t end = path.size(); end > 0 && !mounts[i].covered;) {
            std::string_view above = path.substr(0, end);
            if (auto at = byMountPoint.find(above); at != byMountPoint.end())
                for (size_t other : at->second) {
                    const MountEntry& m = mounts[i];
                    const MountEntry& o = mounts[other];
                    const bool samePoint = o.mountPoint == m.mountPoint;
                    const bool again = samePoint && sameDevice(o, m) && o.root == m.root;
                    const bool over =
                        samePoint ? other > i : !mayBeMountedOn(mounts, byId, i, other);
                    if (other != i && !again && over) {
                        mounts[i].covered = true;
                        break;
                    }
                }
            if (above == "/") break;
            size_t slash = above.rfind('/');
            end = slash == 0 ? 1 : slash;
            if (slash == std::string_view::npos) break;
        }
    }
}

} // namespace

std::vector<MountEntry> parseMountInfo(std::string_view text) {
    std::vector<MountEntry> mounts;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::vector<std::string_view> f = splitFields(text.substr(pos, end - pos));
        pos = end + 1;
        // id parent major:minor root mountpoint options [optional...] - type source superoptions
        auto dash = std::find(f.begin(), f.end(), std::string_view("-"));
        if (f.size() < 6 || dash == f.end() || f.end() - dash < 3 || dash - f.begin() < 6) continue;
        MountEntry m;
        if (!parseNumber(f[0], m.id) || !parseNumber(f[1], m.parent)) continue;
        std::string_view dev = f[2];
        size_t colon = dev.find(':');
        if (colon == std::string_view::npos) continue;
        if (!parseNumber(dev.substr(0, colon), m.major) ||
            !parseNumber(dev.substr(colon + 1), m.minor))
            continue;
        m.root = unescape(f[3]);
        m.mountPoint = unescape(f[4]);
        m.fsType = unescape(dash[1]);
        m.source = unescape(dash[2]);
        mounts.push_back(std::move(m));
    }
    markMountsThatMayHang(mounts);
    markCoveredMounts(mounts);
    return mounts;
}

bool driveMounted(const HostDrive& drive) {
    return !drive.mountPoint.empty() && drive.mountPoint != drive.device;
}

namespace {

// The letters given so far, and the filesystems they were given for.
struct LetterAssignment {
    std::vector<HostDrive> drives;
    std::vector<const MountEntry*> given;
    std::set<std::string> opticalMounted;
    char next = 'D';
};

// A removable device is its own drive, whether or not a medium is mounted from it.
const MountEntry* firstMountOf(const std::vector<MountEntry>& mounts, const std::string& device) {
    for (const MountEntry& m : mounts)
        if (!m.covered && m.source == device) return &m;
    return nullptr;
}

bool alreadyGiven(const LetterAssignment& a, const MountEntry& m) {
    return std::any_of(a.given.begin(), a.given.end(),
                       [&](const MountEntry* g) { return sameDevice(*g, m); });
}

// A: and B:, the first two diskette devices.
void giveDiskettes(LetterAssignment& a, const std::vector<MountEntry>& mounts,
                   const std::vector<std::string>& floppyDevices) {
    char letter = 'A';
    for (size_t i = 0; i < floppyDevices.size() && i < 2; ++i) {
        HostDrive d;
        d.letter = letter++;
        d.device = floppyDevices[i];
        d.floppy = true;
        d.mountPoint = d.device;
        d.fsType = "floppy";
        if (const MountEntry* m = firstMountOf(mounts, d.device)) {
            d.mountPoint = m->mountPoint;
            d.fsType = m->fsType;
            d.mayHang = m->mayHang;
            a.given.push_back(m);
        }
        a.drives.push_back(d);
    }
}

// C:, the filesystem mounted at "/" (the last one is on top); always given.
void giveRoot(LetterAssignment& a, const std::vector<MountEntry>& mounts) {
    const MountEntry* root = nullptr;
    for (const MountEntry& m : mounts)
        if (!m.covered && m.mountPoint == "/") root = &m;
    HostDrive c;
    c.letter = 'C';
    c.mountPoint = "/";
    if (root) {
        c.device = root->source;
        c.fsType = root->fsType;
        c.remote = remoteType(root->fsType);
        c.mayHang = root->mayHang;
        a.given.push_back(root);
    }
    a.drives.push_back(c);
}

// D: onwards: the other filesystems a user would recognise, in mount order, one letter each.
void giveOtherMounts(LetterAssignment& a, const std::vector<MountEntry>& mounts,
                     const std::vector<std::string>& floppyDevices) {
    for (const MountEntry& m : mounts) {
        if (a.next > 'Z') break;
        MountKind kind = classify(m);
        if (m.covered || kind == MountKind::Ignored || alreadyGiven(a, m)) continue;
        if (std::find(floppyDevices.begin(), floppyDevices.end(), m.source) != floppyDevices.end())
            continue;
        HostDrive d;
        d.letter = a.next++;
        d.mountPoint = m.mountPoint;
        d.device = m.source;
        d.fsType = m.fsType;
        d.remote = kind == MountKind::Remote;
        d.optical = kind == MountKind::Optical;
        d.mayHang = m.mayHang;
        if (d.optical) a.opticalMounted.insert(m.source);
        a.given.push_back(&m);
        a.drives.push_back(d);
    }
}

// Then the optical drives with no medium mounted, which still answer the CD-ROM check.
void giveEmptyOpticalDrives(LetterAssignment& a, const std::vector<std::string>& opticalDevices) {
    for (const std::string& device : opticalDevices) {
        if (a.next > 'Z') break;
        if (a.opticalMounted.count(device)) continue;
        HostDrive d;
        d.letter = a.next++;
        d.mountPoint = device;
        d.device = device;
        d.fsType = "cdrom";
        d.optical = true;
        a.drives.push_back(d);
    }
}

} // namespace

std::vector<HostDrive> assignDrives(const std::vector<MountEntry>& mounts,
                                    const std::vector<std::string>& floppyDevices,
                                    const std::vector<std::string>& opticalDevices) {
    LetterAssignment a;
    giveDiskettes(a, mounts, floppyDevices);
    giveRoot(a, mounts);
    giveOtherMounts(a, mounts, floppyDevices);
    giveEmptyOpticalDrives(a, opticalDevices);
    return a.drives;
}

std::vector<HostDrive> keepLetters(const std::vector<HostDrive>& before,
                                   const std::vector<HostDrive>& fresh) {
    std::vector<HostDrive> out;
    std::set<char> taken;
    char next = 'D';
    for (const HostDrive& b : before)
        next = std::max<char>(next, static_cast<char>(b.letter + 1));
    for (const HostDrive& f : fresh) {
        if (f.letter <= 'C') { // A:, B: and C: are given by role
            out.push_back(f);
            taken.insert(f.letter);
        }
    }
    for (const HostDrive& f : fresh) {
        if (f.letter <= 'C') continue;
        HostDrive d = f;
        auto known = std::find_if(before.begin(), before.end(), [&](const HostDrive& b) {
            return b.letter > 'C' && b.device == f.device && b.fsType == f.fsType &&
                   b.optical == f.optical;
        });
        // An optical drive keeps its letter when a medium is mounted or taken out.
        if (known == before.end() && f.optical)
            known = std::find_if(before.begin(), before.end(), [&](const HostDrive& b) {
                return b.letter > 'C' && b.optical && b.device == f.device;
            });
        if (known != before.end() && !taken.count(known->letter)) {
            d.letter = known->letter;
        } else {
            if (next > 'Z') continue;
            d.letter = next++;
        }
        taken.insert(d.letter);
        out.push_back(d);
    }
    std::sort(out.begin(), out.end(),
              [](const HostDrive& a, const HostDrive& b) { return a.letter < b.letter; });
    return out;
}

DrivePath locatePath(const std::vector<MountEntry>& mounts, const std::vector<HostDrive>& drives,
                     std::string_view path) {
    const MountEntry* holder = nullptr;
    for (const MountEntry& m : mounts) {
        // The longest mount point wins; of equal ones the later mount is on top.
        if (!m.covered && within(path, m.mountPoint) &&
            (!holder || m.mountPoint.size() >= holder->mountPoint.size()))
            holder = &m;
    }
    if (!holder) return {};
    std::string_view rest = path.substr(holder->mountPoint == "/" ? 0 : holder->mountPoint.size());
    std::string onFilesystem = joinPath(holder->root, rest);
    for (const HostDrive& drive : drives) {
        const MountEntry* own = entryOfDrive(mounts, drive);
        if (!own || !sameDevice(*own, *holder)) continue;
        DrivePath where;
        where.letter = drive.letter;
        // A path is named from the root of the drive's own mount when it lies beneath it.
        if (within(onFilesystem, own->root))
            where.path = joinPath(
                "/",
                std::string_view(onFilesystem).substr(own->root == "/" ? 0 : own->root.size()));
        else
            where.path = onFilesystem;
        return where;
    }
    return {};
}

std::string dosPath(const DrivePath& where) {
    std::string out;
    out += where.letter ? where.letter : 'C';
    out += ':';
    for (char ch : where.path)
        out += ch == '/' ? '\\' : ch;
    if (where.path.empty()) out += '\\';
    return out;
}

} // namespace orb
