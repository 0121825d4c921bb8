/*
 * Feeds metrics text to the reader and checks the drive letters, disk space, memory and processor
 * figures that come out of it. readNodeText turns the text into a NodeFigures, nodeDriveTable
 * gives letters to its filesystems, and nodeSpace then needs both the figures and one drive of
 * that table. nodeMemory works from the figures alone. The tests share two small helpers and a
 * fixture text but no state, so their order does not matter.
 */
#include "machine/fleet/node_figures.h"

#include <gtest/gtest.h>

#include "machine/fleet/node_source.h"
#include "tests/fleet_fixture.h"

namespace orb {
namespace {

// Uses EXPECT because a fatal ASSERT only compiles in a function returning void. After a failed
// read the test therefore goes on with empty figures instead of dereferencing an empty optional.
NodeFigures read(const std::string& text) {
    std::string error;
    std::optional<NodeFigures> figures = readNodeText(text, error);
    EXPECT_TRUE(figures) << error;
    return figures.value_or(NodeFigures{});
}

// The pointer leads into the table's own drives, so the table must be a named variable that
// outlives it. Null means that no drive got that letter.
const HostDrive* letter(const HostDriveTable& table, char l) {
    for (const HostDrive& d : table.drives)
        if (d.letter == l) return &d;
    return nullptr;
}

TEST(NodeFigures, GiveLettersByTheHostRulesOrderedByMountPoint) {
    NodeFigures f = read(fleetFixture("node.prom"));
    EXPECT_EQ(f.nodename, "nas");
    HostDriveTable table = nodeDriveTable(f);
    struct Want {
        char letter;
        const char* mount;
        bool remote, optical;
    } wants[] = {{'C', "/", false, false},
                 {'D', "/media/cdrom", false, true},
                 {'E', "/mnt/backup", true, false},
                 {'F', "/mnt/broken", false, false},
                 {'G', "/srv/media", false, false}};
    // The loop below only looks up the wanted letters, so a sixth drive would go unnoticed without
    // this count.
    ASSERT_EQ(table.drives.size(), std::size(wants)); // no tmpfs, no diskettes
    for (const Want& w : wants) {
        const HostDrive* d = letter(table, w.letter);
        ASSERT_TRUE(d) << w.letter;
        EXPECT_EQ(d->mountPoint, w.mount);
        EXPECT_EQ(d->remote, w.remote) << w.letter;
        EXPECT_EQ(d->optical, w.optical) << w.letter;
        EXPECT_FALSE(d->mayHang) << w.letter; // nothing of it is looked at here
    }
}

TEST(NodeFigures, SpaceIsDfsAvailAndUsedMemoryAndVersionFromTheirMetrics) {
    NodeFigures f = read(fleetFixture("node.prom"));
    HostDriveTable table = nodeDriveTable(f);
    std::optional<FilesystemSpace> c = nodeSpace(f, *letter(table, 'C'));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->fragmentSize, 4096u);
    // Block counts are multiplied back to bytes: 2560000 available blocks of 4096 make
    // 10485760000. The free figure is larger by 512000 blocks, so mixing up the two metrics fails
    // here.
    EXPECT_EQ(c->availableBlocks * 4096, 10485760000u);
    EXPECT_EQ(c->freeBlocks * 4096, 12582912000u);
    EXPECT_EQ(c->blocks * 4096, 32212254720u);
    // A filesystem with a device error keeps its letter in the table and only its space is
    // unknown, so the letters after it do not move.
    EXPECT_FALSE(nodeSpace(f, *letter(table, 'F'))) << "node_filesystem_device_error 1";
    MemoryFigures m = nodeMemory(f);
    // Memory is counted in units of 1024 bytes: 4194304 of them are 4 GiB installed, 1048576 are 1
    // GiB available.
    EXPECT_EQ(m.totalK, 4194304u);
    EXPECT_EQ(m.availableK, 1048576u);
    KernelVersion v = parseKernelRelease(f.release);
    EXPECT_EQ(v.major, 5u);
    EXPECT_EQ(v.minor, 10u);
    EXPECT_TRUE(f.processor.vendor.empty()); // no node_cpu_info: unidentified
    EXPECT_FALSE(f.processor.clockHz);
}

TEST(NodeFigures, AbsurdSizesAreRefusedNotShown) {
    // Each row breaks the figures in its own way: not a number, negative, more available than the
    // size, more free than the size, a fraction of a byte, infinite, and a whole number far beyond
    // 64 bits. The last must be caught before it is converted, as C++ leaves such a conversion
    // undefined.
    const char* cases[][3] = {
        // size, free, avail
        {"NaN", "1", "1"},   {"100", "-1", "1"}, {"100", "50", "200"}, {"100", "200", "50"},
        {"100.5", "1", "1"}, {"+Inf", "1", "1"}, {"1e300", "1", "1"},
    };
    for (const auto& c : cases) {
        // The reader refuses text without node_uname_info, so even this smallest sample has to
        // begin with it.
        std::string text = "node_uname_info{nodename=\"x\"} 1\n";
        text += std::string("node_filesystem_size_bytes{device=\"/dev/a\",fstype=\"ext4\","
                            "mountpoint=\"/\"} ") +
                c[0] + "\n";
        text += std::string("node_filesystem_free_bytes{device=\"/dev/a\",fstype=\"ext4\","
                            "mountpoint=\"/\"} ") +
                c[1] + "\n";
        text += std::string("node_filesystem_avail_bytes{device=\"/dev/a\",fstype=\"ext4\","
                            "mountpoint=\"/\"} ") +
                c[2] + "\n";
        NodeFigures f = read(text);
        HostDriveTable table = nodeDriveTable(f);
        // The drive must still be listed: bad sizes cost it its space figures, not its letter.
        ASSERT_TRUE(letter(table, 'C'));
        EXPECT_FALSE(nodeSpace(f, *letter(table, 'C'))) << c[0] << " " << c[1] << " " << c[2];
    }
    // Memory: more available than installed is all of it; NaN is no answer.
    NodeFigures m = read("node_uname_info 1\nnode_memory_MemTotal_bytes 2147483648\n"
                         "node_memory_MemAvailable_bytes 4294967296\n");
    // 4294967296 bytes would be 4194304 K, which is cut to the total of 2147483648 / 1024 =
    // 2097152 K.
    EXPECT_EQ(nodeMemory(m).availableK, 2097152u);
    m = read("node_uname_info 1\nnode_memory_MemTotal_bytes NaN\n");
    EXPECT_FALSE(nodeMemory(m).totalK);
}

TEST(NodeFigures, OddBlockSizesAndAHundredThousandFilesystems) {
    NodeFigures f = read("node_uname_info 1\n"
                         "node_filesystem_size_bytes{device=\"/dev/a\",mountpoint=\"/\"} 1001\n"
                         "node_filesystem_free_bytes{device=\"/dev/a\",mountpoint=\"/\"} 1000\n"
                         "node_filesystem_avail_bytes{device=\"/dev/a\",mountpoint=\"/\"} 999\n");
    std::optional<FilesystemSpace> s = nodeSpace(f, nodeDriveTable(f).drives.at(0));
    ASSERT_TRUE(s);
    // 1001 bytes are no whole number of 4096-byte blocks, so the block size falls to 1 and the
    // block count is simply the byte count. Nothing is rounded away.
    EXPECT_EQ(s->fragmentSize, 1u);
    EXPECT_EQ(s->blocks, 1001u);

    std::string many = "node_uname_info{nodename=\"big\"} 1\n";
    for (int i = 0; i < 100000; ++i)
        many += "node_filesystem_size_bytes{device=\"/dev/d" + std::to_string(i) +
                "\",fstype=\"ext4\",mountpoint=\"/m/" + std::to_string(i) + "\"} 4096\n";
    NodeFigures big = read(many);
    // The reader keeps every filesystem; it is nodeDriveTable that stops when the letters run out.
    EXPECT_EQ(big.filesystems.size(), 100000u);
    HostDriveTable table = nodeDriveTable(big);
    EXPECT_EQ(table.drives.size(), 24u); // C: to Z:
    EXPECT_EQ(table.drives.back().letter, 'Z');
}

TEST(NodeFigures, RefuseWhatIsNotNodeExporter) {
    std::string error;
    // This text is well-formed metrics but lacks the one that identifies the exporter. The HTML
    // below fails earlier, in parsing, and its message therefore names a line.
    EXPECT_FALSE(readNodeText("go_goroutines 7\n", error));
    EXPECT_EQ(error, "no node_uname_info: not node_exporter's metrics");
    EXPECT_FALSE(readNodeText("<html>\n", error));
    EXPECT_EQ(error, "not node_exporter's metrics (line 1: no metric name)");
}

TEST(NodeFigures, ProcessorAndClockWhereTheExporterTellsThem) {
    NodeFigures f = read("node_uname_info 1\n"
                         "node_cpu_info{cpu=\"0\",family=\"6\",model=\"85\",stepping=\"7\",vendor="
                         "\"GenuineIntel\"} 1\n"
                         "node_cpu_info{cpu=\"1\",family=\"6\",model=\"85\",stepping=\"7\",vendor="
                         "\"GenuineIntel\"} 1\n"
                         "node_cpu_frequency_max_hertz{cpu=\"0\"} 3.5e+09\n"
                         "node_cpu_frequency_max_hertz{cpu=\"1\"} 3.6e+09\n");
    EXPECT_EQ(f.processor.vendor, "GenuineIntel");
    EXPECT_EQ(f.processor.family, 6u);
    EXPECT_EQ(f.processor.model, 85u);
    // The two processors differ in clock, and the figure expected is the higher one, 3.6e+09, read
    // from exponent notation into a whole number of hertz.
    EXPECT_EQ(f.processor.clockHz, 3'600'000'000u);
}

} // namespace
} // namespace orb
