/*
 * Feeds mount tables written as text through the steps that turn them into lettered drives and
 * compares the results. The text is parsed into mount entries, and these, with the lists of
 * diskette and optical devices, are given letters. The resulting drives are then carried over a
 * change of mounts, used to place a path on a drive, or printed as a listing. Several tests use
 * one desktop table, so an edit to it moves letters and paths in all of them. The devices named
 * are plain text, and none has to exist on the machine running the tests.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "machine/linux/host_drives.h"
#include "machine/linux/mount_table.h"

namespace orb {
namespace {

// A desktop: root and /home on two partitions, a bind mount of a directory of /home, pseudo
// filesystems, a snap, an NFS and an SMB share, a mounted CD, a USB stick whose label has a
// space, /home mounted a second time, and a container layer.
const char* kDesktop = R"(21 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw,errors=remount-ro
22 21 0:20 / /proc rw,nosuid,nodev,noexec,relatime shared:12 - proc proc rw
23 21 0:21 / /sys rw,nosuid,nodev,noexec,relatime shared:2 - sysfs sysfs rw
24 21 0:5 / /dev rw,nosuid,relatime shared:3 - devtmpfs udev rw,size=8000k
25 21 0:25 / /run rw,nosuid,nodev shared:5 - tmpfs tmpfs rw,size=1600k
26 21 8:3 / /home rw,relatime shared:30 - ext4 /dev/sda3 rw
27 21 7:1 / /snap/core20/1822 ro,nodev,relatime shared:31 - squashfs /dev/loop1 ro
28 26 8:3 /alice/shared /srv/shared rw,relatime shared:30 - ext4 /dev/sda3 rw
29 21 0:40 / /mnt/nas rw,relatime shared:40 - nfs4 nas.local:/export rw,vers=4.2
30 21 11:0 / /media/cdrom ro,nosuid,nodev,relatime shared:41 - iso9660 /dev/sr0 ro
31 21 8:17 / /media/usb\040stick rw,nosuid,nodev shared:42 - vfat /dev/sdb1 rw
32 21 8:3 / /home rw,relatime shared:30 - ext4 /dev/sda3 rw
33 21 0:41 / /mnt/office rw,relatime shared:43 - cifs //server/share rw
34 21 8:2 /var/lib/docker /var/lib/docker rw,relatime - ext4 /dev/sda2 rw
35 34 0:50 / /var/lib/docker/overlay2/abc/merged rw,relatime - overlay overlay rw,lowerdir=/x
36 23 0:51 / /sys/fs/cgroup rw,nosuid shared:9 - cgroup2 cgroup2 rw
)";

using Row = std::tuple<char, std::string, std::string, bool,
                       bool>; // letter, mount, device, remote, optical

// Reduces the drives to comparable tuples, so one comparison covers number, order and letters at
// once. The filesystem type and the floppy and mayHang marks are not included and need checks of
// their own.
std::vector<Row> rows(const std::vector<HostDrive>& drives) {
    std::vector<Row> out;
    for (const HostDrive& d : drives)
        out.emplace_back(d.letter, d.mountPoint, d.device, d.remote, d.optical);
    return out;
}

// Sixteen mounts shrink to six lettered ones. The pseudo filesystems, the snap and the container
// layer get nothing, and neither do the bind mounts and the second /home, whose device numbers 8:2
// and 8:3 already have a drive.
TEST(MountTable, DesktopGetsOneLetterForEachFilesystemInMountOrder) {
    std::vector<HostDrive> drives =
        assignDrives(parseMountInfo(kDesktop), {"/dev/fd0"}, {"/dev/sr0", "/dev/sr1"});
    std::vector<Row> expected = {
        {'A', "/dev/fd0", "/dev/fd0", false, false},
        {'C', "/", "/dev/sda2", false, false},
        {'D', "/home", "/dev/sda3", false, false},
        {'E', "/mnt/nas", "nas.local:/export", true, false},
        {'F', "/media/cdrom", "/dev/sr0", false, true},
        {'G', "/media/usb stick", "/dev/sdb1", false, false},
        {'H', "/mnt/office", "//server/share", true, false},
        {'I', "/dev/sr1", "/dev/sr1", false, true}, // a drive without a disc, last
    };
    EXPECT_EQ(rows(drives), expected);
    // The rows do not carry these properties: A is a diskette drive, and neither it nor the empty
    // optical drive counts as mounted.
    EXPECT_TRUE(drives[0].floppy);
    EXPECT_FALSE(driveMounted(drives[0]));
    EXPECT_FALSE(driveMounted(drives.back()));
    EXPECT_TRUE(driveMounted(drives[1]));
}

// Kinds that get no letter elsewhere do get one at the root: the overlay here is drive C, while
// the overlay in the desktop table is dropped. Of two mounts on "/", the later one is the drive.
TEST(MountTable, RootIsDriveCWhateverItsKind) {
    struct Case {
        const char* name;
        const char* mountinfo;
        std::string device, type;
    };
    const Case cases[] = {
        {"container overlay",
         "600 500 0:90 / / rw - overlay overlay rw,lowerdir=/a\n"
         "601 600 0:91 / /proc rw - proc proc rw\n",
         "overlay", "overlay"},
        {"root mounted over the initial one",
         "1 1 0:1 / / rw - rootfs rootfs rw\n"
         "20 1 8:1 / / rw - ext4 /dev/sda1 rw\n",
         "/dev/sda1", "ext4"},
        {"root on the network", "15 1 0:20 / / rw - nfs 10.0.0.1:/roots/pc rw\n",
         "10.0.0.1:/roots/pc", "nfs"},
    };
    for (const Case& c : cases) {
        std::vector<HostDrive> drives = assignDrives(parseMountInfo(c.mountinfo), {}, {});
        // The second mount of the first two rows must not become a drive, and the index below
        // needs exactly one.
        ASSERT_EQ(drives.size(), 1u) << c.name;
        EXPECT_EQ(drives[0].letter, 'C') << c.name;
        EXPECT_EQ(drives[0].mountPoint, "/") << c.name;
        EXPECT_EQ(drives[0].device, c.device) << c.name;
        EXPECT_EQ(drives[0].fsType, c.type) << c.name;
    }
    // Uses the row by position, so the network root has to stay third in the table.
    EXPECT_TRUE(assignDrives(parseMountInfo(cases[2].mountinfo), {}, {})[0].remote);
}

// A diskette drive is lettered by its place in the device list, not in mount order: /dev/fd0 is
// mounted after the root and is still A. The disc follows the ordinary order and gets D.
TEST(MountTable, MountedDisketteAndDiscKeepTheirOwnLetters) {
    const char* text = "20 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                       "30 20 2:0 / /media/floppy rw - vfat /dev/fd0 rw\n"
                       "31 20 11:0 / /media/cd ro - udf /dev/sr0 ro\n";
    std::vector<HostDrive> drives =
        assignDrives(parseMountInfo(text), {"/dev/fd0", "/dev/fd1"}, {"/dev/sr0"});
    std::vector<Row> expected = {
        {'A', "/media/floppy", "/dev/fd0", false, false},
        {'B', "/dev/fd1", "/dev/fd1", false, false},
        {'C', "/", "/dev/sda1", false, false},
        {'D', "/media/cd", "/dev/sr0", false, true},
    };
    EXPECT_EQ(rows(drives), expected);
    EXPECT_TRUE(driveMounted(drives[0]));
    EXPECT_FALSE(driveMounted(drives[1]));
}

// A filesystem its path no longer reaches (a later mount on its mount point or on a directory
// above it) gets no letter, as df does not show it; no mount point is listed twice.
TEST(MountTable, ACoveredFilesystemHasNoLetter) {
    // Each table below starts with this line, so C is the same throughout and the rows list only
    // what comes after it.
    const std::string root = "20 1 8:1 / / rw - ext4 /dev/sda1 rw\n";
    struct Case {
        const char* name;
        // The second field is the mount id, the next the id of its parent. A cover can have the
        // hidden mount as parent (30) or sit beside it under the root (20), and both must hide it.
        std::string mountinfo;
        // A directory above is meant by whole names: /mnt covers /mnt/a/b, but /mnt/d does not
        // cover /mnt/dd although the text begins alike.
        std::vector<Row> others; // after C:
        std::vector<std::string> floppies = {};
    } cases[] = {
        {"mounted over",
         root + "30 20 8:17 / /mnt/d rw - ext4 /dev/sdb1 rw\n"
                "31 30 8:33 / /mnt/d rw - xfs /dev/sdc1 rw\n",
         {{'D', "/mnt/d", "/dev/sdc1", false, false}}},
        {"over the same point from its parent",
         root + "30 20 8:17 / /mnt/d rw - ext4 /dev/sdb1 rw\n"
                "31 20 8:33 / /mnt/d rw - xfs /dev/sdc1 rw\n",
         {{'D', "/mnt/d", "/dev/sdc1", false, false}}},
        {"a directory above mounted over",
         root + "30 20 8:17 / /mnt/a/b rw - ext4 /dev/sdb1 rw\n"
                "31 20 8:33 / /mnt rw - xfs /dev/sdc1 rw\n",
         {{'D', "/mnt", "/dev/sdc1", false, false}}},
        {"the cover taken off again",
         root + "30 20 8:17 / /mnt/d rw - ext4 /dev/sdb1 rw\n",
         {{'D', "/mnt/d", "/dev/sdb1", false, false}}},
        // Mounted on it, or beside it: nothing is hidden.
        {"mounted inside",
         root + "30 20 8:17 / /mnt rw - ext4 /dev/sdb1 rw\n"
                "31 30 8:33 / /mnt/a rw - xfs /dev/sdc1 rw\n",
         {{'D', "/mnt", "/dev/sdb1", false, false}, {'E', "/mnt/a", "/dev/sdc1", false, false}}},
        {"a longer name beside it",
         root + "30 20 8:17 / /mnt/d rw - ext4 /dev/sdb1 rw\n"
                "31 20 8:33 / /mnt/dd rw - xfs /dev/sdc1 rw\n",
         {{'D', "/mnt/d", "/dev/sdb1", false, false}, {'E', "/mnt/dd", "/dev/sdc1", false, false}}},
        // The same filesystem mounted twice on one point: one letter, its path reaches it.
        {"mounted again",
         root + "30 20 8:17 / /mnt/d rw - ext4 /dev/sdb1 rw\n"
                "31 20 8:17 / /mnt/d rw - ext4 /dev/sdb1 rw\n",
         {{'D', "/mnt/d", "/dev/sdb1", false, false}}},
        // A covered diskette's medium is out of reach: the drive shows as without one.
        {"diskette covered",
         root + "30 20 2:0 / /media/fd rw - vfat /dev/fd0 rw\n"
                "31 20 8:33 / /media rw - xfs /dev/sdc1 rw\n",
         {{'D', "/media", "/dev/sdc1", false, false}},
         {"/dev/fd0"}},
    };
    for (const Case& c : cases) {
        // No optical devices are given, so each letter after C comes from the table alone.
        std::vector<HostDrive> drives = assignDrives(parseMountInfo(c.mountinfo), c.floppies, {});
        std::vector<Row> expected;
        // The letter can be fixed at A because no row gives more than one diskette drive.
        for (const std::string& floppy : c.floppies) // no medium reached: the device itself
            expected.emplace_back('A', floppy, floppy, false, false);
        expected.emplace_back('C', "/", "/dev/sda1", false, false);
        expected.insert(expected.end(), c.others.begin(), c.others.end());
        EXPECT_EQ(rows(drives), expected) << c.name;
    }
}

// The root is C and /data1 is D, so /data23 is Z. The other seven mounts and the optical drive,
// which comes after the mounts, go without a letter.
TEST(MountTable, NoMoreThanTwentySixLetters) {
    std::string text = "1 0 8:0 / / rw - ext4 /dev/sda rw\n";
    for (int i = 1; i <= 30; ++i)
        text += std::to_string(i + 1) + " 1 8:" + std::to_string(i) + " / /data" +
                std::to_string(i) + " rw - xfs /dev/sdx" + std::to_string(i) + " rw\n";
    std::vector<HostDrive> drives = assignDrives(parseMountInfo(text), {}, {"/dev/sr0"});
    ASSERT_EQ(drives.size(), 24u); // C to Z
    EXPECT_EQ(drives.back().letter, 'Z');
    EXPECT_EQ(drives.back().mountPoint, "/data23");
}

// Three of the five lines are dropped: one is no mount line, one has a device number that is not a
// number, one lacks the lone "-". The last line has no newline at its end and still counts.
TEST(MountTable, ParsesFieldsAndSkipsMalformedLines) {
    // The doubled backslashes put the four characters \040 into the text, as the kernel writes a
    // blank in a path.
    const char* text =
        "36 35 98:0 /mnt1 /mnt/with\\040space\\011tab rw,noatime master:1 shared:2 - "
        "ext3 /dev/root rw,errors=continue\n"
        "garbage line\n"
        "37 35 x:0 / /bad rw - ext4 /dev/sda1 rw\n"
        "38 35 8:1 / /no-separator rw ext4 /dev/sda1 rw\n"
        "39 35 8:1 / /back\\134slash rw - ext4 /dev/sda1 rw";
    std::vector<MountEntry> mounts = parseMountInfo(text);
    ASSERT_EQ(mounts.size(), 2u);
    EXPECT_EQ(mounts[0].major, 98u);
    EXPECT_EQ(mounts[0].minor, 0u);
    // The root is the directory inside the filesystem that was mounted, here different from the
    // place it is mounted on.
    EXPECT_EQ(mounts[0].root, "/mnt1");
    EXPECT_EQ(mounts[0].mountPoint, "/mnt/with space\ttab");
    // The fields between the options and the "-" vary in number, two in this line, so the type has
    // to be found from the separator and not by counting from the start.
    EXPECT_EQ(mounts[0].fsType, "ext3");
    EXPECT_EQ(mounts[0].source, "/dev/root");
    EXPECT_EQ(mounts[1].mountPoint, "/back\\slash");
}

TEST(MountTable, BrokenTextGivesOnlyWholeLines) {
    using namespace std::string_literals;
    // Besides lines that must vanish, there are odd ones that must survive: an escape needs three
    // octal digits, so "\04" remains as text, and bytes that are not printable pass through
    // unchanged. The strings holding a zero byte need the s suffix, without which they would end
    // there.
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"", {}},
        {"\n\n\n", {}},
        {"-", {}},
        {"1 2 3:4 5 6 7 -", {}},                               // nothing after the separator
        {"1 2 3:4 / /a rw - ext4", {}},                        // no source
        {"1 2 99999999999:0 / /a rw - ext4 /dev/sda1 rw", {}}, // major past 32 bits
        {"1 2 -1:0 / /a rw - ext4 /dev/sda1 rw", {}},
        {"1 2 8: / /a rw - ext4 /dev/sda1 rw", {}},
        {"1 2 8:1 / /cut\\04 rw - ext4 /dev/sda1 rw", {"/cut\\04"}}, // a cut escape stays as it is
        {"1 2 8:1 / /end\\ rw - ext4 /dev/sda1 rw", {"/end\\"}},
        {"1 2 8:1 / /nul\0x rw - ext4 /dev/sda1 rw\n1 2 8:2 / /b rw - ext4 /dev/sda2 rw"s,
         {"/nul\0x"s, "/b"}},
        {"1 2 8:1 / /\xff\x1b[2J rw - ext4 /dev/sda1 rw", {"/\xff\x1b[2J"}},
        {std::string(100000, 'x') + "\n1 2 8:1 / /c rw - ext4 /dev/sda1 rw", {"/c"}},
    };
    for (const auto& [text, mountPoints] : cases) {
        std::vector<std::string> got;
        for (const MountEntry& m : parseMountInfo(text))
            got.push_back(m.mountPoint);
        // The message is cut to 80 characters so that a failure in the row with 100000 of them
        // stays readable.
        EXPECT_EQ(got, mountPoints) << text.substr(0, 80);
    }
}

// Which mount points may only be looked at from a child process: those of a network, FUSE or
// automount filesystem, whatever its source claims, and everything mounted beneath one.
TEST(MountTable, MountsReachedThroughAServerThatMayNotAnswerAreMarked) {
    // The mark passes down the parent ids: mount 33 has parent 32, whose parent 30 is the FUSE
    // mount, so both disks beneath it are marked though they are ext4. The walk must also end
    // where a parent is absent, where 41 and 42 name each other, and where 43 names itself.
    const char* text =
        "21 1 8:2 / / rw - ext4 /dev/sda2 rw\n"
        "30 21 0:60 / /mnt/fuse rw - fuse.deadfs /dev/fake rw\n"     // FUSE naming a device
        "31 21 0:60 /sub /srv/bound rw - fuse.deadfs /dev/fake rw\n" // a bind of a folder of it
        "32 30 8:3 / /mnt/fuse/disk rw - ext4 /dev/sda3 rw\n"        // a disk mounted inside it
        "33 32 8:3 /x /mnt/fuse/disk/y rw - ext4 /dev/sda3 rw\n"     // two levels beneath
        "34 21 0:61 / /mnt/nas rw - nfs4 nas:/export rw\n"
        "35 21 0:62 / /net rw - autofs systemd-1 rw\n"
        "36 21 0:63 / /media/ntfs rw - fuseblk /dev/sdb1 rw\n"
        "37 21 8:3 / /home rw - ext4 /dev/sda3 rw\n"
        "38 40 8:4 / /orphan rw - ext4 /dev/sda4 rw\n" // its parent is not in this namespace
        "41 42 8:5 / /loop-a rw - ext4 /dev/sda5 rw\n" // a broken table: two mounts on each other
        "42 41 8:6 / /loop-b rw - ext4 /dev/sda6 rw\n"
        "43 43 0:64 / /self rw - fuse.x x rw\n"; // on itself
    // Parsing keeps all the mounts, including those that get no letter later, so the list has an
    // entry for each line of the text.
    std::vector<std::pair<std::string, bool>> got;
    for (const MountEntry& m : parseMountInfo(text))
        got.emplace_back(m.mountPoint, m.mayHang);
    const std::vector<std::pair<std::string, bool>> expected = {
        {"/", false},
        {"/mnt/fuse", true},
        {"/srv/bound", true},
        {"/mnt/fuse/disk", true},
        {"/mnt/fuse/disk/y", true},
        {"/mnt/nas", true},
        {"/net", true},
        {"/media/ntfs", true},
        {"/home", false},
        {"/orphan", false},
        {"/loop-a", false},
        {"/loop-b", false},
        {"/self", true},
    };
    EXPECT_EQ(got, expected);
    // The drives keep the mark: their free space is asked from a child.
    std::vector<std::pair<std::string, bool>> drives;
    for (const HostDrive& d : assignDrives(parseMountInfo(text), {}, {}))
        drives.emplace_back(d.mountPoint, d.mayHang);
    // Eight of thirteen remain. /home is missing because its device 8:3 was met first at
    // /mnt/fuse/disk; that drive stands for the filesystem and carries the mark, although /home
    // itself is unmarked. The bind mounts, the automount point and the FUSE mount without a device
    // go too.
    const std::vector<std::pair<std::string, bool>> expectedDrives = {
        {"/", false},          {"/mnt/fuse", true}, {"/mnt/fuse/disk", true}, {"/mnt/nas", true},
        {"/media/ntfs", true}, {"/orphan", false},  {"/loop-a", false},       {"/loop-b", false},
    };
    EXPECT_EQ(drives, expectedDrives);
}

TEST(MountTable, LettersStayWhileMountsComeAndGo) {
    std::vector<HostDrive> first =
        assignDrives(parseMountInfo(kDesktop), {}, {"/dev/sr0", "/dev/sr1"});
    // The NAS and the CD go away, a backup disk arrives, the second optical drive gets a disc.
    const char* later = "21 1 8:2 / / rw - ext4 /dev/sda2 rw\n"
                        "26 21 8:3 / /home rw - ext4 /dev/sda3 rw\n"
                        "31 21 8:17 / /media/usb\\040stick rw - vfat /dev/sdb1 rw\n"
                        "33 21 0:41 / /mnt/office rw - cifs //server/share rw\n"
                        "50 21 8:33 / /mnt/backup rw - ext4 /dev/sdc1 rw\n"
                        "51 21 11:1 / /media/cd2 ro - iso9660 /dev/sr1 ro\n";
    // Lettered on its own, the new table would move the stick from G to E and the office share
    // from H to F. Keeping the earlier letters has to undo this.
    std::vector<HostDrive> fresh =
        assignDrives(parseMountInfo(later), {}, {"/dev/sr0", "/dev/sr1"});
    std::vector<HostDrive> kept = keepLetters(first, fresh);
    // E, which the NAS had, stays empty. The backup disk gets J, the first letter after those
    // already given out, and not the gap.
    std::vector<Row> expected = {
        {'C', "/", "/dev/sda2", false, false},
        {'D', "/home", "/dev/sda3", false, false},
        {'F', "/dev/sr0", "/dev/sr0", false, true}, // the disc was taken out
        {'G', "/media/usb stick", "/dev/sdb1", false, false},
        {'H', "/mnt/office", "//server/share", true, false},
        {'I', "/media/cd2", "/dev/sr1", false, true}, // a disc was put in
        {'J', "/mnt/backup", "/dev/sdc1", false, false},
    };
    EXPECT_EQ(rows(kept), expected);
}

// Needs the mounts as well as the drives, because a bind mount has no drive of its own.
// /srv/shared shows /alice/shared of device 8:3, so /srv/shared/docs is found as
// /alice/shared/docs on D.
TEST(MountTable, PathsAreNamedFromTheRootOfTheirDrive) {
    std::vector<MountEntry> mounts = parseMountInfo(kDesktop);
    std::vector<HostDrive> drives = assignDrives(mounts, {}, {});
    struct Case {
        const char* path;
        char letter;
        // The path as seen from the top of the filesystem, which differs from the path asked for
        // once the drive is not mounted at "/".
        const char* onDrive;
        const char* dos;
    };
    // /homework/x guards the comparison by whole names: it begins with the letters of /home but
    // lies on C. The docker path lies on a bind mount of the root filesystem and so comes out
    // unchanged.
    const Case cases[] = {
        {"/usr/local/bin/orb", 'C', "/usr/local/bin/orb", "C:\\usr\\local\\bin\\orb"},
        {"/", 'C', "/", "C:\\"},
        {"/home/bob/orb", 'D', "/bob/orb", "D:\\bob\\orb"},
        {"/homework/x", 'C', "/homework/x", "C:\\homework\\x"},
        {"/srv/shared/docs", 'D', "/alice/shared/docs", "D:\\alice\\shared\\docs"},
        {"/var/lib/docker/volumes", 'C', "/var/lib/docker/volumes",
         "C:\\var\\lib\\docker\\volumes"},
        {"/media/usb stick/tools/orb", 'G', "/tools/orb", "G:\\tools\\orb"},
    };
    for (const Case& c : cases) {
        DrivePath where = locatePath(mounts, drives, c.path);
        EXPECT_EQ(where.letter, c.letter) << c.path;
        EXPECT_EQ(where.path, c.onDrive) << c.path;
        EXPECT_EQ(dosPath(where), c.dos) << c.path;
    }
    // Letter 0 stands for a path whose filesystem has no drive. It must not fall back to C just
    // because the root lies above it.
    EXPECT_EQ(locatePath(mounts, drives, "/proc/self").letter, 0); // on no drive
    EXPECT_EQ(locatePath(mounts, drives, "/run/user").letter, 0);
}

// The fields of `orb --drives` output: one vector a line, split on runs of spaces.
std::vector<std::vector<std::string>> listingFields(const std::string& text) {
    // Works only because the listing writes a blank inside a name as \040; a raw blank would split
    // one field into two. Empty fields cannot be told apart from padding, which is why the listing
    // has "-" in their place.
    std::vector<std::vector<std::string>> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // A last line without a newline is still taken. When the text does end in one, start
        // reaches the size and no empty line is added.
        if (end == std::string::npos) end = text.size();
        std::vector<std::string> fields;
        std::string line = text.substr(start, end - start), field;
        // The blank added at the end closes the last field, which would otherwise be lost.
        for (char c : line + ' ') {
            if (c != ' ') {
                field += c;
            } else if (!field.empty()) {
                fields.push_back(field);
                field.clear();
            }
        }
        lines.push_back(fields);
        start = end + 1;
    }
    return lines;
}

// A listed field read back the way mountinfo is read.
std::string readBack(const std::string& field) {
    // The field is put in the place of a mount point, so the parser undoes the escapes. A blank
    // left in it would shift the fields after it, and the answer would no longer match the name.
    std::vector<MountEntry> m = parseMountInfo("1 0 8:1 / " + field + " rw - ext4 /dev/x rw\n");
    return m.empty() ? "<unparsed>" : m[0].mountPoint;
}

TEST(MountTable, ListsAHeaderAndOneDriveALineInColumns) {
    std::vector<HostDrive> drives =
        assignDrives(parseMountInfo(kDesktop), {"/dev/fd0"}, {"/dev/sr0", "/dev/sr1"});
    std::string text = describeDrives(drives);
    std::vector<std::vector<std::string>> lines = listingFields(text);
    // The header takes index 0, so drive i of the list is at line i + 1 in the checks below.
    ASSERT_EQ(lines.size(), drives.size() + 1);
    using Fields = std::vector<std::string>;
    EXPECT_EQ(lines[0], (Fields{"DRIVE", "MOUNTED-ON", "DEVICE", "TYPE", "ACCESS", "MEDIA"}));
    // For a drive without a medium the listing shows "-", although the drive itself holds its
    // device path as mount point. The type is then the kind of device, there being no filesystem
    // to name.
    EXPECT_EQ(lines[1], (Fields{"A:", "-", "/dev/fd0", "floppy", "local", "diskette"}));
    EXPECT_EQ(lines[2], (Fields{"C:", "/", "/dev/sda2", "ext4", "local", "-"}));
    EXPECT_EQ(lines[4], (Fields{"E:", "/mnt/nas", "nas.local:/export", "nfs4", "remote", "-"}));
    EXPECT_EQ(lines[6], (Fields{"G:", "/media/usb\\040stick", "/dev/sdb1", "vfat", "local", "-"}));
    EXPECT_EQ(lines[8], (Fields{"I:", "-", "/dev/sr1", "cdrom", "local", "cd-rom"}));
    // The columns line up: every line's second field starts where the header's does.
    size_t column = text.find("MOUNTED-ON");
    // Each step goes to the character after the next newline. After the final newline that is the
    // size of the text, which ends the loop. A field starting too far right leaves a blank at the
    // column looked at.
    for (size_t from = 0; from < text.size(); from = text.find('\n', from) + 1)
        EXPECT_NE(text[from + column], ' ') << text.substr(from, 40);
}

// The listing escapes more than the kernel does, so reading back has to undo both forms. Each name
// goes in as the kernel would write it and must come out of the listing as the same bytes.
TEST(MountTable, ListsAnyMountPointNameOnOneLineAndReadsBackWhole) {
    struct Case {
        std::string path;   // as the filesystem has it
        std::string listed; // as --drives writes it
    };
    // Escapes are three octal digits: E9h is 233, or 351. Alone it is no valid UTF-8 and is
    // escaped, while C3h A9h is a whole character and stays. C2h 9Bh is well formed too but
    // encodes a control character, so both its bytes are escaped.
    const Case cases[] = {
        {"/mnt/a b", "/mnt/a\\040b"},
        {"/mnt/tab\there", "/mnt/tab\\011here"},
        {"/mnt/new\nline", "/mnt/new\\012line"},
        {"/mnt/back\\slash", "/mnt/back\\134slash"},
        {"/mnt/latin1 \xE9t\xE9", "/mnt/latin1\\040\\351t\\351"},
        {"/mnt/\xC3\xA9t\xC3\xA9", "/mnt/\xC3\xA9t\xC3\xA9"}, // UTF-8 stays as it is
        {"/mnt/bell\x07\x7F", "/mnt/bell\\007\\177"},
        {"/mnt/cut\xE2\x82", "/mnt/cut\\342\\202"}, // a character cut short
        {"/mnt/overlong\xC0\xAF", "/mnt/overlong\\300\\257"},
        {"/mnt/c1\xC2\x9B", "/mnt/c1\\302\\233"}, // a terminal control in UTF-8 form
    };
    // The kernel escapes only space, tab, newline and backslash; other bytes come raw.
    auto kernelEscape = [](const std::string& path) {
        std::string out;
        for (char c : path) {
            if (c == ' ')
                out += "\\040";
            else if (c == '\t')
                out += "\\011";
            else if (c == '\n')
                out += "\\012";
            else if (c == '\\')
                out += "\\134";
            else
                out += c;
        }
        return out;
    };
    // The root comes first and takes C, so the cases follow from D on in the order of the table.
    std::string mountinfo = "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n";
    int id = 2;
    for (const Case& c : cases) {
        // One number serves as mount id and as minor number, which keeps each case a filesystem of
        // its own with its own letter.
        const std::string number = std::to_string(id++);
        // The device name is the path without its leading "/mnt/", so the same odd bytes are tried
        // in the device column as well.
        mountinfo += number + " 1 8:" + number + " / " + kernelEscape(c.path) + " rw - ext4 " +
                     kernelEscape("/dev/" + c.path.substr(5)) + " rw\n";
    }
    std::vector<HostDrive> drives = assignDrives(parseMountInfo(mountinfo), {}, {});
    // Ten cases and the root need eleven letters, C to M, well within the alphabet. A dropped or
    // merged case would put the lines below out of step with the table.
    ASSERT_EQ(drives.size(), std::size(cases) + 1);
    std::vector<std::vector<std::string>> lines = listingFields(describeDrives(drives));
    // A newline written raw would show here as an extra line.
    ASSERT_EQ(lines.size(), drives.size() + 1);
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Two lines stand before the first case: the header and the root.
        const std::vector<std::string>& fields = lines[i + 2];
        // A blank written raw would give more than the six columns, so this also guards the
        // indexes used next.
        ASSERT_EQ(fields.size(), 6u) << cases[i].listed;
        EXPECT_EQ(fields[1], cases[i].listed);
        EXPECT_EQ(readBack(fields[1]), cases[i].path) << cases[i].listed;
        EXPECT_EQ(readBack(fields[2]), "/dev/" + cases[i].path.substr(5)) << fields[2];
    }
}

} // namespace
} // namespace orb
