// Start-up: the records it fills, the seeded generator, the order of its measurements and the
// registration failure.
#include <gtest/gtest.h>

#include "core/helpers.h"
#include "machine/runtime.h"
#include "tests/app_fixture.h"
#include "tests/memory_recorder.h"

namespace orb {
namespace {

using namespace apptest;

// The machine is set up with values that differ from one another, so a field filled from the wrong
// source shows up as a wrong number. Start-up runs once, and the view, the profile and the report
// labels are then read from the same session.
TEST(StartUp, FillsTheRecordsAndSeedsTheGenerator) {
    MachineDescription d = machineWith("CD");
    d.currentDrive = 3;
    d.memory.largestBlockParagraphs = 38000;
    d.environment.dosMajor = 5;
    d.environment.dosMinor = 0;
    // The two CMOS bytes are the low and high half of one count of kilobytes: 0x3C from register
    // 18h and 0x00 from 17h give 0x3C00, which is the 15360 expected below. Swapped halves would
    // read as 60.
    d.memory.cmos17 = 0x00;
    d.memory.cmos18 = 0x3C;
    withCdrom(d, 'E');
    Session s(d, {"D", "S", "B"});
    // A failed start-up stops the test here, since the records below would then say nothing.
    ASSERT_EQ(startUp(s.program), 0);

    const ViewState& v = s.program.view;
    EXPECT_EQ(v.randomSeed, 345);
    EXPECT_EQ(v.randomValue, 21171);
    // A whole-number division of the value above: 21171 / 15 is 1411, the remainder 6 dropped.
    EXPECT_EQ(v.randomFifteenth, 1411);
    EXPECT_EQ(v.saverIndex, 0);
    EXPECT_EQ(v.counterScreenValue, 0);
    EXPECT_EQ(v.graphDriver, 0);
    EXPECT_FALSE(v.helpRequested);
    EXPECT_EQ(v.mousePresent, 1);
    // This drive number counts from 0 = A, so 3 is D. The CD-ROM drive in the profile counts from
    // 1, so the two must not be compared directly.
    EXPECT_EQ(v.startDrive, 3);
    EXPECT_EQ(v.driveLetter, 'D');
    EXPECT_EQ(v.scanCounter, 99);
    EXPECT_EQ(s.machine.directVideo, 0);

    const SystemProfile& p = s.program.profile;
    // The block of 38000 paragraphs of 16 bytes makes 608000 bytes; the record holds 112656 more
    // than that. The K figure below is rounded down: 720656 / 1024 is a little over 703.
    EXPECT_EQ(p.freeMemoryBytes, 720656);
    EXPECT_EQ(p.freeMemoryK, 703);
    EXPECT_EQ(p.extendedMemoryText, "15360");
    EXPECT_EQ(p.dosMajorText, "5");
    EXPECT_EQ(p.dosMinorText, "0");
    EXPECT_EQ(p.CDRomLoaded, 1);
    EXPECT_EQ(p.CDRomDrive, 5); // counted from 1 = A
    EXPECT_EQ(s.program.report.freeLabel, "K FREE");
    EXPECT_EQ(s.program.report.usedLabel, "K USED");
    EXPECT_EQ(s.program.report.totalLabel, "K TOTAL");
}

TEST(StartUp, WithoutMouseDriverTheResetReadsZero) {
    Session s(machineWith("C", false), {});
    ASSERT_EQ(startUp(s.program), 0);
    EXPECT_EQ(s.program.view.mousePresent, 0);
    EXPECT_EQ(s.machine.directVideo, 1);
}

// Logs, into the trace, the services start-up asks of the machine, so their order can be read.
class LoggingMachine : public SimMachine {
  public:
    using SimMachine::SimMachine;
    // The line is traced before the call goes on to the simulated machine, so it shows AX as the
    // caller set it, not the answer. With AX = 4800h, interrupt 21h gives "int 21 4800".
    void interrupt(int number, Registers& regs) override {
        char line[32];
        std::snprintf(line, sizeof line, "int %02X %04X", number,
                      static_cast<unsigned>(regs.ax & 0xFFFF));
        trace(line);
        SimMachine::interrupt(number, regs);
    }
    uint16_t loadFlags16(uint16_t value) override {
        trace("flags");
        return SimMachine::loadFlags16(value);
    }
    void runTimedBlock(TimedInstruction instruction) override {
        trace("timed");
        SimMachine::runTimedBlock(instruction);
    }
    void outport(uint16_t port, uint8_t value) override {
        // Port 70h selects the CMOS register, so the value written there tells which one is read
        // next. It is logged in decimal: register 18h appears as "cmos 24".
        if (port == 0x70) trace("cmos " + std::to_string(value));
        SimMachine::outport(port, value);
    }
    std::vector<std::string> commandLine() override {
        trace("commandLine");
        return SimMachine::commandLine();
    }
    int getdisk() override {
        trace("getdisk");
        return SimMachine::getdisk();
    }
};

TEST(StartUp, TakesItsMeasurementsInTheFixedOrder) {
    // The program is put together by hand so that start-up talks to the logging machine. The
    // surface gets the machine's own tracer, which puts font registrations and machine services
    // into one trace, where their positions can be compared.
    LoggingMachine machine(machineWith("C"), {"C"});
    MemoryRecorder rec;
    machine.setRecorder(&rec);
    Graphics gfx(machine.screen(), machine.tracer());
    Program program{machine, gfx, {}, {}, {}};
    ASSERT_EQ(startUp(program), 0);

    // The first appearance of each, in the order start-up must make them.
    const char* order[] = {
        "int 21 4800", // free conventional memory
        "flags",       // processor identification
        "ResetMouse",  // mouse driver, still in text mode
        "cmos 2",      // extended memory (register 18h)
        "int 21 3000", // DOS version
        "timed",       // the clock
        "int 2F 4680", // Windows
        "int 2F 1500", // CD-ROM extensions
        "commandLine",
        "registerbgidriver EGAVGA_driver",
        "registerbgifont triplex_font",
        "registerbgifont small_font",
        "getdisk", // the start drive, last
    };
    // Starts below the first index, so that a match at entry 0 still counts as later.
    long previous = -1;
    for (const char* line : order) {
        long at = -1;
        // Each search begins at the top of the trace and stops at the first entry that starts with
        // the text. A call made too early is therefore found even if it is repeated in the right
        // place. Matching only the start lets "cmos 2" find "cmos 24" and lets entries carry
        // further arguments.
        for (size_t i = 0; i < rec.entries.size(); ++i)
            if (rec.entries[i].line.rfind(line, 0) == 0) {
                at = static_cast<long>(i);
                break;
            }
        ASSERT_GE(at, 0) << line << " never happened";
        // Strictly greater, so one entry cannot serve two steps. A wrong order is reported and the
        // loop goes on, while a missing step ends the test.
        EXPECT_GT(at, previous) << line << " out of order";
        previous = at;
    }
    EXPECT_EQ(rec.count("initgraph"), 0u); // nothing drawn by start-up
}

TEST(StartUp, ARefusedDriverOrFontEndsWithStatusOne) {
    // These keep the names of the real objects and change only the flag, so the refusal cannot
    // come from an unknown name.
    const LinkedObject badDriver{EGAVGA_driver.name, false};
    const LinkedObject badTriplex{triplex_font.name, false};
    struct Case {
        const char* name;
        LinkedGraphics linked;
        // The count of attempts shows that start-up stops at the first refusal: a bad driver means
        // one call and no font, a bad triplex font means two calls and no small font.
        size_t registrations;
        const char* message;
    } cases[] = {
        {"driver",
         {&badDriver, &triplex_font, &small_font},
         1,
         "Graphics error: Invalid device driver\n"},
        {"triplex",
         {&EGAVGA_driver, &badTriplex, &small_font},
         2,
         "Graphics error: Invalid font\n"},
    };
    for (const Case& c : cases) {
        // Both ways of ending are tried: with Enter already waiting (scan code 1Ch, character 0Dh)
        // and with no key at all. The status, the message and the registrations must be the same
        // in both.
        for (bool keyWaiting : {true, false}) {
            MachineDescription d = machineWith("C");
            if (keyWaiting) pressAt(d, 0, 0x1C0D);
            Session s(d, {"C"});
            EXPECT_EQ(s.run(c.linked), 1) << c.name;
            EXPECT_EQ(s.machine.output(), c.message) << c.name;
            EXPECT_EQ(s.rec.count("registerbgidriver") + s.rec.count("registerbgifont"),
                      c.registrations)
                << c.name;
            // The trace shows just the character of the key, so 0x1C0D is read as 000D.
            EXPECT_EQ(s.rec.count("getch 000D"), keyWaiting ? 1u : 0u) << c.name;
            EXPECT_EQ(s.rec.count("initgraph"), 0u) << c.name;
            EXPECT_EQ(s.rec.count("setdisk"), 0u) << c.name;
            // The exit has to be the last entry, so nothing may be traced after it.
            EXPECT_EQ(s.rec.entries.back().line, "exit 1") << c.name;
        }
    }
}

} // namespace
} // namespace orb
