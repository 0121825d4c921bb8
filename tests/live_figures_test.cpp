// A dashboard left running on a machine whose figures change while it is shown: what is drawn
// again and when, what is left exactly as it was, and the date line at midnight.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/app_fixture.h"
#include "tests/dashboard_rig.h"
#include "tests/memory_recorder.h"

namespace orb {
namespace {

using namespace apptest;

MachineDescription liveMachine(const std::string& letters, bool mouse = true) {
    MachineDescription d = machineWith(letters, mouse);
    d.liveFigures = true;
    return d;
}

// The drive's answers change at `ms` to `state`.
void driveChangesAt(MachineDescription& d, char letter, uint64_t ms, DriveState state) {
    state.fromMs = ms;
    driveOf(d, letter)->states.push_back(state);
}

// The memory answers change at `ms` to those of the start with `change` applied.
template <class Change> void memoryChangesAt(MachineDescription& d, uint64_t ms, Change change) {
    DescribedMemory m = d.memoryChanges.empty() ? d.memory : d.memoryChanges.back();
    m.fromMs = ms;
    change(m);
    d.memoryChanges.push_back(m);
}

std::vector<uint64_t> timesOf(const MemoryRecorder& rec, const std::string& op) {
    std::vector<uint64_t> times;
    for (const auto& e : rec.entries)
        if (e.line == op || e.line.rfind(op + " ", 0) == 0) times.push_back(e.ms);
    return times;
}

// The first pass of the idle cycle at or after `ms` (each pass shows the mouse pointer).
uint64_t firstPassFrom(const MemoryRecorder& rec, uint64_t ms) {
    for (uint64_t t : timesOf(rec, "ShowMouse"))
        if (t >= ms) return t;
    return 0;
}

// The texts drawn from the `n`th opening of the screen (0 the first, -1 the last) to the next.
std::vector<std::string> dashboardTexts(const MemoryRecorder& rec, int n = -1) {
    std::vector<size_t> openings;
    for (size_t i = 0; i < rec.entries.size(); ++i)
        if (rec.entries[i].line.rfind("initgraph", 0) == 0) openings.push_back(i);
    if (openings.empty()) return {};
    const size_t which = n < 0 ? openings.size() - 1 : static_cast<size_t>(n);
    const size_t end = which + 1 < openings.size() ? openings[which + 1] : rec.entries.size();
    MemoryRecorder part;
    part.entries.assign(rec.entries.begin() + static_cast<long>(openings.at(which)),
                        rec.entries.begin() + static_cast<long>(end));
    return drawnTexts(drawnItems(part));
}

bool has(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), "\"" + text + "\"") != texts.end();
}

