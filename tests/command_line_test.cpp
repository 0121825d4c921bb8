// Start-up and the classic command line: the argument vector, the seeded generator, the order of
// the start-up measurements and the registration failure.
#include <gtest/gtest.h>

#include "core/helpers.h"
#include "machine/runtime.h"
#include "tests/app_fixture.h"
#include "tests/memory_recorder.h"

namespace orb {
namespace {

using namespace apptest;

struct ArgumentCase {
    const char* name;
    std::vector<std::string> args; // argument 0 first
    char driveLetter;
    int16_t scanCounter;
    int directVideo;
};

TEST(CommandLine, ReadsLetterAndOptionsFromTheirPositions) {
    const ArgumentCase cases[] = {
        {"path on C", {"C:\\TOOLS\\ORB.EXE"}, 'C', 0, 1},
        {"path on D", {"D:\\ORB.EXE"}, 'D', 0, 1},
        {"empty argument 0", {""}, '\0', 0, 1},
        {"no vector at all", {}, '\0', 0, 1},
        {"lower-case letter kept", {"C:\\ORB.EXE", "a"}, 'a', 0, 1},
        {"digit", {"C:\\ORB.EXE", "1"}, '1', 0, 1},
        {"empty letter", {"C:\\ORB.EXE", ""}, '\0', 0, 1},
        {"scan", {"C:\\ORB.EXE", "C", "S"}, 'C', 99, 1},
        {"scan lower case", {"C:\\ORB.EXE", "C", "s"}, 'C', 99, 1},
        {"first character only", {"C:\\ORB.EXE", "C", "scan"}, 'C', 99, 1},
        {"argument 3 read", {"C:\\ORB.EXE", "C", "X", "S"}, 'C', 99, 1},
        {"argument 4 ignored", {"C:\\ORB.EXE", "C", "X", "Y", "S"}, 'C', 0, 1},
        {"S as the letter is no option", {"C:\\ORB.EXE", "S"}, 'S', 0, 1},
        {"bios then scan", {"C:\\ORB.EXE", "C", "B", "S"}, 'C', 99, 0},
        {"scan then bios", {"C:\\ORB.EXE", "C", "S", "B"}, 'C', 99, 0},
        {"bios alone", {"C:\\ORB.EXE", "C", "bios"}, 'C', 0, 0},
        {"empty options", {"C:\\ORB.EXE", "C", "", ""}, 'C', 0, 1},
    };
    for (const ArgumentCase& c : cases) {
        CountingMachine machine(MachineDescription{});
        machine.setDirectVideo(1); // as start-up sets it first
        ViewState view;
        view.driveLetter = '#';
        readCommandLine(c.args, view, machine);
        EXPECT_EQ(view.driveLetter, c.driveLetter) << c.name;
        EXPECT_EQ(view.scanCounter, c.scanCounter) << c.name;
        EXPECT_EQ(machine.directVideo, c.directVideo) << c.name;
    }
}

struct ShownCase {
    const char* name;
    std::string programPath;
    std::vector<std::string> args;
    std::string drives;
    char shown;
};

TEST(CommandLine, TheLetterChoosesTheFirstDriveShown) {
    const ShownCase cases[] = {
        {"no argument, started from C", "C:\\TOOLS\\ORB.EXE", {}, "ACD", 'C'},
        {"no argument, started from D", "D:\\ORB.EXE", {}, "ACD", 'D'},
        {"argument 0 empty", "", {}, "ACD", 'C'},
        {"argument 0 not a letter", "\\\\SERVER\\ORB.EXE", {}, "ACD", 'C'},
        {"lower-case a", "C:\\ORB.EXE", {"a"}, "ACD", 'A'},
        {"digit", "C:\\ORB.EXE", {"1"}, "ACD", 'C'},
        {"bracket", "C:\\ORB.EXE", {"["}, "ACD", 'C'},
        {"S: absent, the next that answers", "C:\\ORB.EXE", {"S"}, "CDT", 'T'},
    };
    for (const ShownCase& c : cases) {
        MachineDescription d = machineWith(c.drives);
        d.programPath = c.programPath;
        Session s(d, c.args, 1000);
        s.run();
        EXPECT_EQ(s.shownDrives(), std::string(1, c.shown)) << c.name;
        EXPECT_EQ(s.program.view.scanCounter, 0) << c.name;
    }
}

TEST(CommandLine, HelpersBehaveAsTheRunTimeDoes) {
    const std::pair<char, char> upper[] = {
        {'a', 'A'}, {'z', 'Z'},       {'A', 'A'},       {'1', '1'},       {'[', '['},  {'`', '`'},
        {'{', '{'}, {'\x80', '\x80'}, {'\xE1', '\xE1'}, {'\xFF', '\xFF'}, {'\0', '\0'}};
    for (auto [in, out] : upper)
        EXPECT_EQ(uppercase(in), out) << int(static_cast<uint8_t>(in));

    SimMachine machine(MachineDescription{}, {});
    EXPECT_EQ(random(machine, 32767), 345); // on the fresh generator
    srand(machine, 345);
    EXPECT_EQ(rand(machine), 21171);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(random(machine, 1), 0);
}

TEST(StartUp, FillsTheRecordsAndSeedsTheGenerator) {
    MachineDescription d = machineWith("CD");
    d.currentDrive = 3;
    d.memory.largestBlockParagraphs = 38000;
    d.environment.dosMajor = 5;
    d.environment.dosMinor = 0;
    d.memory.cmos17 = 0x00;
    d.memory.cmos18 = 0x3C;
    withCdrom(d, 'E');
    Session s(d, {"D", "S", "B"});
    ASSERT_EQ(startUp(s.program), 0);

    const ViewState& v = s.program.view;
    EXPECT_EQ(v.randomSeed, 345);
    EXPECT_EQ(v.randomValue, 21171);
    EXPECT_EQ(v.randomFifteenth, 1411);
    EXPECT_EQ(v.saverIndex, 0);
    EXPECT_EQ(v.counterScreenValue, 0);
    EXPECT_EQ(v.graphDriver, 0);
    EXPECT_FALSE(v.helpRequested);
    EXPECT_EQ(v.mousePresent, 1);
    EXPECT_EQ(v.startDrive, 3);
    EXPECT_EQ(v.driveLetter, 'D');
    EXPECT_EQ(v.scanCounter, 99);
    EXPECT_EQ(s.machine.directVideo, 0);

    const SystemProfile& p = s.program.profile;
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
    long previous = -1;
    for (const char* line : order) {
        long at = -1;
        for (size_t i = 0; i < rec.entries.size(); ++i)
            if (rec.entries[i].line.rfind(line, 0) == 0) {
                at = static_cast<long>(i);
                break;
            }
        ASSERT_GE(at, 0) << line << " never happened";
        EXPECT_GT(at, previous) << line << " out of order";
        previous = at;
    }
    EXPECT_EQ(rec.count("initgraph"), 0u); // nothing drawn by start-up
}

TEST(StartUp, ARefusedDriverOrFontEndsWithStatusOne) {
    const LinkedObject badDriver{EGAVGA_driver.name, false};
    const LinkedObject badTriplex{triplex_font.name, false};
    struct Case {
        const char* name;
        LinkedGraphics linked;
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
        for (bool keyWaiting : {true, false}) {
            MachineDescription d = machineWith("C");
            if (keyWaiting) pressAt(d, 0, 0x1C0D);
            Session s(d, {"C"});
            EXPECT_EQ(s.run(c.linked), 1) << c.name;
            EXPECT_EQ(s.machine.output(), c.message) << c.name;
            EXPECT_EQ(s.rec.count("registerbgidriver") + s.rec.count("registerbgifont"),
                      c.registrations)
                << c.name;
            EXPECT_EQ(s.rec.count("getch 000D"), keyWaiting ? 1u : 0u) << c.name;
            EXPECT_EQ(s.rec.count("initgraph"), 0u) << c.name;
            EXPECT_EQ(s.rec.count("setdisk"), 0u) << c.name;
            EXPECT_EQ(s.rec.entries.back().line, "exit 1") << c.name;
        }
    }
}

} // namespace
} // namespace orb
