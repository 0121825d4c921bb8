// The main loop on described machines: which drive is shown, the keys and buttons, the scan, the
// idle timeouts and waits, and the ends of the program.
#include <gtest/gtest.h>

#include "tests/app_fixture.h"
#include "tests/memory_recorder.h"

namespace orb {
namespace {

using namespace apptest;

// The drives expected at the start of the run are given in `shownPrefix`. Only the beginning is
// compared, because the run is cut off by time and may show more drives than the row lists.
struct ScanCase {
    const char* name;
    MachineDescription machine;
    std::vector<std::string> args;
    std::string shownPrefix;
};

// Replaces A's whole list of states, so A is without a diskette from the first probe to the end of
// the run.
MachineDescription withEmptyA() {
    MachineDescription d = machineWith("ABCDE");
    driveOf(d, 'A')->states = {emptyDiskette()};
    return d;
}

// F is present but is a CD-ROM drive, with an ordinary drive on either side, so a step over it
// shows as E followed by G.
MachineDescription withCdromAtF() {
    MachineDescription d = machineWith("CDEFG");
    withCdrom(d, 'F');
    return d;
}

// After the last drive the scan wraps to C, not to A. Started at A with a disk it shows A and B
// once, then C, D, E and again C, D; with A empty the first dashboard is B's.
TEST(MainLoop, ScanStepsThroughTheDrivesThatAnswer) {
    const ScanCase cases[] = {
        {"C S", machineWith("CDE"), {"C", "S"}, "CDECDE"},
        {"A S with a disk", machineWith("ABCDE"), {"A", "S"}, "ABCDECD"},
        {"A S, A empty", withEmptyA(), {"A", "S"}, "BCDECD"},
        {"CD-ROM F never shown", withCdromAtF(), {"C", "S"}, "CDEGCDEG"},
        {"absent letters between", machineWith("CM"), {"C", "S"}, "CMCMCM"},
        {"without mouse", machineWith("CDE", false), {"C", "S"}, "CDECDECD"},
    };
    for (const ScanCase& c : cases) {
        // With a mouse each drive takes 5599 + 2 * 2199 = 9997 ms, so the eighth opens near 70 s.
        // 80 s therefore covers the longest prefix, eight letters.
        Session s(c.machine, c.args, 80000);
        EXPECT_EQ(s.run(), 0) << c.name;
        EXPECT_EQ(s.shownDrives().substr(0, c.shownPrefix.size()), c.shownPrefix) << c.name;
        // Discs are the mark of the interlude. A single dashboard would reach it after about 62 s
        // with a mouse, so an 80 s scan would show them if its steps did not start the idle count
        // afresh.
        EXPECT_EQ(s.rec.count("fillellipse"), 0u) << c.name << ": no interlude during a scan";
    }
}

TEST(MainLoop, AnEmptyFirstDriveOfAScanIsProbedTwice) {
    // The reads are counted by the machine and not taken from the trace, so the probes of the
    // empty A count although no dashboard comes of them.
    Session s(withEmptyA(), {"A", "S"}, 30000);
    s.run();
    // A twice, then B once; the scan never comes back to A or B.
    EXPECT_EQ(s.machine.calls.disketteReads, 3);
}

TEST(MainLoop, ADriveShowsForOneIdleCycleAndTheScanPause) {
    // At 9997 ms a drive, openings fall at 0, 9997 and 19994 ms. 25 s is enough for the three
    // openings that give two intervals, and ends before a fourth.
    Session s(machineWith("CD"), {"C", "S"}, 25000);
    s.run();
    std::vector<uint64_t> openings;
    for (const auto& e : s.rec.entries)
        if (e.line.rfind("initgraph", 0) == 0) openings.push_back(e.ms);
    ASSERT_GE(openings.size(), 3u);
    // The 5599 waits of the idle cycle last 1 ms each, the 2199 of the scan pause 2 ms each, hence
    // the doubling.
    EXPECT_EQ(openings[1] - openings[0], 5599u + 2199u * 2);
    EXPECT_EQ(openings[2] - openings[1], 5599u + 2199u * 2);
}

// `key` holds the scan code in the high byte and the character in the low byte. `shown` is
// compared whole, so a showing too many fails as well as one too few.
struct KeyCase {
    const char* name;
    MachineDescription machine;
    std::vector<std::string> args;
    uint16_t key;
    std::string shown;
};

// D exists but DOS refuses its figures. Its device word is changed from that of a plain refused
// drive, so the probe still finds a kind for D before the refusal moves the selection on to E.
MachineDescription withRefusedRemoteD() {
    MachineDescription d = machineWith("CDE");
    DriveState remoteRefused = refusedDrive();
    remoteRefused.deviceWord = 0x1000;
    driveOf(d, 'D')->states = {remoteRefused};
    return d;
}

MachineDescription withCdromAtA() {
    MachineDescription d = machineWith("ACD");
    withCdrom(d, 'A');
    return d;
}

// The search runs upward from the letter pressed and falls back to C when nothing higher answers:
// X on a machine ending at E gives C. The CD-ROM rows differ by position, since F is passed over
// for G while a CD-ROM at A is shown.
TEST(MainLoop, ALetterKeySelectsTheNextDriveThatAnswers) {
    const KeyCase cases[] = {
        {"plain", machineWith("CDE"), {"C"}, letterKey('E'), "CE"},
        {"lower case", machineWith("CDE"), {"C"}, letterKey('d'), "CD"},
        {"CD-ROM F skipped to G", withCdromAtF(), {"C"}, letterKey('F'), "CG"},
        {"past the last drive wraps to C", machineWith("CDE"), {"D"}, letterKey('X'), "DC"},
        {"Z without Z shows C", machineWith("CDE"), {"D"}, letterKey('Z'), "DC"},
        {"refused by DOS: next number", withRefusedRemoteD(), {"C"}, letterKey('D'), "CE"},
        {"CD-ROM at A skips nothing", withCdromAtA(), {"C"}, letterKey('A'), "CA"},
        {"absent A passes to C", machineWith("CDE"), {"D"}, letterKey('A'), "DC"},
    };
    for (const KeyCase& c : cases) {
        MachineDescription d = c.machine;
        pressAt(d, 100, c.key);
        // With a mouse the keyboard is looked at every millisecond, so the letter has been handled
        // 100 ms before Esc arrives. Esc then ends the run before an idle cycle is over.
        pressAt(d, 200, kEsc);
        Session s(d, c.args, 60000);
        EXPECT_EQ(s.run(), 0) << c.name;
        EXPECT_EQ(s.shownDrives(), c.shown) << c.name;
        // Selecting by letter must not switch the scan on.
        EXPECT_EQ(s.program.view.scanCounter, 0) << c.name;
    }
}

// The probe and the query for figures are separate steps. D is probed and leaves its kind and
// letter behind; the refusal then only moves the number on to 5, which is E counted from A as 1.
// The dashboard shown is therefore E's while the letter in the view is still D.
TEST(MainLoop, ADriveDosRefusesKeepsTheKindOfTheProbedDrive) {
    MachineDescription d = withRefusedRemoteD();
    Session s(d, {"D"}, 1000);
    s.run();
    EXPECT_EQ(s.shownDrives(), "E");
    EXPECT_EQ(s.program.report.driveKind, 2);
    EXPECT_EQ(s.program.view.driveLetter, 'D');
    EXPECT_EQ(s.program.view.driveNumber, 5);
}

TEST(MainLoop, KeysThatEndTheProgramRestoreTheStartDrive) {
    // In each of these the low byte is a plain character. The semicolon matters most: its
    // character 3Bh equals the scan code of F1, and only the scan code 27h beside it keeps it from
    // being taken for the help key.
    const std::pair<const char*, uint16_t> keys[] = {
        {"digit", 0x0231}, {"space", 0x3920},     {"Enter", 0x1C0D},
        {"Esc", 0x011B},   {"semicolon", 0x273B},
    };
    for (bool mouse : {true, false}) {
        for (auto [name, key] : keys) {
            MachineDescription d = machineWith("CD", mouse);
            // Drive 3 differs from the 2 that other tests see restored by default, so a fixed
            // number in the restoring step would be noticed.
            d.currentDrive = 3;
            pressAt(d, 50, key);
            Session s(d, {"C"}, 60000);
            EXPECT_EQ(s.run(), 0) << name;
            // The order is part of the check: the screen is closed first, then the start drive is
            // set back, then the program exits.
            EXPECT_EQ(s.lastLines(3),
                      (std::vector<std::string>{"closegraph", "setdisk 3", "exit 0"}))
                << name;
            EXPECT_EQ(s.rec.count("fillellipse"), 0u) << name;
            EXPECT_EQ(s.shownDrives(), "C") << name;
            // Without a mouse the key waits for the end of the 3.9-second wait.
            EXPECT_EQ(s.rec.entries.back().ms, mouse ? 50u : 3899u) << name;
        }
    }
}

TEST(MainLoop, ExtendedKeysAndHighCodesGoToTheInterludeAndTheSavers) {
    // The low byte is zero or at least 80h in each of these, so none counts as a character. They
    // lead out of the dashboard without ending the program.
    const std::pair<const char*, uint16_t> keys[] = {
        {"up arrow", 0x4800},      {"Home", 0x4700},     {"F2", 0x3C00},
        {"F10", 0x4400},           {"Alt-X", 0x2D00},    {"code 128", 0x0080},
        {"grey arrow E0", 0x48E0}, {"code 255", 0x00FF}, {"zero key", 0x0000},
    };
    for (auto [name, key] : keys) {
        MachineDescription d = machineWith("CD");
        pressAt(d, 50, key);
        pressAt(d, 3000, kEsc); // stops the first saver
        // The limit of 600 s is far beyond the Esc at 3 s, so the run ends through the key and not
        // through the machine's quit.
        Session s(d, {"C"}, 600000);
        EXPECT_EQ(s.run(), 0) << name;
        EXPECT_FALSE(s.program.view.helpRequested) << name;
        // 339 discs, then the rotation hides the pointer and runs the savers.
        long hide = s.rec.find("HideMouse");
        // Checked before the loop: with an index of -1 no entry would be counted, and the disc
        // count would fail with a misleading message.
        ASSERT_GE(hide, 0) << name;
        size_t discs = 0;
        // Counting stops at the hidden pointer, so discs drawn by anything that runs after the
        // interlude do not enter the 339.
        for (long i = 0; i < hide; ++i)
            if (s.rec.entries[static_cast<size_t>(i)].line.rfind("fillellipse", 0) == 0) ++discs;
        EXPECT_EQ(discs, 339u) << name;
        // The key arrives at 50 ms and the first disc follows a wait of 1 ms, so the interlude
        // starts at once and not at the end of the idle cycle.
        EXPECT_EQ(s.firstMs("fillellipse"), 51) << name;
        EXPECT_EQ(s.lastLines(3), (std::vector<std::string>{"closegraph", "setdisk 2", "exit 0"}))
            << name;
    }
}

TEST(MainLoop, F1LeadsThroughTheInterludeToTheHelpScreen) {
    // F1 has character 0 and scan code 3Bh; the second key has the two bytes the other way round.
    // Both ask for help, unlike 0x273B, the semicolon with its scan code, which ends the program.
    const std::pair<const char*, uint16_t> keys[] = {{"F1", 0x3B00},
                                                     {"3Bh without scan code", 0x003B}};
    for (auto [name, key] : keys) {
        MachineDescription d = machineWith("CD");
        pressAt(d, 50, key);
        // By 10 s the interlude is over and the help screen is up, so this Esc has to leave the
        // help.
        pressAt(d, 10000, kEsc);
        Session s(d, {"C"}, 600000);
        EXPECT_EQ(s.run(), 0) << name;
        EXPECT_TRUE(s.program.view.helpRequested) << name;
        // Counted over the whole run: the interlude plays in full once, and the help screen adds
        // no disc.
        EXPECT_EQ(s.rec.count("fillellipse"), 339u) << name;
        EXPECT_EQ(s.rec.count("HideMouse"), 0u) << name << ": no saver";
        EXPECT_EQ(s.rec.entries.back().line, "exit 0") << name;
    }
}

// `buttons` is a bit mask: 1 left, 2 right, 4 middle, so 3 is left and right together. `scanAfter`
// is the scan counter expected at the end, 0 when no scan is running.
struct MouseCase {
    const char* name;
    std::string drives;
    std::vector<std::string> args;
    int x, y, buttons;
    std::string shown;
    int16_t scanAfter;
};

TEST(MainLoop, MouseButtonsOnTheDashboard) {
    const MouseCase cases[] = {
        {"left outside the corner: next drive", "CDE", {"C"}, 300, 200, 1, "CD", 0},
        {"left from Z: C", "CDZ", {"Z"}, 300, 200, 1, "ZC", 0},
        {"left from E to CD-ROM F: G", "CDEFG", {"E"}, 300, 200, 1, "EG", 0},
        {"left and right: nothing", "CDE", {"C"}, 300, 200, 3, "C", 0},
        {"middle: nothing", "CDE", {"C"}, 300, 200, 4, "C", 0},
        {"corner edge x 40 is outside", "CDE", {"C"}, 40, 5, 1, "CD", 0},
        {"left during a scan: same drive again", "CDE", {"D", "S"}, 300, 200, 1, "DD", 4},
    };
    for (const MouseCase& c : cases) {
        MachineDescription d = machineWith(c.drives);
        if (c.drives.find('F') != std::string::npos) withCdrom(d, 'F');
        mouseAt(d, 100, c.x, c.y, c.buttons);
        // The button is down for one millisecond, which is one poll. Held longer, it could be read
        // again by the dashboard that the first click brought up.
        mouseAt(d, 101, c.x, c.y, 0);
        // 3 s is less than one idle cycle of 5599 ms, so a second letter in `shown` can only come
        // from the click, even in the row where a scan is running.
        Session s(d, c.args, 3000);
        EXPECT_EQ(s.run(), 0) << c.name;
        EXPECT_EQ(s.shownDrives(), c.shown) << c.name;
        // In the scan row the counter stays at 4, which is also D's number counted from A as 1:
        // the click shows D again and leaves the scan on.
        EXPECT_EQ(s.program.view.scanCounter, c.scanAfter) << c.name;
    }
}

TEST(MainLoop, RightButtonEndsAtTheNextPoll) {
    MachineDescription d = machineWith("CD");
    d.currentDrive = 3;
    mouseAt(d, 100, 300, 20, 2);
    Session s(d, {"C"}, 60000);
    EXPECT_EQ(s.run(), 0);
    // The trace gives the row before the column. The poll that reads the button at 100 ms is still
    // followed by its 1 ms wait, so the end comes at 101 ms.
    EXPECT_EQ(s.lastLines(5), (std::vector<std::string>{"ReadMouse 20 300 2", "delay 1",
                                                        "closegraph", "setdisk 3", "exit 0"}));
    EXPECT_EQ(s.rec.entries.back().ms, 101u);
}

TEST(MainLoop, CornerClickTogglesTheScan) {
    // Off: " SCAN ON " in green and the scan starts at the drive on display.
    MachineDescription on = machineWith("CDE");
    mouseAt(on, 100, 5, 5, 1);
    mouseAt(on, 101, 5, 5, 0);
    // The click comes at 100 ms and each scan step takes 9997 ms, so 25 s has room for the second
    // D, then E, then the wrap to C.
    Session s(on, {"D"}, 25000);
    s.run();
    long text = s.rec.find("outtext \" SCAN ON \"");
    // Four entries before the text are looked at below, so an index under 4 would reach in front
    // of the trace.
    ASSERT_GE(text, 4);
    EXPECT_EQ(s.rec.entries[static_cast<size_t>(text) - 4].line, "moveto 10 10");
    EXPECT_EQ(s.rec.entries[static_cast<size_t>(text) - 3].line, "settextstyle 2 0 0");
    EXPECT_EQ(s.rec.entries[static_cast<size_t>(text) - 2].line, "setusercharsize 4 2 3 2");
    EXPECT_EQ(s.rec.entries[static_cast<size_t>(text) - 1].line, "setcolor 2");
    EXPECT_EQ(s.rec.entries[static_cast<size_t>(text) + 1].line, "ResetMouse");
    EXPECT_EQ(s.shownDrives().substr(0, 4), "DDEC");

    // On: "SCAN OFF" in yellow and the same drive again, without scan.
    MachineDescription off = machineWith("CDE");
    // Column 39 still belongs to the corner; the button test has column 40 as the first one
    // outside.
    mouseAt(off, 100, 39, 39, 1);
    mouseAt(off, 101, 39, 39, 0);
    Session t(off, {"D", "S"}, 25000);
    t.run();
    long offText = t.rec.find("outtext \"SCAN OFF\"");
    ASSERT_GE(offText, 1);
    EXPECT_EQ(t.rec.entries[static_cast<size_t>(offText) - 1].line, "setcolor 14");
    // A scan still running would have moved on to E about 10 s after the click. No third letter
    // within 25 s shows that it stopped.
    EXPECT_EQ(t.shownDrives(), "DD");
    EXPECT_EQ(t.program.view.scanCounter, 0);
}

TEST(MainLoop, IdleTimeoutHandsOverToTheInterlude) {
    // With a mouse idleCount rises by two a cycle: after the polls of the 11th cycle. Without one:
    // in the 21st cycle, after 20 waits of 3.9 seconds.
    for (bool mouse : {true, false}) {
        Session s(machineWith("C", mouse), {"C"}, 120000);
        s.run();
        int64_t shown = s.firstMs("initgraph");
        int64_t firstDisc = s.firstMs("fillellipse");
        ASSERT_GE(firstDisc, 0) << mouse;
        int64_t handOver = firstDisc - 1; // each disc follows a 1 ms wait
        // That is 61589 ms with a mouse and 77980 ms without, measured from the opening of the
        // screen.
        EXPECT_EQ(handOver - shown, mouse ? 11 * 5599 : 20 * 3899) << mouse;
        EXPECT_EQ(s.rec.count("ShowMouse"), mouse ? 11u : 0u);
        EXPECT_EQ(s.rec.count("ReadMouse"), mouse ? 11u * 5599u : 0u);
        EXPECT_FALSE(s.program.view.helpRequested);
    }
}

TEST(MainLoop, ADashboardThatStaysNeverHandsOver) {
    // Idle for minutes, with and without a mouse; F1, an arrow and a high code pass over;
    // a letter still selects and Esc still ends.
    for (bool mouse : {true, false}) {
        MachineDescription d = machineWith("CD", mouse);
        // The first key comes after both idle limits, about 62 s and 78 s, so it already finds a
        // dashboard that has outlived them.
        pressAt(d, 100000, 0x3B00);
        pressAt(d, 110000, 0x4800);
        pressAt(d, 120000, 0x00FF);
        // A bare character without a scan code is enough to select a drive, in lower case too.
        pressAt(d, 130000, 'd');
        pressAt(d, 250000, kEsc);
        Session s(d, {"C"}, 300000);
        // Set between building the session and running it, since the loop reads it from the view.
        s.program.view.dashboardStays = true;
        EXPECT_EQ(s.run(), 0) << mouse;
        EXPECT_EQ(s.rec.count("fillellipse"), 0u) << mouse << ": no interlude";
        EXPECT_EQ(s.rec.count("HideMouse"), 0u) << mouse << ": no saver";
        EXPECT_FALSE(s.program.view.helpRequested) << mouse;
        EXPECT_EQ(s.shownDrives(), "CD") << mouse;
        // Only a lower bound: without a mouse Esc is noticed when the current wait of 3899 ms is
        // over.
        EXPECT_GE(s.rec.entries.back().ms, 250000u) << mouse;
        EXPECT_EQ(s.lastLines(3), (std::vector<std::string>{"closegraph", "setdisk 2", "exit 0"}))
            << mouse;
    }
}

// The lines of one idle cycle: from one "bar 10 ..." erase to the next.
std::vector<std::string> oneCycle(const MemoryRecorder& rec, const std::string& erase) {
    // The first erase is left out and the second is kept as the last line. The result is empty
    // when the erase occurs fewer than two times, which also happens when the expected rectangle
    // is wrong.
    long first = rec.find(erase);
    long second = first < 0 ? -1 : rec.find(erase, static_cast<size_t>(first) + 1);
    std::vector<std::string> lines;
    for (long i = first + 1; first >= 0 && second >= 0 && i <= second; ++i)
        lines.push_back(rec.entries[static_cast<size_t>(i)].line);
    return lines;
}

// Compares whole lines, so "delay 1" does not count "delay 10".
size_t countIn(const std::vector<std::string>& lines, const std::string& line) {
    size_t n = 0;
    for (const std::string& l : lines)
        n += l == line;
    return n;
}

TEST(MainLoop, IdleCycleWaitsAndErasesTheTimeField) {
    struct Case {
        const char* name;
        bool mouse;
        Adapter adapter;
        std::vector<std::string> args;
        // The right edge lies 40 left of the middle row's number: 239 - 40 = 199 on a VGA screen
        // and 174 - 40 = 134 on an EGA screen.
        std::string erase;
        size_t oneMs, twoMs;
    } cases[] = {
        {"mouse", true, Adapter::VGA, {"C"}, "bar 10 419 199 449", 5599, 0},
        {"no mouse", false, Adapter::VGA, {"C"}, "bar 10 419 199 449", 3899, 0},
        {"EGA: right edge from midY", false, Adapter::EGA, {"C"}, "bar 10 354 134 319", 3899, 0},
        {"scan pause", false, Adapter::VGA, {"C", "S"}, "bar 10 419 199 449", 3899, 2199},
    };
    for (const Case& c : cases) {
        MachineDescription d = machineWith("C", c.mouse);
        d.adapter = c.adapter;
        Session s(d, c.args, 40000);
        s.run();
        std::vector<std::string> cycle = oneCycle(s.rec, c.erase);
        // Needs to stop here when nothing was found, because the index size() - 2 below would wrap
        // round on an empty list.
        ASSERT_FALSE(cycle.empty()) << c.name;
        EXPECT_EQ(countIn(cycle, "delay 1"), c.oneMs) << c.name;
        EXPECT_EQ(countIn(cycle, "delay 2"), c.twoMs) << c.name;
        EXPECT_EQ(countIn(cycle, "ReadMouse 240 320 0"), c.mouse ? 5599u : 0u) << c.name;
        // The last line is the erase itself, so the one before it must set the black fill the
        // erase is drawn with.
        EXPECT_EQ(cycle[cycle.size() - 2], "setfillstyle 1 0") << c.name;
    }
}

// A drive below C is no fallback: with only A present, a start at C ends with the message. The
// scan row shows A first and fails only when it moves on.
TEST(MainLoop, NoDriveToShowEndsWithAMessage) {
    struct Case {
        const char* name;
        MachineDescription machine;
        std::vector<std::string> args;
    } cases[] = {
        {"no drives at all", machineWith(""), {"C"}},
        {"only A", machineWith("A"), {"C"}},
        {"scan, only A", machineWith("A"), {"A", "S"}},
        {"only the CD-ROM drive", withCdromAtF(), {"C"}},
        {"every drive refused", machineWith("CDE"), {"C"}},
    };
    // The states are filled in after the table is built, by index, so cases[3] and cases[4] must
    // stay the CD-ROM row and the refused row.
    DriveState unknown = localDrive();
    unknown.ioctlFails = true;
    for (auto& drive : cases[3].machine.drives)
        if (drive.letter != 'F') drive.states = {unknown};
    for (auto& drive : cases[4].machine.drives)
        drive.states = {refusedDrive()};
    for (const Case& c : cases) {
        MachineDescription d = c.machine;
        d.currentDrive = 4;
        Session s(d, c.args, 60000);
        EXPECT_EQ(s.run(), 1) << c.name;
        EXPECT_EQ(s.machine.output(), "No drive can be shown\n") << c.name;
        bool shownFirst = c.args.size() > 1; // A shows before the scan leaves it
        // The screen is closed only where it was opened. The start drive is set back once in
        // either case.
        EXPECT_EQ(s.rec.count("closegraph"), shownFirst ? 1u : 0u) << c.name;
        EXPECT_EQ(s.rec.count("setdisk 4"), 1u) << c.name;
        EXPECT_EQ(s.rec.entries.back().line, "exit 1") << c.name;
    }
}

TEST(MainLoop, DrivesThatVanishEndInOrder) {
    MachineDescription d = machineWith("CD");
    DriveState gone = localDrive();
    gone.ioctlFails = true;
    // The states queue up by time: C still answers for the first dashboard, and from 1000 ms
    // neither drive does. The key at 2 s then finds nothing to select.
    gone.fromMs = 1000;
    driveOf(d, 'C')->states.push_back(gone);
    driveOf(d, 'D')->states.push_back(gone);
    pressAt(d, 2000, letterKey('D'));
    Session s(d, {"C"}, 60000);
    EXPECT_EQ(s.run(), 1);
    // The message is written after the screen is closed and the drive restored, so it lands on the
    // text screen.
    EXPECT_EQ(s.lastLines(4),
              (std::vector<std::string>{"closegraph", "setdisk 2",
                                        "stdout \"No drive can be shown\\x0A\"", "exit 1"}));
}

TEST(MainLoop, AScreenThatCannotOpenEndsWithGraphicsError) {
    MachineDescription d = machineWith("C");
    d.adapter = Adapter::None;
    Session s(d, {"C"}, 60000);
    EXPECT_EQ(s.run(), 1);
    EXPECT_EQ(s.machine.output(), "graphics error\n");
    // No screen was opened, so none is closed, and this ending does not set the drive back either.
    EXPECT_EQ(s.rec.count("closegraph"), 0u);
    EXPECT_EQ(s.rec.count("setdisk"), 0u);
    EXPECT_EQ(s.rec.entries.back().line, "exit 1");
}

TEST(MainLoop, QuitFromTheMachineEndsInOrder) {
    MachineDescription d = machineWith("CD");
    d.currentDrive = 3;
    // 7000 ms falls inside the second idle cycle, which runs from 5599 to 11198 ms. The program
    // must end there and not at the cycle's end.
    Session s(d, {"C"}, 7000);
    EXPECT_EQ(s.run(), 0);
    EXPECT_EQ(s.lastLines(3), (std::vector<std::string>{"closegraph", "setdisk 3", "exit 0"}));
    EXPECT_EQ(s.rec.entries.back().ms, 7000u);
}

TEST(MainLoop, AThousandDriveChangesKeepMemoryFlat) {
    MachineDescription d = machineWith("CD");
    // Even turns press D and odd ones C, starting from C, so each key changes the drive. The last
    // comes at 5005 ms, before Esc, which makes 1 + 1000 dashboards.
    for (int i = 0; i < 1000; ++i)
        pressAt(d, 10 + static_cast<uint64_t>(i) * 5, letterKey(i % 2 ? 'C' : 'D'));
    pressAt(d, 6000, kEsc);
    Session s(d, {"C"}, 60000);
    // Taken before the run. An unchanged capacity afterwards means that 1001 openings of the
    // screen did not make its pixel buffer grow.
    size_t capacity = s.machine.screen().pixels.capacity();
    EXPECT_EQ(s.run(), 0);
    EXPECT_EQ(s.shownDrives().size(), 1001u);
    EXPECT_EQ(s.machine.screen().pixels.capacity(), capacity);
}

// Notes the stack's frame address whenever the screen is opened, without keeping the trace.
struct OpeningFrames : Recorder {
    std::vector<uintptr_t> frames;
    std::string last;
    // The address is that of this function's own frame. It is the same at each opening only if the
    // calls leading here are equally deep, so a selection that called the next one would move it.
    void record(uint64_t, std::string_view line) override {
        if (line.rfind("initgraph", 0) == 0)
            frames.push_back(reinterpret_cast<uintptr_t>(__builtin_frame_address(0)));
        last = line;
    }
};

TEST(MainLoop, ALongScanRunsInConstantStack) {
    // Hundreds of drives shown one after another, each a new selection entered from the same depth.
    SimMachine machine(machineWith("CDE", false), {"C", "S"});
    OpeningFrames recorder;
    machine.setRecorder(&recorder);
    // Without a mouse a drive takes 3899 + 2 * 2199 = 8297 ms. The 300th opens at 299 * 8297, and
    // the quit arrives just when a 301st would be due.
    machine.setQuitAfter(300 * 8297);
    Graphics gfx(machine.screen(), machine.tracer());
    Program program{machine, gfx, {}, {}, {}};
    EXPECT_EQ(runProgram(program), 0);
    ASSERT_EQ(recorder.frames.size(), 300u);
    for (size_t i = 1; i < recorder.frames.size(); ++i)
        ASSERT_EQ(recorder.frames[i], recorder.frames[0]) << i;
    EXPECT_EQ(recorder.last, "exit 0");
}

} // namespace
} // namespace orb