// localDrive(): 1000 of 2000 clusters of 4096 bytes free, so the byte line reads 4096000 and the
// free memory of the default 38000 paragraphs is 703 K.
TEST(LiveFigures, AChangeIsDrawnAtTheFirstPassAfterIt) {
    struct Case {
        const char* name;
        MachineDescription machine;
        uint64_t changeMs;
        std::vector<std::string> texts; // on the dashboard drawn again
    };
    MachineDescription drive = liveMachine("CD");
    driveChangesAt(drive, 'C', 20000, localDrive(500, 2000));
    MachineDescription memory = liveMachine("CD");
    memoryChangesAt(memory, 20000, [](DescribedMemory& m) { m.largestBlockParagraphs = 30000; });
    MachineDescription base = liveMachine("CD");
    memoryChangesAt(base, 20000, [](DescribedMemory& m) { m.baseMemoryK = 1024; });
    // A drive DOS still knows that stops answering (a network drive past its limit) keeps its
    // figures: only the memory that changes later is drawn again.
    MachineDescription silent = liveMachine("CD");
    driveChangesAt(silent, 'C', 20000, refusedDrive());
    memoryChangesAt(silent, 30000, [](DescribedMemory& m) { m.largestBlockParagraphs = 30000; });
    const Case cases[] = {
        {"free space", drive, 20000, {"2048000", " Bytes Free", "25", "%"}},
        {"memory", memory, 20000, {"578", "K Low memory", "592656", "4096000"}},
        {"base memory", base, 20000, {"703", "68", "% free"}},
        {"a drive that stops answering", silent, 30000, {"578", "4096000", "50"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s(c.machine, {"C"}, 40000);
        EXPECT_EQ(s.run(), 0);
        const std::vector<uint64_t> openings = timesOf(s.rec, "initgraph");
        ASSERT_EQ(openings.size(), 2u);
        EXPECT_EQ(openings[1], firstPassFrom(s.rec, c.changeMs));
        EXPECT_EQ(s.shownDrives(), "CC");
        EXPECT_EQ(s.rec.count("getdfree"), 1u) << "only the selection's query is traced";
        const auto texts = dashboardTexts(s.rec);
        for (const std::string& text : c.texts)
            EXPECT_TRUE(has(texts, text)) << text;
        // The redrawn dashboard is whole: the panel and the clock line follow the charts.
        EXPECT_TRUE(has(texts, "DRIVE C"));
        EXPECT_TRUE(has(texts, "1994"));
    }
}

std::vector<std::string> traceOf(const MachineDescription& d, uint64_t quitAfterMs,
                                 std::vector<std::string> args = {"C"}) {
    Session s(d, std::move(args), quitAfterMs);
    s.run();
    std::vector<std::string> lines;
    for (const auto& e : s.rec.entries)
        lines.push_back(std::to_string(e.ms) + " " + e.line);
    return lines;
}

TEST(LiveFigures, WhatDrawsNothingNewLeavesTheTraceAsItWas) {
    // A base memory that holds the free memory: the fixture's 703 K free of 640 K is drawn as
    // 109 % on a described machine and held to 100 % where the figures are followed.
    auto roomy = [](MachineDescription d) {
        d.memory.baseMemoryK = 1024;
        return d;
    };
    const auto plain = traceOf(roomy(machineWith("CD")), 30000);
    // Asking again adds nothing to the trace while nothing changes.
    EXPECT_EQ(traceOf(roomy(liveMachine("CD")), 30000), plain);

    // The same space in clusters twice as many draws the same dashboard.
    MachineDescription recounted = roomy(liveMachine("CD"));
    DriveState halves = localDrive(2000, 4000);
    halves.sectorsPerCluster = 4;
    driveChangesAt(recounted, 'C', 20000, halves);
    EXPECT_EQ(traceOf(recounted, 30000), plain);

    // Without "liveFigures" changes show only at the next selection, as they always did.
    MachineDescription exact = roomy(machineWith("CD"));
    driveChangesAt(exact, 'C', 20000, localDrive(500, 2000));
    memoryChangesAt(exact, 20000, [](DescribedMemory& m) { m.baseMemoryK = 2048; });
    EXPECT_EQ(traceOf(exact, 30000), plain);
}

// Figures that change all the time: C's free clusters every 3 s, the memory every 7 s.
uint64_t restlessFreeClusters(uint64_t ms) {
    return ms < 3000 ? 1000 : ms / 3000 * 7;
}

MachineDescription restlessMachine(bool mouse) {
    MachineDescription d = liveMachine("CD", mouse);
    for (uint64_t ms = 3000; ms < 200000; ms += 3000)
        driveChangesAt(d, 'C', ms, localDrive(restlessFreeClusters(ms), 2000));
    for (uint64_t ms = 7000; ms < 200000; ms += 7000)
        memoryChangesAt(d, ms, [ms](DescribedMemory& m) { m.largestBlockParagraphs = ms / 10; });
    return d;
}

TEST(LiveFigures, TheInterludeComesWhenItWouldWithoutChanges) {
    for (bool mouse : {true, false}) {
        SCOPED_TRACE(mouse ? "mouse" : "no mouse");
        Session still(machineWith("CD", mouse), {"C"}, 120000);
        still.run();
        Session restless(restlessMachine(mouse), {"C"}, 120000);
        restless.run();
        ASSERT_GT(still.firstMs("fillellipse"), 0);
        EXPECT_EQ(restless.firstMs("fillellipse"), still.firstMs("fillellipse"));
        // Every pass but the first drew the dashboard again.
        EXPECT_EQ(restless.rec.count("initgraph"), mouse ? 11u : 21u);
    }
}

TEST(LiveFigures, AScanKeepsItsPaceAndShowsEachDriveAsItIsNow) {
    for (bool mouse : {true, false}) {
        SCOPED_TRACE(mouse ? "mouse" : "no mouse");
        const uint64_t step = (mouse ? 5599 : 3899) + 2199 * 2;
        MachineDescription d = restlessMachine(mouse);
        Session s(d, {"C", "S"}, 5 * step + 100);
        s.run();
        EXPECT_EQ(s.shownDrives(), "CDCDCD");
        const std::vector<uint64_t> openings = timesOf(s.rec, "initgraph");
        ASSERT_EQ(openings.size(), 6u);
        for (size_t i = 1; i < openings.size(); ++i)
            EXPECT_EQ(openings[i] - openings[i - 1], step) << i;
        // C at its third showing has the figures of that moment.
        const std::string freeBytes = std::to_string(restlessFreeClusters(openings[4]) * 4096);
        EXPECT_TRUE(has(dashboardTexts(s.rec, 4), freeBytes)) << freeBytes;
    }
}

TEST(LiveFigures, ADriveThatWentAwayLeavesItsPlaceToTheNext) {
    DriveState gone = localDrive();
    gone.ioctlFails = true;
    gone.sectorsPerCluster = kDriveRefused;
    MachineDescription d = liveMachine("CDE");
    driveChangesAt(d, 'C', 20000, gone);
    Session s(d, {"C"}, 40000);
    EXPECT_EQ(s.run(), 0);
    EXPECT_EQ(s.shownDrives(), "CD");
    EXPECT_EQ(timesOf(s.rec, "initgraph")[1], firstPassFrom(s.rec, 20000));
    EXPECT_EQ(s.program.view.scanCounter, 0);

    // The last drive gone: the run ends as when no drive can be shown.
    MachineDescription alone = liveMachine("C");
    driveChangesAt(alone, 'C', 20000, gone);
    Session t(alone, {"C"}, 40000);
    EXPECT_EQ(t.run(), 1);
    EXPECT_EQ(t.machine.output(), "No drive can be shown\n");
}

TEST(LiveFigures, AtMidnightTheNewDateIsDrawnOnABlankBand) {
    // Passes at 0, 5599 and 11198 ms: the third is the first of the new day, 00:00:01.
    MachineDescription lateEvening = machineWith("C");
    lateEvening.hour = 23;
    lateEvening.minute = 59;
    lateEvening.second = 50;
    Session s(lateEvening, {"C"}, 11199);
    s.run();
    MachineDescription newDay = machineWith("C");
    newDay.day = 3;
    newDay.hour = newDay.minute = 0;
    newDay.second = 1;
    Session fresh(newDay, {"C"}, 1);
    fresh.run();

    EXPECT_EQ(s.rec.count("initgraph"), 1u);
    const std::vector<uint64_t> bands = timesOf(s.rec, "bar 39 379");
    ASSERT_EQ(bands.size(), 1u) << "only the pass of the new day blanks the date line";
    EXPECT_EQ(bands[0], 11198u);
    EXPECT_TRUE(has(dashboardTexts(s.rec), "Mon"));
    // The whole screen is what a dashboard first drawn at that moment shows.
    EXPECT_TRUE(s.machine.screen().pixels == fresh.machine.screen().pixels);
}

} // namespace
} // namespace orb
