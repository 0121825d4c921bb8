// What the screen shows, checked on its pixels: the time text stays inside the band the idle
// cycle erases, the legend stands beside the middle of its boxes, and on hosts with figures far
// beyond a PC's every text stays on the screen without running into another text or shape.
#include <algorithm>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dashboard/capacity_charts.h"
#include "dashboard/clock_line.h"
#include "dashboard/drive_stats.h"
#include "dashboard/info_panel.h"
#include "output/png.h"
#include "tests/app_fixture.h"
#include "tests/canvas.h"
#include "tests/dashboard_rig.h"
#include "tests/memory_recorder.h"
#include "tests/trace_replay.h"

namespace orb {

using namespace bgi;

namespace {

struct Box {
    int left = 1 << 30, top = 1 << 30, right = -(1 << 30), bottom = -(1 << 30);
    bool empty() const { return right < left; }
    void add(int x, int y) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    // Overlapping or side by side with no free pixel between.
    bool touches(const Box& o) const {
        return !empty() && !o.empty() && left <= o.right + 1 && o.left <= right + 1 &&
               top <= o.bottom + 1 && o.top <= bottom + 1;
    }
};

std::ostream& operator<<(std::ostream& out, const Box& b) {
    return out << "x " << b.left << "-" << b.right << ", y " << b.top << "-" << b.bottom;
}

Box inkOf(const Framebuffer& f) {
    Box b;
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x)
            if (f.pixels[static_cast<size_t>(y) * f.width + x] != 0) b.add(x, y);
    return b;
}

size_t inkCount(const Framebuffer& f) {
    return static_cast<size_t>(
        std::count_if(f.pixels.begin(), f.pixels.end(), [](uint8_t p) { return p != 0; }));
}

void clear(Framebuffer& f) {
    std::fill(f.pixels.begin(), f.pixels.end(), 0);
}

// One thing drawn: a shape, or a text row (an outtextxy, or a moveto and the texts that follow
// it, each where the last left off).
struct Drawn {
    std::string name; // the shape's trace line, or the row's texts
    bool text = false, vertical = false;
    int x = 0, y = 0;        // a text's position
    Box nominal;             // a shape's extent by its coordinates
    Box ink;                 // its pixels, alone on the screen
    std::set<size_t> pixels; // a text's pixels, by index
    bool whole = false; // a text: drawn elsewhere on the screen it sets the same number of pixels
};

// A surface with the screen open that records nothing.
struct Solo : Canvas {
    explicit Solo(Adapter adapter) : Canvas(adapter) {
        tracer.attach(nullptr);
        gfx.registerbgidriver(EGAVGA_driver);
        int16_t driver = DETECT, mode = 0;
        gfx.initgraph(driver, mode, " ");
    }
};

// Replays a recorded drawing item by item, each alone on a screen of its own; each text is also
// drawn at (4, 4), where nothing of it is cut off, to tell whether the screen clipped it.
std::vector<Drawn> replay(const MemoryRecorder& rec, Adapter adapter) {
    Solo solo(adapter), moved(adapter);
    Framebuffer& screen = solo.screen;
    Framebuffer& probe = moved.screen;
    std::vector<Drawn> items;
    bool rowOpen = false;
    int direction = HORIZ_DIR;
    auto finish = [&] {
        if (!items.empty() && items.back().text) {
            Drawn& t = items.back();
            for (size_t i = 0; i < screen.pixels.size(); ++i)
                if (screen.pixels[i] != 0) {
                    t.pixels.insert(t.pixels.end(), i);
                    t.ink.add(static_cast<int>(i % screen.width),
                              static_cast<int>(i / screen.width));
                }
            t.whole = t.pixels.size() == inkCount(probe);
        }
        rowOpen = false;
    };
    auto startItem = [&](Drawn item) {
        finish();
        clear(screen);
        clear(probe);
        items.push_back(std::move(item));
    };
    for (const auto& entry : rec.entries) {
        const std::string& line = entry.line;
        const std::string op = operationOf(line);
        const std::vector<int> n = args(line);
        if (op == "setcolor" || op == "setfillstyle" || op == "settextstyle" ||
            op == "setusercharsize") {
            replayCall(solo.gfx, line);
            replayCall(moved.gfx, line);
            if (op == "settextstyle") direction = n[1];
        } else if (op == "moveto") {
            startItem({"", true, false, n[0], n[1], {}, {}, {}, false});
            replayCall(solo.gfx, line);
            moved.gfx.moveto(4, 4);
            rowOpen = true;
        } else if (op == "outtext" || op == "outtextxy") {
            if (op == "outtextxy" || !rowOpen) {
                const int x = op == "outtextxy" ? n[0] : 0, y = op == "outtextxy" ? n[1] : 0;
                startItem({"", true, direction == VERT_DIR, x, y, {}, {}, {}, false});
                rowOpen = op == "outtext";
            }
            const std::string text = textOf(line);
            items.back().name += text;
            replayCall(solo.gfx, line);
            if (op == "outtext")
                moved.gfx.outtext(text);
            else
                moved.gfx.outtextxy(4, 4, text);
            if (op == "outtextxy") finish();
        } else if (op == "pieslice" || op == "bar" || op == "bar3d") {
            Drawn shape{line, false, false, 0, 0, {}, {}, {}, false};
            if (op == "pieslice") {
                // Circular on the screen: the vertical radius follows the screen's aspect.
                const int ry = n[4] * (solo.gfx.getmaxy() + 1) * 4 / 1920;
                shape.nominal.add(n[0] - n[4], n[1] - ry);
                shape.nominal.add(n[0] + n[4], n[1] + ry);
            } else if (op == "bar") {
                shape.nominal.add(n[0], n[1]);
                shape.nominal.add(n[2], n[3]);
            } else {
                shape.nominal.add(n[0], n[1] - n[4] * 3 / 4);
                shape.nominal.add(n[2] + n[4], n[3]);
            }
            startItem(shape);
            replayCall(solo.gfx, line);
            items.back().ink = inkOf(screen);
        }
    }
    finish();
    return items;
}

// A text touches a shape by its coordinates when its position lies on the shape (the drive
// title and remote note on the drive pie, "MEM" and the K figure on the memory pie), or, for a
// vertical column label, when it stands in the column's width. The mouse line is drawn 12 rows
// above the prompt line in a font twice as tall as that: the two overlap by their coordinates.
bool touchAllowed(const Drawn& t, const Drawn& other) {
    if (!other.text) {
        const Box& n = other.nominal;
        if (t.vertical) return t.x >= n.left && t.x <= n.right;
        return t.x >= n.left && t.x <= n.right && t.y >= n.top && t.y <= n.bottom;
    }
    auto is = [](const Drawn& d, const char* prefix) { return d.name.rfind(prefix, 0) == 0; };
    return (is(t, "Mouse:") && is(other, "ORB V3.4")) || (is(t, "ORB V3.4") && is(other, "Mouse:"));
}

// Every text lies whole inside the screen and touches no other text, nor (with `shapes`) any
// shape, that it does not touch by its coordinates.
void expectTextsFit(const std::vector<Drawn>& items, int width, int height, bool shapes) {
    for (size_t i = 0; i < items.size(); ++i) {
        const Drawn& t = items[i];
        if (!t.text || t.name.find_first_not_of(' ') == std::string::npos) continue;
        EXPECT_FALSE(t.ink.empty()) << t.name;
        EXPECT_TRUE(t.whole) << "\"" << t.name << "\" is cut off at " << t.ink;
        EXPECT_TRUE(t.ink.left >= 0 && t.ink.top >= 0 && t.ink.right < width &&
                    t.ink.bottom < height)
            << t.name;
        for (size_t j = 0; j < items.size(); ++j) {
            if (j == i || (items[j].text && j < i) || (!items[j].text && !shapes)) continue;
            if (!t.ink.touches(items[j].ink)) continue;
            if (!touchAllowed(t, items[j]))
                ADD_FAILURE() << "\"" << t.name << "\" at " << t.ink << " touches \""
                              << items[j].name << "\" at " << items[j].ink;
            // Texts that may meet by their boxes still share no pixel.
            for (size_t p : t.pixels)
                if (items[j].pixels.count(p)) {
                    ADD_FAILURE() << "\"" << t.name << "\" shares a pixel with \"" << items[j].name
                                  << "\" at (" << p % width << ", " << p / width << ")";
                    break;
                }
        }
    }
}

// Each legend entry stands beside the middle of its box: the rows of its ink centred on the
// box's rows within two.
void expectLegendCentred(const std::vector<Drawn>& items, const ViewState& view) {
    int found = 0;
    for (const Drawn& t : items) {
        if (!t.text || t.x != view.midX + 80) continue;
        for (int top : {view.midY - 160, view.midY - 120, view.midY - 80}) {
            if (t.y != top) continue;
            ++found;
            const double inkMiddle = (t.ink.top + t.ink.bottom) / 2.0;
            const double boxMiddle = top + 15;
            EXPECT_LE(std::abs(inkMiddle - boxMiddle), 2.0)
                << "\"" << t.name << "\" at " << t.ink << " beside the box from y " << top;
        }
    }
    EXPECT_EQ(found, 3);
}

// ---------------------------------------------------------------- the time field

TEST(ScreenFit, EveryTimeOfTheDayLiesInsideTheEraseBand) {
    // The time line as the clock line draws it (hours and colon, minutes, colon and seconds, each
    // where the last left off), for every second of the day, over one another: what they set
    // together lies inside the band bar(10, midY + 180, midY - 40, maxY - 30) erases.
    for (Adapter adapter : {Adapter::VGA, Adapter::EGA}) {
        DashboardRig rig(adapter);
        rig.machine.setRecorder(nullptr);
        const ViewState& v = rig.view;
        rig.gfx.settextstyle(TRIPLEX_FONT, HORIZ_DIR, 0);
        rig.gfx.setusercharsize(6, 5, 5, 4);
        char two[3];
        auto field = [&](int n) {
            std::snprintf(two, sizeof two, "%02d", n);
            return std::string(two);
        };
        for (int h = 0; h < 24; ++h)
            for (int m = 0; m < 60; ++m)
                for (int s = 0; s < 60; ++s) {
                    rig.gfx.moveto(v.midX - 280, v.midY + 170);
                    rig.gfx.outtext(field(h));
                    rig.gfx.outtext(":");
                    rig.gfx.outtext(field(m));
                    rig.gfx.outtext(":");
                    rig.gfx.outtext(field(s));
                }
        const Box ink = inkOf(rig.gfx.screen());
        const int bandTop = std::min(v.midY + 180, v.maxY - 30);
        const int bandBottom = std::max(v.midY + 180, v.maxY - 30);
        SCOPED_TRACE(v.maxY);
        if (adapter == Adapter::VGA) {
            EXPECT_FALSE(ink.empty());
            EXPECT_EQ(bandTop, 419);
            EXPECT_EQ(bandBottom, 449);
            EXPECT_EQ(ink.top, 419) << "the digits start on the band's first row";
        }
        // On 640 x 350 the time line starts at y 344 and lies wholly below the screen's edge.
        if (!ink.empty()) {
            EXPECT_GE(ink.left, 10) << ink;
            EXPECT_LE(ink.right, v.midY - 40) << ink;
            EXPECT_GE(ink.top, bandTop) << ink;
            EXPECT_LE(ink.bottom, bandBottom) << ink;
        }
    }
}

// A machine without a mouse, so that the idle cycle runs 20 passes of 3.9 s before the interlude,
// started on the last day of 1999 at the time of day given. A space pressed during the wait of a
// pass ends the program before that pass erases the time: the last frame shows the time just drawn.
MachineDescription clockMachine(int secondsOfDay, uint64_t keyAtMs) {
    MachineDescription d = apptest::machineWith("C", false);
    d.year = 1999;
    d.month = 12;
    d.day = 31;
    d.hour = secondsOfDay / 3600;
    d.minute = secondsOfDay / 60 % 60;
    d.second = secondsOfDay % 60;
    apptest::pressAt(d, keyAtMs, 0x3920);
    return d;
}

// The time lines drawn, as "hh:mm:ss": the five texts that follow each setusercharsize 6 5 5 4.
std::vector<std::string> timeLines(const MemoryRecorder& rec) {
    std::vector<std::string> times;
    for (size_t i = 0; i < rec.entries.size(); ++i) {
        if (rec.entries[i].line != "setusercharsize 6 5 5 4") continue;
        std::string time;
        for (size_t j = i + 1; j < rec.entries.size(); ++j)
            if (rec.entries[j].line.rfind("outtext ", 0) == 0) {
                time += unquoted(rec.entries[j].line.substr(8));
                if (time.size() == 8) break;
            }
        times.push_back(time);
    }
    return times;
}

int secondsOf(const std::string& hhmmss) {
    return std::stoi(hhmmss.substr(0, 2)) * 3600 + std::stoi(hhmmss.substr(3, 2)) * 60 +
           std::stoi(hhmmss.substr(6, 2));
}

TEST(ScreenFit, TheIdleCycleLeavesNoTraceOfEarlierTimes) {
    // How long after its start a run on this machine draws its first time line, and when that
    // first pass erases it.
    apptest::Session probe(clockMachine(0, 600000), {"ORB.EXE", "C"});
    probe.run();
    const std::vector<std::string> probeTimes = timeLines(probe.rec);
    ASSERT_GE(probeTimes.size(), 20u);
    const int lead = secondsOf(probeTimes[0]);
    const int64_t firstErase = probe.firstMs("bar 10 419 199 449");
    ASSERT_GE(firstErase, 3899);

    // Twenty passes from 22:59:20, across the hour, the key in the wait of the twentieth. (Not
    // across midnight: the date line is drawn over itself and never erased, so a new date lands
    // on the old one, as it always did.)
    const uint64_t keyAt = static_cast<uint64_t>(firstErase + 19 * 3899 - 1000);
    apptest::Session ticking(clockMachine(22 * 3600 + 59 * 60 + 20, keyAt), {"ORB.EXE", "C"});
    ticking.run();
    const std::vector<std::string> times = timeLines(ticking.rec);
    ASSERT_EQ(times.size(), 20u);
    EXPECT_EQ(ticking.rec.count("bar 10 419 199 449"), 19u) << "erased between the drawings";
    EXPECT_EQ(times.front().substr(0, 2), "22");
    EXPECT_EQ(times.back().substr(0, 2), "23");
    for (size_t i = 1; i < times.size(); ++i)
        EXPECT_NE(times[i], times[i - 1]) << "every pass shows a new time";

    // A fresh run that draws the same time at its first pass and ends in its first wait.
    apptest::Session fresh(
        clockMachine(secondsOf(times.back()) - lead, static_cast<uint64_t>(firstErase - 1000)),
        {"ORB.EXE", "C"});
    fresh.run();
    ASSERT_EQ(timeLines(fresh.rec), std::vector<std::string>{times.back()});
    ASSERT_EQ(fresh.rec.count("bar 10 419 199 449"), 0u);

    // The whole screen, the time field and the date above it included, is the fresh drawing.
    const Framebuffer& a = ticking.gfx.screen();
    const Framebuffer& b = fresh.gfx.screen();
    ASSERT_EQ(a.pixels.size(), b.pixels.size());
    Box differ;
    for (size_t i = 0; i < a.pixels.size(); ++i)
        if (a.pixels[i] != b.pixels[i])
            differ.add(static_cast<int>(i % a.width), static_cast<int>(i / a.width));
    EXPECT_TRUE(differ.empty()) << "pixels left over at " << differ;
}

// ---------------------------------------------------------------- hosts far beyond a PC

struct HostDrive {
    const char* name;
    DiskFree record;
    int kind; // 1 local, 2 remote
};

struct HostMemory {
    const char* name;
    uint64_t baseK;
    int64_t freeBytes;
    const char* extendedK;
};

TEST(ScreenFit, TheTypicalDashboardFits) {
    DashboardRig rig;
    const SystemProfile p = typicalProfile();
    rig.view.driveNumber = 3;
    rig.view.mousePresent = 1;
    drawCapacityCharts(rig.gfx, rig.machine, typicalReport(), p, rig.view);
    drawInfoPanel(rig.gfx, typicalReport(), p, rig.view);
    drawClockLine(rig.gfx, rig.machine, rig.machine.time(), rig.view);
    const std::vector<Drawn> items = replay(rig.rec, Adapter::VGA);
    // The replay found the text rows (the legend, the headline, the panel's lines ...).
    EXPECT_GE(std::count_if(items.begin(), items.end(), [](const Drawn& d) { return d.text; }), 20);
    expectTextsFit(items, 640, 480, true);
    expectLegendCentred(items, rig.view);
    // The whole picture for a look by eye: ORB_WRITE_SNAPSHOT=1 writes dashboard-test.png here.
    if (std::getenv("ORB_WRITE_SNAPSHOT")) {
        std::string error;
        EXPECT_TRUE(writePng(rig.gfx.screen(), "dashboard-test.png", error)) << error;
    }
}

TEST(ScreenFit, DashboardTextsFitOnHostsOfEverySize) {
    const HostDrive drives[] = {
        {"1.4 MB diskette", {1400, 2847, 512, 1}, 1},
        {"2 GB disk", {21845, 65535, 512, 64}, 1},
        {"97 GB disk", {20000000, 25427968, 4096, 1}, 2},
        {"2 TB disk", {140000000, 536870912, 4096, 1}, 1},
        {"1 PB share", {(1ull << 36) + 12345, 1ull << 38, 4096, 1}, 2},
    };
    const HostMemory memories[] = {
        {"640 K", 640, 612480, "0"},
        {"24 GB", 25165824, 21798715392, "25164800"},
        {"4 TB", 4294967296, 4123168604160, "4294966272"},
    };
    for (const HostDrive& drive : drives)
        for (const HostMemory& memory : memories) {
            SCOPED_TRACE(std::string(drive.name) + ", " + memory.name);
            DashboardRig rig(Adapter::VGA, memory.baseK);
            DriveReport report;
            computeDriveReport(drive.record, report);
            report.driveKind = drive.kind;
            SystemProfile p = typicalProfile();
            p.cpuName = "Pentium";
            p.speedWholeText = "4712";
            p.freeMemoryBytes = memory.freeBytes;
            p.freeMemoryK = memory.freeBytes >> 10;
            p.extendedMemoryText = memory.extendedK;
            p.dosMajorText = "6";
            p.dosMinorText = "8";
            rig.view.driveNumber = 26;
            rig.view.mousePresent = 1;
            drawCapacityCharts(rig.gfx, rig.machine, report, p, rig.view);
            drawInfoPanel(rig.gfx, report, p, rig.view);
            // Wednesday 28 May 2025, 20:08:28: wide names, a descender, wide digits.
            drawClockLine(rig.gfx, rig.machine, 1748462908, rig.view);

            const std::vector<Drawn> items = replay(rig.rec, Adapter::VGA);
            expectTextsFit(items, 640, 480, true);
            expectLegendCentred(items, rig.view);
        }
}

TEST(ScreenFit, DescribedMachinesDashboardsFit) {
    // The dashboard of each described machine's drives, on its own adapter. On 640 x 350 the
    // texts the layout puts off the screen (the headline, the processor line, the time line) or
    // across its bottom edge are left out, and only texts against texts are checked: there the
    // 200-pixel columns and the drive pie stand under the legend and the title by their
    // coordinates.
    for (const char* file : {"486.json", "8088.json"}) {
        std::string error;
        auto d =
            loadMachineDescription(std::string(ORB_SOURCE_DIR "/docs/machines/") + file, error);
        ASSERT_TRUE(d) << error;
        for (const DescribedDrive& drive : d->drives) {
            SCOPED_TRACE(std::string(file) + " drive " + drive.letter);
            const DriveState& s = drive.states.front();
            DashboardRig rig(d->adapter, d->memory.baseMemoryK);
            DriveReport report;
            computeDriveReport(
                {s.availableClusters, s.totalClusters, s.bytesPerSector, s.sectorsPerCluster},
                report);
            report.driveKind = 1;
            rig.view.driveNumber = drive.letter - 'A' + 1;
            rig.view.mousePresent = d->mouse ? 1 : 0;
            drawCapacityCharts(rig.gfx, rig.machine, report, typicalProfile(), rig.view);
            drawInfoPanel(rig.gfx, report, typicalProfile(), rig.view);
            drawClockLine(rig.gfx, rig.machine, 1748462908, rig.view);
            const std::vector<Drawn> items = replay(rig.rec, d->adapter);
            const int height = rig.view.maxY + 1;
            std::vector<Drawn> kept;
            for (const Drawn& t : items)
                if (!t.text || (t.y >= 0 && t.y + 40 < height)) kept.push_back(t);
            expectTextsFit(kept, 640, height, height == 480);
            if (height == 480) expectLegendCentred(items, rig.view);
        }
    }
}

} // namespace
} // namespace orb
