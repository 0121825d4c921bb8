/*
 * Checks the simulated PC by asking it through the same interrupts, ports and runtime calls a DOS
 * program uses, then comparing the answers with the description the machine was built from. Most
 * tests follow one path: fill a MachineDescription, build a SimMachine from it, move its clock
 * with delay, sleep or a key read, and read the answer back. Time is simulated, so a step of 59999
 * ms is exact and the tests can stand on either side of a boundary. The JSON tests take the step
 * before that: text or a file goes through the parser, and either the description's fields or the
 * one-line error message is compared.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "machine/sim/description.h"
#include "machine/sim/machine.h"
#include "tests/counting_machine.h"
#include "tests/memory_recorder.h"

namespace orb {
namespace {

// Takes the figures as available clusters, total clusters, bytes per sector, sectors per cluster.
// The interrupt answers order them differently, as AX sectors per cluster, BX available, CX bytes
// per sector and DX total, so the four numbers of a drive appear rearranged in the expected
// registers.
DriveState freeSpace(uint64_t available, uint64_t total, uint64_t bytes, uint64_t sectors) {
    DriveState s;
    s.availableClusters = available;
    s.totalClusters = total;
    s.bytesPerSector = bytes;
    s.sectorsPerCluster = sectors;
    return s;
}

// A 486 with a diskette in A:, a hard disk C:, a network drive E:, a drive G: that DOS refuses
// and a drive H: whose free space is refused.
MachineDescription officeMachine() {
    // Fields not set here keep the defaults of MachineDescription, and some tests rely on that:
    // the start time checked by LocalTimeIsTheDescribedStart and the current drive, which answers
    // as C:, both come from there.
    MachineDescription d;
    d.environment.dosMajor = 6;
    d.environment.dosMinor = 22;
    // The four values are the answers for AX, BX, CX and DX. An empty one leaves that register as
    // the caller passed it, which is why the check for 0x1600 changes AX alone.
    d.environment.windows1600 = MultiplexAnswer{0x1603, {}, {}, {}};
    d.environment.cdrom1500 = MultiplexAnswer{{}, 1, 5, {}};
    d.memory.largestBlockParagraphs = 36000;
    d.memory.baseMemoryK = 640;
    d.equipment = 0x4423;
    DriveState a = freeSpace(1213, 2847, 512, 1);
    // A copy, so that the state from 60000 ms on differs from the first only in its start and its
    // diskette status. The free-space figures stay equal, and DriveAnswersChangeAtTheirTime counts
    // on that.
    DriveState removed = a;
    removed.fromMs = 60000;
    removed.disketteStatus = 0x80;
    d.drives.push_back({'A', {a, removed}});
    d.drives.push_back({'C', {freeSpace(20480, 51184, 512, 8)}});
    DriveState e = freeSpace(41000, 65000, 512, 16);
    // Bit 12 of the device word is how DOS marks a remote drive in the answer to IOCTL 0x4409. A
    // local drive such as C: answers 0 in DX.
    e.deviceWord = 0x1000;
    d.drives.push_back({'E', {e}});
    DriveState g;
    g.ioctlFails = true;
    d.drives.push_back({'G', {g}});
    // 0xFFFF goes out in AX, where DOS reports a drive it cannot give figures for. The expected
    // result is therefore the same as for a drive that is not described at all.
    d.drives.push_back({'H', {freeSpace(0, 0, 0, 0xFFFF)}});
    // Without a mouse driver nothing serves interrupt 0x33, and the table below expects its
    // registers back untouched. The mouse test turns this on for itself.
    d.mouse = false;
    return d;
}

// Each register gets a different filler, so a service that writes to a register it should leave
// alone, or swaps two, changes the comparison. Carry can be set on the way in to prove that a
// successful call clears it, as in the "a block that fits" case.
Registers regs(uint64_t ax, uint64_t bx = 0x1111, uint64_t cx = 0x2222, uint64_t dx = 0x3333,
               bool carry = false) {
    Registers r;
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    r.si = 0x4444;
    r.di = 0x5555;
    r.es = 0x6666;
    r.ds = 0x7777;
    r.carry = carry;
    return r;
}

// Turns the whole register set into one text, so that a single comparison covers all of it and a
// failure prints every register side by side. The carry flag is shown as cf=0 or cf=1.
std::string show(const Registers& r) {
    char buf[160];
    std::snprintf(buf, sizeof buf,
                  "ax=%llX bx=%llX cx=%llX dx=%llX si=%llX di=%llX es=%X ds=%X cf=%d",
                  (unsigned long long)r.ax, (unsigned long long)r.bx, (unsigned long long)r.cx,
                  (unsigned long long)r.dx, (unsigned long long)r.si, (unsigned long long)r.di,
                  r.es, r.ds, r.carry ? 1 : 0);
    return buf;
}

// The expected side is a complete register set, not only the registers that a service answers in:
// those it must preserve are stated there too.
struct InterruptCase {
    const char* what;
    int number;
    Registers in, out;
};

TEST(SimMachineServices, AnswerFromTheDescription) {
    // Reading the table: DOS version 6.22 comes back as 0x1606, the major number in AL and the
    // minor, 22 or 0x16, in AH. Function 0x3600 takes the drive in DL with 1 for A: and 0 for the
    // current one, so 3 is C: and 26 an undescribed Z:. Asking 0x4800 for 0xFFFF paragraphs fails
    // with error 8 and carry, and BX then holds the largest free block, 36000. A diskette read
    // returns its status in AH and the sector count in AL, hence 0x0001 for success and 0x8001 for
    // a drive that does not answer.
    const InterruptCase cases[] = {
        {"DOS version", 0x21, regs(0x3000), regs(0x1606)},
        {"free space of C:", 0x21, regs(0x3600, 0, 0, 3), regs(8, 20480, 512, 51184)},
        {"free space of the current drive", 0x21, regs(0x3600, 0, 0, 0),
         regs(8, 20480, 512, 51184)},
        {"free space of a network drive", 0x21, regs(0x3600, 0, 0, 5), regs(16, 41000, 512, 65000)},
        {"free space of an undescribed drive", 0x21, regs(0x3600, 0, 0, 26),
         regs(0xFFFF, 0, 0, 26)},
        {"free space refused", 0x21, regs(0x3600, 0, 0, 8), regs(0xFFFF, 0, 0, 8)},
        {"IOCTL of a local drive", 0x21, regs(0x4409, 3, 0, 0xFFFF, true), regs(0x4409, 3, 0, 0)},
        {"IOCTL of a network drive", 0x21, regs(0x4409, 5, 0, 0), regs(0x4409, 5, 0, 0x1000)},
        {"IOCTL of a drive DOS refuses", 0x21, regs(0x4409, 7),
         regs(0x000F, 7, 0x2222, 0x3333, true)},
        {"IOCTL of an undescribed drive", 0x21, regs(0x4409, 26),
         regs(0x000F, 26, 0x2222, 0x3333, true)},
        {"largest free block", 0x21, regs(0x4800, 0xFFFF), regs(8, 36000, 0x2222, 0x3333, true)},
        {"a block that fits", 0x21, regs(0x4800, 0x100, 0, 0, true), regs(0x2000, 0x100, 0, 0)},
        {"free a block", 0x21, regs(0x4900, 0, 0, 0, true), regs(0x4900, 0, 0, 0)},
        {"equipment word", 0x11, regs(0), regs(0x4423)},
        {"base memory", 0x12, regs(0), regs(640)},
        {"read A: holding a disk", 0x13, regs(0x0201, 0, 1, 0, true), regs(0x0001, 0, 1, 0)},
        {"read B: that is not described", 0x13, regs(0x0201, 0, 1, 1), regs(0x8001, 0, 1, 1, true)},
        {"enhanced-mode Windows check", 0x2F, regs(0x1600), regs(0x1603)},
        {"real-mode Windows check unanswered", 0x2F, regs(0x4680), regs(0x4680)},
        {"initialisation broadcast unanswered", 0x2F, regs(0x1605, 0, 0, 1), regs(0x1605, 0, 0, 1)},
        {"CD-ROM extensions", 0x2F, regs(0x1500, 0, 0), regs(0x1500, 1, 5)},
        // Nobody serves these: the registers come back as they went in.
        {"mouse reset without a driver", 0x33, regs(0x0000), regs(0x0000)},
        {"DOS date", 0x21, regs(0x2A00), regs(0x2A00)},
        {"other IOCTL", 0x21, regs(0x4400), regs(0x4400)},
        {"diskette reset", 0x13, regs(0x0000), regs(0x0000)},
        {"video BIOS", 0x10, regs(0x0F00), regs(0x0F00)},
        {"other multiplex function", 0x2F, regs(0x1100), regs(0x1100)},
    };
    for (const InterruptCase& c : cases) {
        // A new machine for each case keeps the cases independent of their order: no clock,
        // allocation or drive state carries over from the one before.
        SimMachine machine(officeMachine(), {});
        // The call changes the registers in place, so it works on a copy and the table stays
        // constant.
        Registers r = c.in;
        machine.interrupt(c.number, r);
        EXPECT_EQ(show(r), show(c.out)) << c.what;
    }
}

// The two settings that replace the usual "too large, here is the largest block" answer of
// function 0x4800: a different error code, and a segment that is granted.
TEST(SimMachineServices, AllocationAnswers) {
    MachineDescription d = officeMachine();
    d.memory.allocateError = 7;
    SimMachine corrupt(d, {});
    Registers r = regs(0x4800, 0xFFFF);
    corrupt.interrupt(0x21, r);
    // Only error 8 comes with the size of the largest block. With error 7 BX keeps the 0xFFFF that
    // was asked for, although the description still says 36000.
    EXPECT_EQ(show(r), show(regs(7, 0xFFFF, 0x2222, 0x3333, true)));

    d.memory.allocateError = 0;
    // With no error and a segment given, even the request for 0xFFFF paragraphs succeeds. AX is
    // then the segment, and the carry set on entry is cleared.
    d.memory.allocatedSegment = 0x3456;
    SimMachine generous(d, {});
    r = regs(0x4800, 0xFFFF, 0, 0, true);
    generous.interrupt(0x21, r);
    EXPECT_EQ(show(r), show(regs(0x3456, 0xFFFF, 0, 0)));
}

// A state takes effect at exactly its start time. The diskette leaves A: at 60000 ms: at 59999 the
// read still succeeds, one millisecond later it fails.
TEST(SimMachineServices, DriveAnswersChangeAtTheirTime) {
    SimMachine machine(officeMachine(), {});
    Registers r = regs(0x0201, 0, 1, 0);
    machine.interrupt(0x13, r);
    EXPECT_FALSE(r.carry);
    machine.delay(59999);
    // The registers are loaded again before each call because the answer overwrites AX: 0x0201
    // went in and 0x0001 came out, which would no longer be a read request.
    r = regs(0x0201, 0, 1, 0);
    machine.interrupt(0x13, r);
    EXPECT_FALSE(r.carry);
    machine.delay(1);
    r = regs(0x0201, 0, 1, 0);
    machine.interrupt(0x13, r);
    EXPECT_TRUE(r.carry);
    // The failing status is the state's disketteStatus, delivered in AH with carry set.
    EXPECT_EQ(r.ah(), 0x80);
    // The later state keeps the free-space answer it did not change.
    r = regs(0x3600, 0, 0, 1);
    // Drive 1 is A: for this function, while the diskette BIOS calls above count A: as 0.
    machine.interrupt(0x21, r);
    EXPECT_EQ(show(r), show(regs(1, 1213, 512, 2847)));
}

// Memory that changes over time, from a machine file: every memory answer follows the state of
// the moment, a later state keeps what it does not give, and a file without states or without
// "liveFigures" reads as before.
TEST(SimMachineServices, MemoryAnswersChangeAtTheirTime) {
    // Three states, each giving only what changes. The second gives just a smaller largest block,
    // and the third leaves cmos18 out, so its 0x3C must carry over from the first.
    const char* text = R"({
      "liveFigures": true,
      "memory": {"states": [
        {"from": 0, "largestBlockParagraphs": 36000, "cmos18": "0x3C", "baseMemoryK": 640},
        {"from": 20000, "largestBlockParagraphs": 30000},
        {"from": 45000, "cmos17": 5, "baseMemoryK": 512, "allocateError": 7}]}
    })";
    std::string error;
    auto d = parseMachineDescription(text, "m.json", error);
    ASSERT_TRUE(d) << error;
    EXPECT_TRUE(d->liveFigures);
    SimMachine machine(*d, {});
    EXPECT_TRUE(machine.liveFigures());
    // Gathers every memory figure at the present moment: error and block size from DOS, base
    // memory from interrupt 0x12, and extended memory from the two CMOS bytes. None of these calls
    // moves the clock, so the four belong to one instant.
    auto answers = [&machine] {
        Registers alloc = regs(0x4800, 0xFFFF);
        machine.interrupt(0x21, alloc);
        Registers base = regs(0);
        machine.interrupt(0x12, base);
        // CMOS is read in two steps: the register number goes to port 0x70, then the byte is taken
        // from port 0x71. The order matters, since the second port answers for whichever register
        // was chosen last.
        machine.outport(0x70, 0x18);
        uint64_t high = machine.inport(0x71);
        machine.outport(0x70, 0x17);
        uint64_t low = machine.inport(0x71);
        return std::vector<uint64_t>{alloc.ax, alloc.bx, base.ax, high * 256 + low};
    };
    // 0x3C00 is the high byte 0x3C times 256 plus a low byte of 0, which is what cmos17 holds
    // until the third state sets it.
    const std::vector<uint64_t> start{8, 36000, 640, 0x3C00};
    EXPECT_EQ(answers(), start);
    machine.delay(19999);
    EXPECT_EQ(answers(), start);
    machine.delay(1);
    EXPECT_EQ(answers(), (std::vector<uint64_t>{8, 30000, 640, 0x3C00}));
    machine.delay(25000);
    // The clock stands at 19999 + 1 + 25000 = 45000 ms. Error 7 leaves BX at the requested 0xFFFF,
    // so the 30000 carried over from the second state is not visible here. The low CMOS byte 5
    // turns 0x3C00 into 0x3C05, which proves that the high byte was kept.
    EXPECT_EQ(answers(), (std::vector<uint64_t>{7, 0xFFFF, 512, 0x3C05}));

    // Answers given directly under "memory" create no list of changes, and liveFigures stays off
    // unless the file turns it on.
    auto plain = parseMachineDescription(R"({"memory": {"baseMemoryK": 512}})", "p.json", error);
    ASSERT_TRUE(plain) << error;
    EXPECT_FALSE(plain->liveFigures);
    EXPECT_TRUE(plain->memoryChanges.empty());
    EXPECT_FALSE(SimMachine(*plain, {}).liveFigures());
}

// The counts that the tests' CountingMachine keeps, which tests of "no DOS call was made" rely on.
TEST(CountingMachine, CountsTheCallsAsked) {
    CountingMachine machine(officeMachine());
    // Each call gets registers of its own and drops the answer: only the fact that it was asked
    // matters here.
    auto call = [&machine](int number, uint64_t ax, uint64_t bx = 0, uint64_t dx = 0) {
        Registers r = regs(ax, bx, 0, dx);
        machine.interrupt(number, r);
    };
    call(0x21, 0x4409, 3);
    call(0x21, 0x4409, 26); // a failing query counts too
    call(0x13, 0x0201);
    call(0x11, 0);
    call(0x21, 0x3600, 0, 3);
    call(0x2F, 0x1605);
    call(0x2F, 0x1606);
    call(0x2F, 0x1606);
    call(0x21, 0x3000); // not counted
    // The two broadcasts, 0x1605 and 0x1606, have separate counters and are asked a different
    // number of times, so a mix-up between them would show.
    EXPECT_EQ(machine.calls.ioctl, 2);
    EXPECT_EQ(machine.calls.disketteReads, 1);
    EXPECT_EQ(machine.calls.equipment, 1);
    EXPECT_EQ(machine.calls.freeSpace, 1);
    EXPECT_EQ(machine.calls.broadcasts1605, 1);
    EXPECT_EQ(machine.calls.broadcasts1606, 2);
}

// The driver reports the scripted state whose time came last, whatever the order of the script.
TEST(SimMachineServices, MouseDriverFollowsTheScript) {
    MachineDescription d = officeMachine();
    d.mouse = true;
    d.mouseStates = {{3000, 100, 20, 2}, {1000, 10, 30, 1}}; // out of order on purpose
    SimMachine machine(d, {});
    Registers r = regs(0x0000);
    machine.interrupt(0x33, r);
    // 0xFFFF in AX is how a mouse driver says it is installed. Without a driver the 0 passed in
    // would come back.
    EXPECT_EQ(r.ax, 0xFFFFu);
    // Function 3 answers with the buttons in BX, the column in CX and the row in DX, whereas a
    // scripted state lists time, column, row and buttons. The entry {3000, 100, 20, 2} therefore
    // reads as "2 100 20".
    auto status = [&machine] {
        Registers s = regs(0x0003);
        machine.interrupt(0x33, s);
        return std::to_string(s.bx) + " " + std::to_string(s.cx) + " " + std::to_string(s.dx);
    };
    // Before the first scripted state the pointer rests at 320, 240, the middle of a 640 x 480
    // screen, with no button down.
    EXPECT_EQ(status(), "0 320 240");
    machine.delay(1000);
    EXPECT_EQ(status(), "1 10 30");
    machine.delay(1999);
    EXPECT_EQ(status(), "1 10 30");
    machine.delay(1);
    EXPECT_EQ(status(), "2 100 20");
}

TEST(SimMachineClock, ScriptedKeyArrivesAtItsTime) {
    MachineDescription d = officeMachine();
    d.keys = {{62000, 0x3B00}};
    SimMachine machine(d, {});
    int64_t start = machine.time();
    // sleep counts seconds and delay milliseconds: 61 s and then 999 steps of 1 ms bring the clock
    // to 61999, one short of the key.
    machine.sleep(61);
    for (int i = 0; i < 999; ++i)
        machine.delay(1);
    EXPECT_EQ(machine.nowMs(), 61999u);
    // bioskey(1) only looks and gives 0 when no key waits; bioskey(0) takes the key. That is why
    // the key can be seen, then taken, and is gone on the next look.
    EXPECT_EQ(machine.bioskey(1), 0);
    machine.delay(1);
    EXPECT_EQ(machine.bioskey(1), 0x3B00);
    EXPECT_EQ(machine.bioskey(0), 0x3B00);
    EXPECT_EQ(machine.bioskey(1), 0);
    // The time of day runs on the same clock as the delays: 62000 ms have passed, so time() has
    // moved by 62 whole seconds.
    EXPECT_EQ(machine.time() - start, 62);
}

TEST(SimMachineClock, KeyReadsWaitForTheScriptThenEndTheRun) {
    MachineDescription d = officeMachine();
    // Listed out of order: the key of 2500 ms must still be delivered before the one of 5000 ms.
    d.keys = {{5000, 0x3B00}, {2500, 0x2064}};
    SimMachine machine(d, {});
    MemoryRecorder rec;
    machine.setRecorder(&rec);
    // The read finds no key and moves the clock forward to the next scripted one. It returns the
    // low byte of 0x2064, the character; the scan code in the high byte is dropped.
    EXPECT_EQ(machine.getch(), 0x64);
    EXPECT_EQ(machine.nowMs(), 2500u);
    EXPECT_EQ(machine.getch(), 0); // an extended key: 0, then its scan code
    EXPECT_EQ(machine.nowMs(), 5000u);
    // The second half of the extended key 0x3B00. It is already at hand, so the clock does not
    // move, and the final check of 5000 ms below covers this read as well.
    EXPECT_EQ(machine.getch(), 0x3B);
    // Caught by hand rather than with EXPECT_THROW because the status carried by the exception is
    // checked too. With no key left, waiting could never end, so the read ends the run at once
    // with status 0.
    try {
        machine.bioskey(0);
        FAIL() << "a key read with no key left must end the run";
    } catch (const QuitRequested& q) {
        EXPECT_EQ(q.status, 0);
    }
    EXPECT_EQ(machine.nowMs(), 5000u);
    // Each value that getch returned is recorded, which makes two entries for the one extended
    // key.
    EXPECT_EQ(rec.lines("getch"),
              (std::vector<std::string>{"getch 0064", "getch 0000", "getch 003B"}));
}

TEST(SimMachineClock, QuitAfterEndsWaitsAndKeyReads) {
    SimMachine waiting(officeMachine(), {});
    waiting.setQuitAfter(5000);
    // The limit is reached, not passed: a total of 4999 ms is still allowed, and the delay that
    // completes 5000 throws with the clock standing exactly there.
    waiting.delay(4999);
    EXPECT_THROW(waiting.delay(1), QuitRequested);
    EXPECT_EQ(waiting.nowMs(), 5000u);

    MachineDescription d = officeMachine();
    // The only key comes after the limit, so the read must stop waiting at 5000 ms instead of
    // jumping ahead to 10000.
    d.keys = {{10000, 0x011B}};
    SimMachine reading(d, {});
    reading.setQuitAfter(5000);
    EXPECT_THROW(reading.bioskey(0), QuitRequested);
    EXPECT_EQ(reading.nowMs(), 5000u);
    EXPECT_EQ(reading.bioskey(1), 0); // the key of 10000 ms has not come
}

TEST(SimMachineClock, LocalTimeIsTheDescribedStart) {
    SimMachine machine(officeMachine(), {});
    // Time is counted in seconds from 1970, with the described local time taken as it stands and
    // no zone applied. The day begins at 757468800, and 09:05:07 adds 32707 seconds.
    EXPECT_EQ(machine.time(), 757501507); // 1994-01-02 09:05:07 counted as UTC
    LocalTime t = machine.localtime(machine.time());
    // The fields follow the C library's conventions: years from 1900, months from 0 and weekdays
    // from 0 for Sunday, but days of the month from 1.
    EXPECT_EQ(t.year, 94);
    EXPECT_EQ(t.mon, 0);
    EXPECT_EQ(t.mday, 2);
    EXPECT_EQ(t.hour, 9);
    EXPECT_EQ(t.min, 5);
    EXPECT_EQ(t.sec, 7);
    EXPECT_EQ(t.wday, 0); // a Sunday
}

TEST(SimMachineClock, CalendarArithmetic) {
    // Dates at the edges of the calendar rules: the leap day of 2000 and the day after it, the end
    // of a year, and 1 March 2100, which follows 28 February because 2100 is no leap year. The
    // time in 2038 is 2^31 seconds after 1970, one more than a signed 32-bit count can hold.
    struct Case {
        int year, month, day, hour, minute, second, wday;
    } cases[] = {
        {1970, 1, 1, 0, 0, 0, 4},      {1980, 1, 1, 0, 0, 0, 2},   {1987, 6, 15, 14, 30, 0, 1},
        {1999, 12, 31, 23, 59, 59, 5}, {2000, 2, 29, 12, 0, 0, 2}, {2000, 3, 1, 0, 0, 1, 3},
        {2038, 1, 19, 3, 14, 8, 2},    {2100, 3, 1, 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        MachineDescription d;
        d.year = c.year, d.month = c.month, d.day = c.day;
        d.hour = c.hour, d.minute = c.minute, d.second = c.second;
        SimMachine machine(d, {});
        // A round trip: the described date is turned into seconds by time() and back into fields
        // by localtime, so an error in either direction shows unless both make the same one. The
        // weekday is not part of the description and checks the day count independently.
        LocalTime t = machine.localtime(machine.time());
        char got[64], want[64];
        std::snprintf(got, sizeof got, "%d-%d-%d %d:%d:%d w%d", t.year + 1900, t.mon + 1, t.mday,
                      t.hour, t.min, t.sec, t.wday);
        std::snprintf(want, sizeof want, "%d-%d-%d %d:%d:%d w%d", c.year, c.month, c.day, c.hour,
                      c.minute, c.second, c.wday);
        EXPECT_STREQ(got, want);
    }
    // Before 1970 the arithmetic still holds: the last second of 1969, a Wednesday.
    SimMachine machine(MachineDescription{}, {});
    // Needs division that rounds down: -1 must become day -1 at second 86399, 23:59:59. Division
    // that rounds towards zero would give day 0 with a negative second.
    LocalTime t = machine.localtime(-1);
    EXPECT_EQ(t.year, 69);
    EXPECT_EQ(t.mon, 11);
    EXPECT_EQ(t.mday, 31);
    EXPECT_EQ(t.hour * 3600 + t.min * 60 + t.sec, 86399);
    EXPECT_EQ(t.wday, 3);
}

// What the clock measurement does with channel 2, and the ticks it reads back.
unsigned measuredTicks(SimMachine& machine, bool gate) {
    // Control word for timer channel 2: the count is written and read as two bytes, low byte
    // first. It has to be sent before the count is loaded.
    machine.outport(0x43, 0xB8);
    uint8_t port61 = machine.inport(0x61);
    // Bit 0 of port 0x61 is the gate that lets channel 2 count. The other bits are written back as
    // they were read.
    machine.outport(0x61, gate ? port61 | 1 : port61 & ~1);
    // The two zero bytes load a count of 0, which the timer takes as 65536. Its longest run
    // therefore starts here.
    machine.outport(0x42, 0);
    machine.outport(0x42, 0);
    machine.runTimedBlock(TimedInstruction::BitScan32);
    // Read in two separate statements because the first read gives the low byte and the second the
    // high one. Within a single expression C++ would not fix which read comes first.
    unsigned low = machine.inport(0x42);
    unsigned high = machine.inport(0x42);
    // The counter runs down from 0, so the elapsed ticks are the negated count, cut to 16 bits.
    // After 30333 ticks it reads 35203, and 65536 - 35203 gives 30333 again. If it has not moved,
    // the result is 0.
    return (0u - (low | high << 8)) & 0xFFFF;
}

TEST(SimMachinePorts, TimerRunsDownByTheDescribedTicks) {
    // 1 and 65535 are the ends of what a 16-bit count can express besides 0. At 65535 the counter
    // has come all the way down to 1.
    for (uint16_t ticks : {uint16_t{30333}, uint16_t{100}, uint16_t{1}, uint16_t{65535}}) {
        MachineDescription d;
        d.processor.timerTicks = ticks;
        SimMachine machine(d, {});
        EXPECT_EQ(measuredTicks(machine, true), ticks);
        EXPECT_EQ(machine.inport(0x61) & 1, 1) << "the gate stays open";
        // A second measurement starts afresh.
        EXPECT_EQ(measuredTicks(machine, true), ticks);
    }
    MachineDescription d;
    d.processor.timerTicks = 500;
    SimMachine closedGate(d, {});
    // With the gate closed the timer keeps its loaded count while the block runs, so no ticks are
    // measured whatever the description says.
    EXPECT_EQ(measuredTicks(closedGate, false), 0u);
}

TEST(SimMachinePorts, CmosHoldsTheExtendedMemory) {
    MachineDescription d;
    d.memory.cmos18 = 0x3C;
    d.memory.cmos17 = 0x12;
    SimMachine machine(d, {});
    auto cmos = [&machine](uint8_t index) {
        machine.outport(0x70, index);
        return machine.inport(0x71);
    };
    EXPECT_EQ(cmos(0x18), 0x3C);
    EXPECT_EQ(cmos(0x17), 0x12);
    // Bit 7 of the value sent to port 0x70 is not part of the register number: 0x97 without it is
    // 0x17. A register that the description gives no value for reads as 0.
    EXPECT_EQ(cmos(0x97), 0x12); // the NMI-disable bit does not change the register
    EXPECT_EQ(cmos(0x30), 0x00);
}

TEST(SimMachineProcessor, FlagBitsByGeneration) {
    // The differences by which programs tell processors apart. Generation 0 reads the top four
    // flag bits as set whatever is written, generation 2 as clear, and from 3 on bits 12 to 14 can
    // be set while bit 15 stays 0. Generation 4 can also flip bit 18, and bit 21 only if it has
    // the identification instruction, which is why it appears twice.
    struct Case {
        int generation;
        bool identification;
        uint16_t clearedTop, setTop; // bits 12-15 read back after writing them clear, then set
        bool acFlips, idFlips;
    } cases[] = {
        {0, false, 0xF000, 0xF000, false, false}, {2, false, 0x0000, 0x0000, false, false},
        {3, false, 0x0000, 0x7000, false, false}, {4, false, 0x0000, 0x7000, true, false},
        {4, true, 0x0000, 0x7000, true, true},
    };
    for (const Case& c : cases) {
        MachineDescription d;
        d.processor.generation = c.generation;
        d.processor.identification = c.identification;
        SimMachine machine(d, {});
        SCOPED_TRACE("generation " + std::to_string(c.generation));
        uint16_t saved = machine.flags16();
        // loadFlags16 returns the flags as they read after the load, not the value passed in, so
        // the result shows which bits the processor let through.
        EXPECT_EQ(machine.loadFlags16(saved & 0x0FFF) & 0xF000, c.clearedTop);
        EXPECT_EQ(machine.loadFlags16(saved | 0xF000) & 0xF000, c.setTop);
        // The 32-bit flags begin with generation 3, so the earlier ones are not asked for them.
        if (c.generation >= 3) {
            uint32_t before = machine.flags32();
            // Flips one bit and compares with the value before: a difference means that the bit
            // can be changed. 0x40000 is bit 18, and 0x200000 below is bit 21. The old flags are
            // put back after each attempt.
            EXPECT_EQ(machine.loadFlags32(before ^ 0x40000) != before, c.acFlips);
            machine.loadFlags32(before);
            EXPECT_EQ(machine.loadFlags32(before ^ 0x200000) != before, c.idFlips);
            machine.loadFlags32(before);
            EXPECT_EQ(machine.flags32(), before);
        }
        machine.loadFlags16(saved);
        EXPECT_EQ(machine.flags16(), saved) << "the caller's flags come back";
        EXPECT_EQ(saved & 0x0200, 0x0200) << "interrupts start enabled";
    }
}

TEST(SimMachineProcessor, IdentificationAnswers) {
    MachineDescription d;
    d.processor.identification = true;
    d.processor.signature = 0x0543;
    SimMachine machine(d, {});
    CpuidResult vendor = machine.cpuid(0);
    // Leaf 0 gives the highest leaf available, here 1, and the vendor text in EBX, EDX, ECX in
    // that order. Each register holds four characters with the first in its lowest byte, so 0x47
    // at the end of EBX is the "G".
    EXPECT_EQ(vendor.eax, 1u);
    EXPECT_EQ(vendor.ebx, 0x756E6547u); // "Genu"
    EXPECT_EQ(vendor.edx, 0x49656E69u); // "ineI"
    EXPECT_EQ(vendor.ecx, 0x6C65746Eu); // "ntel"
    EXPECT_EQ(machine.cpuid(1).eax, 0x0543u);
}

TEST(SimMachineProcessor, CoprocessorStoresOnlyWhenFitted) {
    MachineDescription d;
    d.processor.coprocessor = false;
    SimMachine without(d, {});
    // A marker that neither store may touch. Programs find out whether a coprocessor is present in
    // this way: without one the store instructions leave memory as it was.
    uint16_t word = 0x5A5A;
    without.fpuInit();
    without.fpuStoreStatus(word);
    without.fpuStoreControl(word);
    EXPECT_EQ(word, 0x5A5A);
    EXPECT_FALSE(without.fpuInfinitiesEqual());

    d.processor.coprocessor = true;
    d.processor.statusAfterInit = 0x0100;
    d.processor.controlAfterInit = 0x1372;
    d.processor.projectiveInfinity = true;
    SimMachine with(d, {});
    with.fpuInit();
    // The marker is still in the word at this point, so the changed value proves that the store
    // took place.
    with.fpuStoreStatus(word);
    EXPECT_EQ(word, 0x0100);
    with.fpuStoreControl(word);
    EXPECT_EQ(word, 0x1372);
    // With projective infinity, plus and minus infinity compare equal. Older coprocessors do this
    // and later ones do not, which lets a program tell them apart.
    EXPECT_TRUE(with.fpuInfinitiesEqual());
}

TEST(SimMachineRuntime, DrivesOutputAndCommandLine) {
    MachineDescription d;
    // Drives are counted from 0 for A: here, so 3 is D: and the setdisk(2) below selects C:.
    d.currentDrive = 3;
    d.programPath = "D:\\TOOLS\\ORB.EXE";
    SimMachine machine(d, {"c", "s"});
    MemoryRecorder rec;
    machine.setRecorder(&rec);
    EXPECT_EQ(machine.getdisk(), 3);
    machine.setdisk(2);
    EXPECT_EQ(machine.getdisk(), 2);
    machine.writeStdout("graphics error\n");
    EXPECT_EQ(rec.lines("setdisk"), std::vector<std::string>{"setdisk 2"});
    // The newline is recorded as \x0A, so one piece of output stays one line of the trace.
    EXPECT_EQ(rec.lines("stdout"), std::vector<std::string>{"stdout \"graphics error\\x0A\""});
    // Only the arguments are handed to the machine; the program path from the description is put
    // in front of them, as the first entry of a C argument list.
    EXPECT_EQ(machine.commandLine(), (std::vector<std::string>{"D:\\TOOLS\\ORB.EXE", "c", "s"}));
}

// A display that counts what it is shown and can report the window closed.
struct CountingDisplay : Display {
    // The machine takes ownership of the display, so the count and the close flag live in the
    // test, which reads and sets them through these pointers. Both must outlive the machine.
    int* presents;
    bool* closeNow;
    CountingDisplay(int* p, bool* c) : presents(p), closeNow(c) {}
    void present(const Framebuffer&, bool, int, int) override { ++*presents; }
    // Reports the closed window on every call while the flag is set, not just once.
    void pump(DisplayInput& input) override {
        if (*closeNow) input.closed();
    }
    bool isWindow() const override { return false; }
};

TEST(SimMachineDisplay, PresentsChangedFramesAndEndsWhenClosed) {
    // Declared before the machine and so destroyed after it, because the display that the machine
    // owns still points to both.
    int presents = 0;
    bool closeNow = false;
    SimMachine machine(MachineDescription{}, {},
                       std::make_unique<CountingDisplay>(&presents, &closeNow));
    machine.screen().openGraphics(640, 480);
    // How many frames the opening shows is left open, beyond at least one. The later checks count
    // from here.
    int afterOpening = presents;
    EXPECT_GE(afterOpening, 1);
    machine.delay(100);
    EXPECT_EQ(presents, afterOpening) << "an unchanged frame is not shown again";
    machine.screen().pixels[0] = 4;
    // A new pixel alone is not noticed: the generation counter tells the machine that the frame
    // has changed, so whoever writes pixels directly must raise it.
    ++machine.screen().generation;
    machine.delay(100);
    EXPECT_EQ(presents, afterOpening + 1);
    closeNow = true;
    // A closed window is found during the next wait or key poll, and each of them throws for as
    // long as the window stays closed.
    EXPECT_THROW(machine.delay(1), QuitRequested);
    EXPECT_THROW(machine.bioskey(1), QuitRequested);
    // The orderly end that follows closes the screen without being ended again.
    EXPECT_NO_THROW(machine.screen().closeGraphics());
    // Closing the graphics screen shows one last frame, even though the window has already been
    // reported closed.
    EXPECT_EQ(presents, afterOpening + 2);
}

// ---- machine files

TEST(SimMachineJson, ExampleMachinesLoad) {
    // ORB_SOURCE_DIR is a string literal set by the build, joined to the path at compile time, so
    // the example files are found from any working directory.
    std::string error;
    auto m486 = loadMachineDescription(ORB_SOURCE_DIR "/docs/machines/486.json", error);
    ASSERT_TRUE(m486) << error;
    EXPECT_EQ(m486->processor.generation, 4);
    EXPECT_TRUE(m486->processor.coprocessor);
    EXPECT_EQ(m486->processor.timerTicks, 30);
    EXPECT_EQ(m486->memory.cmos18, 0x3C);
    EXPECT_EQ(m486->environment.dosMinor, 22);
    ASSERT_TRUE(m486->environment.cdrom1500);
    EXPECT_EQ(m486->environment.cdrom1500->cx, 5);
    EXPECT_FALSE(m486->environment.windows1600);
    ASSERT_EQ(m486->keys.size(), 2u);
    // A key value has the scan code in its high byte and the character in its low byte: 0x2064 is
    // "d" and 0x011B is Escape.
    EXPECT_EQ(m486->keys[0].atMs, 20000u);
    EXPECT_EQ(m486->keys[0].key, 0x2064);
    EXPECT_EQ(m486->keys[1].key, 0x011B);
    EXPECT_EQ(m486->currentDrive, 2);

    auto m8088 = loadMachineDescription(ORB_SOURCE_DIR "/docs/machines/8088.json", error);
    ASSERT_TRUE(m8088) << error;
    EXPECT_EQ(m8088->processor.generation, 0);
    EXPECT_FALSE(m8088->processor.coprocessor);
    EXPECT_EQ(m8088->adapter, Adapter::EGA);
    // In the equipment word bit 0 says that there are diskette drives, and bits 6 and 7 hold their
    // number less one. Masked with 0xC1, the value 0x01 therefore means exactly one.
    EXPECT_FALSE(m8088->mouse);
    EXPECT_EQ(m8088->equipment & 0xC1, 0x01) << "one diskette drive";
}

TEST(SimMachineJson, EveryFieldReachesTheDescription) {
    // Gives fields their less usual forms on purpose: numbers as decimals or as hexadecimal
    // strings, drive letters in lower case, an answer of null, an empty answer object, and keys by
    // name, number or single character.
    const char* text = R"({
      "name": "test", "comment": "comments are allowed in any object",
      "processor": {"generation": 3, "identification": true, "vendor": "AuthenticAMD",
                    "signature": "0x0F12", "coprocessor": true, "projectiveInfinity": true,
                    "statusAfterInit": "0x0001", "controlAfterInit": 895, "timerTicks": "0x10"},
      "memory": {"allocateError": 7, "largestBlockParagraphs": 1, "allocatedSegment": "0xABCD",
                 "cmos17": "0xFF", "cmos18": 255, "baseMemoryK": 512},
      "environment": {"dosMajor": 5, "dosMinor": 0, "windows4680": {"ax": "0x4600"},
                      "windows1600": {"ax": 4}, "windows1605": {"cx": "0xFFFF"},
                      "windows1606": {}, "cdrom1500": null},
      "equipment": "0x00C1",
      "drives": [{"letter": "b", "states": [
                   {"from": 0, "disketteStatus": 6, "availableClusters": 5, "totalClusters": 9},
                   {"from": 1500, "ioctlFails": true}]}],
      "currentDrive": "a", "programPath": "A:\\ORB.EXE", "adapter": "none", "mouse": false,
      "start": "2000-02-29T23:59:58",
      "keys": [{"at": "0x10", "key": "F10"}, {"at": 1, "key": "0x4400"}, {"at": 2, "key": 27},
               {"at": 3, "key": "pgdn"}, {"at": 4, "key": "?"}],
      "mouseStates": [{"at": 7, "x": 639, "y": 0, "buttons": ["left", "middle"]}]
    })";
    std::string error;
    auto d = parseMachineDescription(text, "t.json", error);
    ASSERT_TRUE(d) << error;
    EXPECT_EQ(d->processor.generation, 3);
    EXPECT_EQ(d->processor.vendor, "AuthenticAMD");
    EXPECT_EQ(d->processor.signature, 0x0F12u);
    EXPECT_EQ(d->processor.controlAfterInit, 0x037F);
    EXPECT_EQ(d->processor.timerTicks, 16);
    EXPECT_EQ(d->memory.allocateError, 7);
    EXPECT_EQ(d->memory.allocatedSegment, 0xABCD);
    EXPECT_EQ(d->memory.cmos17, 0xFF);
    EXPECT_EQ(d->memory.baseMemoryK, 512u);
    // Each register of an answer is optional on its own: AX was given, while BX stays without a
    // value and the caller's BX is left alone.
    EXPECT_EQ(d->environment.windows4680->ax, 0x4600);
    EXPECT_FALSE(d->environment.windows4680->bx);
    EXPECT_EQ(d->environment.windows1605->cx, 0xFFFF);
    // An empty object and null are different things. The first is an answer that changes no
    // register, the second means that there is no answer.
    EXPECT_TRUE(d->environment.windows1606);
    EXPECT_FALSE(d->environment.cdrom1500);
    ASSERT_EQ(d->drives.size(), 1u);
    // Letters are stored in upper case. The current drive "a" becomes the number 0 in the same
    // way.
    EXPECT_EQ(d->drives[0].letter, 'B');
    ASSERT_EQ(d->drives[0].states.size(), 2u);
    EXPECT_EQ(d->drives[0].states[1].fromMs, 1500u);
    EXPECT_TRUE(d->drives[0].states[1].ioctlFails);
    EXPECT_EQ(d->drives[0].states[1].totalClusters, 9u)
        << "a later state keeps what it does not give";
    EXPECT_EQ(d->currentDrive, 0);
    EXPECT_EQ(d->adapter, Adapter::None);
    // Packs the date into one decimal number, so that a single comparison covers year, month and
    // day; the time below is compared as seconds, 23:59:58 being 86398.
    EXPECT_EQ(d->year * 10000 + d->month * 100 + d->day, 20000229);
    EXPECT_EQ(d->hour * 3600 + d->minute * 60 + d->second, 86398);
    std::vector<uint16_t> keys;
    for (const ScriptedKey& k : d->keys)
        keys.push_back(k.key);
    // The name F10 and the number 0x4400 give the same key. A plain 27 stays without a scan code,
    // names are read in either case, and "?" gets its scan code 0x35 above its character 0x3F.
    EXPECT_EQ(keys, (std::vector<uint16_t>{0x4400, 0x4400, 27, 0x5100, 0x353F}));
    // The list keeps the order of the file: the key at 16 ms stays in front of those at 1 to 4 ms.
    // Sorting by time is left to the machine that plays them.
    EXPECT_EQ(d->keys[0].atMs, 16u);
    ASSERT_EQ(d->mouseStates.size(), 1u);
    // The buttons are bits added together: left is 1 and middle is 4, which makes 5.
    EXPECT_EQ(d->mouseStates[0].buttons, 5);
    EXPECT_EQ(d->mouseStates[0].x, 639);
}

TEST(SimMachineJson, FaultsGiveOneLineNamingFileAndPlace) {
    // The message names the file, then the path to the value with list entries counted from 0. It
    // is compared only as a beginning, because the JSON parser's own wording may follow, as in the
    // last case.
    struct Case {
        const char* json;
        const char* message;
    } cases[] = {
        {R"({"processor": {"genration": 3}})", "x.json: processor.genration: unknown key"},
        {R"({"drives": [{"letter": "C"}, {"letter": "1"}]})",
         "x.json: drives[1].letter: expected a letter A-Z"},
        {R"({"drives": [{"letter": "C"}, {"letter": "c"}]})",
         "x.json: drives[1].letter: drive C: is described twice"},
        {R"({"drives": [{"sectorsPerCluster": 1}]})", "x.json: drives[0].letter: missing"},
        {R"({"drives": [{"letter": "A", "states": [{"from": 5}, {"from": 5}]}]})",
         "x.json: drives[0].states[1].from: states must follow in time"},
        {R"({"memory": {"states": [{"from": 5}, {"from": 3}]}})",
         "x.json: memory.states[1].from: states must follow in time"},
        {R"({"memory": {"baseMemoryK": 512, "states": [{"from": 0}]}})",
         "x.json: memory.baseMemoryK: give the answers either here or in \"states\", not both"},
        {R"({"memory": {"states": []}})",
         "x.json: memory.states: expected a list of one or more states"},
        {R"({"memory": {"states": [{"from": 0, "baseMemory": 1}]}})",
         "x.json: memory.states[0].baseMemory: unknown key"},
        {R"({"liveFigures": 1})", "x.json: liveFigures: expected true or false"},
        {R"({"equipment": "0x1G"})", "x.json: equipment: expected a number, got \"0x1G\""},
        {R"({"equipment": 65536})", "x.json: equipment: expected a number from 0 to 65535"},
        {R"({"equipment": -1})", "x.json: equipment: expected a number from 0 to 65535"},
        {R"({"mouse": "yes"})", "x.json: mouse: expected true or false"},
        {R"({"processor": {"generation": 1}})",
         "x.json: processor.generation: expected 0, 2, 3 or 4"},
        {R"({"keys": [{"at": 5, "key": "F13"}]})", "x.json: keys[0].key: unknown key name \"F13\""},
        {R"({"mouseStates": [{"at": 5, "buttons": ["both"]}]})",
         "x.json: mouseStates[0].buttons: expected a list of \"left\", \"right\", \"middle\""},
        {R"({"start": "1994-02-30 10:00:00"})",
         "x.json: start: no such date and time (from 1980 on)"},
        {R"({"adapter": "CGA"})", "x.json: adapter: expected \"VGA\", \"EGA\" or \"none\""},
        {R"([1, 2])", "x.json: expected an object"},
        {"{\n  \"name\": \"x\",\n}", "x.json: parse error at line 3, column 1: "},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(parseMachineDescription(c.json, "x.json", error)) << c.json;
        EXPECT_EQ(error.substr(0, std::string(c.message).size()), c.message) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

// A message is one line that cannot steer a terminal: no control byte reaches it.
bool printableLine(const std::string& text) {
    // The cast matters where char is signed: a byte of a UTF-8 letter, such as the "é" in one of
    // the messages, would be negative and count as a control byte.
    return std::none_of(text.begin(), text.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) == 0x7F;
    });
}

TEST(SimMachineJson, BrokenTextIsOneCleanLine) {
    // 100 lists inside one another. The seventeenth is refused, so the path in the message has 16
    // steps. In the text below, the outer object, the drive list and the drive use up three
    // levels, which leaves 13 steps after "comment".
    const std::string deep = std::string(100, '[') + std::string(100, ']');
    const std::string deepInside = R"({"drives": [{"letter": "C", "comment": )" +
                                   std::string(40, '[') + std::string(40, ']') + "}]}";
    // Holds std::string rather than pointers because many of these texts are put together at run
    // time, some of them millions of characters long.
    struct Case {
        std::string json;
        std::string message;
    } cases[] = {
        {R"({"drives": [{"letter": "C", "availableClusters": 1e400}]})",
         "x.json: drives[0].availableClusters: number overflow parsing '1e400'"},
        {R"({"keys": [{"at": 5, "key": 27}, -1e400]})", "x.json: keys[1]: number overflow"},
        {R"({"drives": [{"letter": "C", "availableClusters": -1}]})",
         "x.json: drives[0].availableClusters: expected a number from 0 to 65535"},
        {R"({"drives": [{"letter": "C", "totalClusters": 1.5}]})",
         "x.json: drives[0].totalClusters: expected a number"},
        {R"({"drives": [{"letter": "C", "totalClusters": 18446744073709551616}]})",
         "x.json: drives[0].totalClusters: expected a number"},
        {deep,
         "x.json: [0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0]: nested more than 16 deep"},
        {deepInside, "x.json: drives[0].comment[0][0][0][0][0][0][0][0][0][0][0][0][0]: nested"},
        {"{\"name\": \"a\xff\"}", "x.json: parse error at line 1, column 12: syntax error while "
                                  "parsing value - invalid string: ill-formed UTF-8 byte; last "
                                  "read: '\"a\\xff'"},
        {"", "x.json: parse error at line 1, column 1: syntax error while parsing value - "
             "unexpected end of input"},
        {R"({"mouse": true, "mouse": false})", "x.json: mouse: given twice"},
        {R"({"drives": [{"letter": "C"}, {"letter": "D", "letter": "E"}]})",
         "x.json: drives[1].letter: given twice"},
        // Input quoted in a message is escaped: it can neither break the line nor colour it.
        {"{\"keys\": [{\"at\": 5, \"key\": \"ab\\ncd\\u001b[31mRED\"}]}",
         "x.json: keys[0].key: unknown key name \"ab\\ncd\\x1b[31mRED\""},
        {"{\"na\\u009bme\\r\": 1}", "x.json: na\\xc2\\x9bme\\r: unknown key"},
        {R"({"équipement": 1})", "x.json: équipement: unknown key"},
        // A message quotes at most 80 characters of a number, a key or a text.
        {R"({"drives": [{"letter": "C", "availableClusters": )" + std::string(3000000, '1') + "}]}",
         "x.json: drives[0].availableClusters: number overflow parsing '" + std::string(80, '1') +
             "...'"},
        {"{\"" + std::string(3900000, 'k') + "\": 1}",
         "x.json: " + std::string(80, 'k') + "...: unknown key"},
        {R"({"keys": [{"at": 5, "key": ")" + std::string(1000, 'F') + "\"}]}",
         "x.json: keys[0].key: unknown key name \"" + std::string(80, 'F') + "...\""},
        {R"({"memory": {"baseMemoryK": "0x)" + std::string(1000, 'f') + "\"}}",
         "x.json: memory.baseMemoryK: expected a number, got \"0x" + std::string(78, 'f') +
             "...\""},
        {R"({"name": ")" + std::string(100000, 'a'),
         "x.json: parse error at line 1, column 100011: syntax error while parsing value - "
         "invalid string: missing closing quote; last read: '\"" +
             std::string(79, 'a') + "...'"},
        // Register ranges: the DOS answers are 16 bits wide.
        {R"({"drives": [{"letter": "C", "bytesPerSector": 65536}]})",
         "x.json: drives[0].bytesPerSector: expected a number from 0 to 65535"},
        {R"({"drives": [{"letter": "C", "sectorsPerCluster": "0x10000"}]})",
         "x.json: drives[0].sectorsPerCluster: expected a number from 0 to 65535"},
        {R"({"memory": {"largestBlockParagraphs": 65536}})",
         "x.json: memory.largestBlockParagraphs: expected a number from 0 to 65535"},
        {R"({"memory": {"baseMemoryK": 4294967296}})",
         "x.json: memory.baseMemoryK: expected a number from 0 to 65535"},
        // Scripted times end within the hour, so a run its file alone ends stays short.
        {R"({"keys": [{"at": 18446744073709521616, "key": 27}]})",
         "x.json: keys[0].at: expected a number from 0 to 3600000"},
        {R"({"keys": [{"at": 1000000000000, "key": 27}]})",
         "x.json: keys[0].at: expected a number from 0 to 3600000"},
        {R"({"mouseStates": [{"at": 3600001}]})",
         "x.json: mouseStates[0].at: expected a number from 0 to 3600000"},
        {R"({"drives": [{"letter": "A", "states": [{"from": 0}, {"from": "0x36EE81"}]}]})",
         "x.json: drives[0].states[1].from: expected a number from 0 to 3600000"},
    };
    for (const Case& c : cases) {
        std::string error;
        // Only the start of the text is printed when a case fails, as the longest inputs would
        // flood the output.
        EXPECT_FALSE(parseMachineDescription(c.json, "x.json", error)) << c.json.substr(0, 100);
        EXPECT_EQ(error.substr(0, c.message.size()), c.message) << error.substr(0, 300);
        EXPECT_TRUE(printableLine(error)) << error.substr(0, 300);
        // The bound holds for inputs of several million characters too, since whatever a message
        // quotes is cut to 80 characters.
        EXPECT_LE(error.size(), 300u) << error.substr(0, 300);
    }
}

// A list, or an object, longer than any machine file needs is refused as soon as the parse
// reaches its first entry too many; one of the largest length is read whole.
TEST(SimMachineJson, ListsAndObjectsHoldAtMostTheirCap) {
    auto list = [](const std::string& entry, size_t count) {
        std::string text = "[";
        for (size_t i = 0; i < count; ++i)
            text += (i ? "," : "") + entry;
        return text + "]";
    };
    // Every member gets a name of its own, k0, k1 and so on. A repeated name is refused as given
    // twice, and that message would come before the cap is reached.
    auto members = [](size_t count) {
        std::string text = "{";
        for (size_t i = 0; i < count; ++i)
            text += (i ? ",\"k" : "\"k") + std::to_string(i) + "\": 0";
        return text + "}";
    };
    const std::string tooMany = "more than " + std::to_string(kMaxListEntries) + " entries";
    // Many of the entries would be refused for themselves, such as a key without a time. The
    // expected message is still the one about the count, because the list is cut off while it is
    // parsed, before its entries are interpreted.
    struct Case {
        std::string json, message;
    } cases[] = {
        {"{\"keys\": " + list("{}", kMaxListEntries + 1) + "}", "x.json: keys: " + tooMany},
        {"{\"mouseStates\": " + list("{\"at\": 1}", kMaxListEntries + 1) + "}",
         "x.json: mouseStates: " + tooMany},
        {"{\"drives\": [{\"letter\": \"C\", \"states\": " + list("{}", kMaxListEntries + 1) + "}]}",
         "x.json: drives[0].states: " + tooMany},
        {"{\"name\": [" + list("0", kMaxListEntries + 1) + "]}", "x.json: name[0]: " + tooMany},
        {"{\"processor\": " + members(kMaxListEntries + 1) + "}", "x.json: processor: " + tooMany},
        {list("{}", kMaxListEntries + 1), "x.json: " + tooMany},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(parseMachineDescription(c.json, "x.json", error)) << c.message;
        // Compared whole: the message ends with the count and has no parser wording after it.
        EXPECT_EQ(error, c.message);
    }
    std::string keys = "{\"keys\": [";
    // Builds exactly as many keys as are allowed, at 0, 1, 2 ms and so on, so the time of the last
    // one shows that the list was read to its end.
    for (size_t i = 0; i < kMaxListEntries; ++i)
        keys += (i ? ",{\"at\": " : "{\"at\": ") + std::to_string(i) + ", \"key\": \"x\"}";
    std::string error;
    std::optional<MachineDescription> d = parseMachineDescription(keys + "]}", "x.json", error);
    ASSERT_TRUE(d) << error;
    ASSERT_EQ(d->keys.size(), kMaxListEntries);
    EXPECT_EQ(d->keys.back().atMs, kMaxListEntries - 1);
}

TEST(SimMachineJson, LargestValuesAreTaken) {
    // The counterpart to the range errors above: 65535 and 3600000 are themselves accepted, where
    // 65536 and 3600001 are refused. The hexadecimal form has the same limit, and a mouse state
    // may give nothing but its time.
    const char* text = R"({
      "memory": {"largestBlockParagraphs": 65535, "baseMemoryK": "0xFFFF"},
      "drives": [{"letter": "C", "availableClusters": 65535, "totalClusters": 65535,
                  "bytesPerSector": 65535, "sectorsPerCluster": 65535}],
      "keys": [{"at": 3600000, "key": 27}],
      "mouseStates": [{"at": 3600000}]
    })";
    std::string error;
    auto d = parseMachineDescription(text, "t.json", error);
    ASSERT_TRUE(d) << error;
    EXPECT_EQ(d->memory.largestBlockParagraphs, 65535u);
    EXPECT_EQ(d->drives[0].states[0].bytesPerSector, 65535u);
    EXPECT_EQ(d->keys[0].atMs, kMaxScriptMs);
}

TEST(SimMachineJson, MissingFileIsNamed) {
    std::string error;
    EXPECT_FALSE(loadMachineDescription("/nonexistent/machine.json", error));
    // The message starts with the path as it was passed in and ends with the system's own text for
    // the error.
    EXPECT_EQ(error, "/nonexistent/machine.json: cannot open the file (No such file or directory)");
}

} // namespace
} // namespace orb
