// The classic command line: the argument vector, the drive letter and the two options.
#include <gtest/gtest.h>

#include "core/helpers.h"
#include "machine/runtime.h"
#include "tests/app_fixture.h"
#include "tests/memory_recorder.h"

namespace orb {
namespace {

using namespace apptest;

// An argument vector and the three values expected after readCommandLine: the letter, the scan
// counter and the console switch.
struct ArgumentCase {
    const char* name;
    std::vector<std::string> args; // argument 0 first
    char driveLetter;
    int16_t scanCounter;
    int directVideo;
};

TEST(CommandLine, ReadsLetterAndOptionsFromTheirPositions) {
    // The letter is the first character of argument 1, or of argument 0 when there is no argument
    // 1; an empty argument 1 gives '\0' and does not fall back. Arguments 2 and 3 are options
    // judged by their first character: S in either case sets the counter to 99, and B sets the
    // switch to 0.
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
        // No case expects '#', so the letter must be written even when the vector is empty.
        view.driveLetter = '#';
        readCommandLine(c.args, view, machine);
        EXPECT_EQ(view.driveLetter, c.driveLetter) << c.name;
        EXPECT_EQ(view.scanCounter, c.scanCounter) << c.name;
        EXPECT_EQ(machine.directVideo, c.directVideo) << c.name;
    }
}

// Here args begins with argument 1, unlike in ArgumentCase; argument 0 comes from programPath.
struct ShownCase {
    const char* name;
    std::string programPath;
    std::vector<std::string> args;
    std::string drives;
    char shown;
};

TEST(CommandLine, TheLetterChoosesTheFirstDriveShown) {
    // The letter is upper-cased before use, and anything that is not a letter leads to C. A letter
    // without a drive moves on to the next that answers: S on a machine with C, D and T shows T.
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
    // Covers both ends of a to z and their neighbours, '`' and '{'. Bytes from 0x80 up must come
    // back unchanged.
    const std::pair<char, char> upper[] = {
        {'a', 'A'}, {'z', 'Z'},       {'A', 'A'},       {'1', '1'},       {'[', '['},  {'`', '`'},
        {'{', '{'}, {'\x80', '\x80'}, {'\xE1', '\xE1'}, {'\xFF', '\xFF'}, {'\0', '\0'}};
    for (auto [in, out] : upper)
        EXPECT_EQ(uppercase(in), out) << int(static_cast<uint8_t>(in));

    SimMachine machine(MachineDescription{}, {});
    // This has to come before srand, which replaces the starting state that the expected 345
    // depends on.
    EXPECT_EQ(random(machine, 32767), 345); // on the fresh generator
    srand(machine, 345);
    EXPECT_EQ(rand(machine), 21171);
    // Results stay below the bound, so a bound of 1 leaves only 0.
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(random(machine, 1), 0);
}

} // namespace
} // namespace orb
