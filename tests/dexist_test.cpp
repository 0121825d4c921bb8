// The drive presence probe: the equipment word, the IOCTL remote bit and one diskette read.
#include <gtest/gtest.h>

#include "probes/dexist.h"
#include "tests/app_fixture.h"

namespace orb {
namespace {

using namespace apptest;

// Bit 12 (0x1000) marks a remote drive. 0xEFFF sets every other bit and must still count as local.
DriveState withDevice(uint16_t deviceWord) {
    DriveState s = localDrive();
    s.deviceWord = deviceWord;
    return s;
}

// In the cases below, a status of 80h or more means no disk, while smaller errors such as 02h
// still prove that a disk is there.
DriveState withDiskette(uint8_t status) {
    DriveState s = localDrive();
    s.disketteStatus = status;
    return s;
}

DriveState unknownToDos() {
    DriveState s = localDrive();
    s.ioctlFails = true;
    return s;
}

struct ProbeCase {
    const char* name;
    uint16_t equipment;
    char described; // the drive's letter in the description (0: none)
    DriveState state;
    char asked;
    // 0 is absent, 1 a local drive that is present, 2 a remote one.
    int expected;
    int ioctl, reads; // services asked
};

TEST(Dexist, AnswersFromEquipmentIoctlAndDisketteRead) {
    // Bit 0 of the equipment word says whether there are diskette drives, and bits 6-7 hold their
    // number less one: 0x0041 gives 1 + 1 = 2 drives, while 0x00C0 gives none because bit 0 is
    // clear. The call counts pin the order: equipment first for A and B, then IOCTL, then a read
    // only for a local diskette drive.
    const ProbeCase cases[] = {
        {"local hard disk", 0x0001, 'C', localDrive(), 'C', 1, 1, 0},
        {"lower case", 0x0001, 'C', localDrive(), 'c', 1, 1, 0},
        {"only the remote bit counts", 0x0001, 'C', withDevice(0xEFFF), 'C', 1, 1, 0},
        {"network drive", 0x0001, 'N', withDevice(0x1000), 'N', 2, 1, 0},
        {"network lower case", 0x0001, 'N', withDevice(0x1000), 'n', 2, 1, 0},
        {"unknown to DOS", 0x0001, 'Q', unknownToDos(), 'Q', 0, 1, 0},
        {"not described", 0x0001, 0, localDrive(), 'Z', 0, 1, 0},
        {"no diskette drive: A", 0x0000, 'A', localDrive(), 'A', 0, 0, 0},
        {"no diskette drive: B", 0x00C0, 'B', localDrive(), 'B', 0, 0, 0},
        {"one drive: B absent at once", 0x0001, 'B', localDrive(), 'B', 0, 0, 0},
        {"one drive: A with a disk", 0x0001, 'A', localDrive(), 'A', 1, 1, 1},
        {"two drives: B with a disk", 0x0041, 'B', localDrive(), 'B', 1, 1, 1},
        {"three drives: B", 0x0081, 'B', localDrive(), 'b', 1, 1, 1},
        {"four drives: B", 0x00C1, 'B', localDrive(), 'B', 1, 1, 1},
        {"empty drive, time-out 80h", 0x0001, 'A', withDiskette(0x80), 'A', 0, 1, 1},
        {"status above 80h", 0x0001, 'A', withDiskette(0xAA), 'A', 0, 1, 1},
        {"unformatted 02h", 0x0001, 'A', withDiskette(0x02), 'A', 1, 1, 1},
        {"sector not found 04h", 0x0001, 'A', withDiskette(0x04), 'A', 1, 1, 1},
        {"disk changed 06h", 0x0001, 'A', withDiskette(0x06), 'A', 1, 1, 1},
        {"remote A: no diskette read", 0x0001, 'A', withDevice(0x1000), 'A', 2, 1, 0},
        {"remote B on one drive: equipment first", 0x0001, 'B', withDevice(0x1000), 'B', 0, 0, 0},
        {"A unknown to DOS", 0x0001, 'A', unknownToDos(), 'A', 0, 1, 0},
    };
    for (const ProbeCase& c : cases) {
        MachineDescription d;
        d.equipment = c.equipment;
        if (c.described) d.drives.push_back({c.described, {c.state}});
        // A new machine for each case starts the call counts at zero.
        CountingMachine machine(d);
        EXPECT_EQ(dexist(machine, c.asked), c.expected) << c.name;
        EXPECT_EQ(machine.calls.ioctl, c.ioctl) << c.name;
        EXPECT_EQ(machine.calls.disketteReads, c.reads) << c.name;
    }
}

TEST(Dexist, NonLettersCallNoService) {
    MachineDescription d = machineWith("ABC");
    CountingMachine machine(d);
    // '@', '[', '`' and '{' are the direct neighbours of the two letter ranges, and 0xC1 is 'A'
    // with the high bit set, so masking that bit would wrongly accept it. The zero byte is
    // appended separately because a string literal passed as a C string ends there.
    for (char c : std::string("019@[`{ -\\") + '\0' + '\x80' + '\xC1' + '\xFF') {
        EXPECT_EQ(dexist(machine, c), 0) << int(static_cast<uint8_t>(c));
    }
    EXPECT_EQ(machine.calls.ioctl, 0);
    EXPECT_EQ(machine.calls.equipment, 0);
    EXPECT_EQ(machine.calls.disketteReads, 0);
}

TEST(Dexist, AsksAgainAtEveryCall) {
    // A disk taken out between two calls: the second call sees the empty drive.
    MachineDescription d;
    d.equipment = 0x0001;
    DriveState removed = withDiskette(0x80);
    // The drive's second state takes over at 1000 ms, which the delay below reaches exactly.
    removed.fromMs = 1000;
    d.drives.push_back({'A', {localDrive(), removed}});
    CountingMachine machine(d);
    EXPECT_EQ(dexist(machine, 'A'), 1);
    machine.delay(1000);
    EXPECT_EQ(dexist(machine, 'A'), 0);
    // Two reads for two calls show that the first answer was not kept.
    EXPECT_EQ(machine.calls.disketteReads, 2);
}

} // namespace
} // namespace orb
