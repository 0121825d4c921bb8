/*
 * Checks that no two texts of a typical dashboard share a pixel. The dashboard is drawn once with
 * a recorder attached, then the recorded trace is replayed on a second screen that is wiped before
 * each text, which gives the set of pixels belonging to that text alone. Settings and moves are
 * replayed in their recorded order, since each text depends on the style and position left by the
 * lines before it.
 */
#include <cstdlib>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "dashboard/capacity_charts.h"
#include "dashboard/clock_line.h"
#include "dashboard/info_panel.h"
#include "output/png.h"
#include "tests/dashboard_rig.h"
#include "tests/memory_recorder.h"

namespace orb {
namespace {

// A typical dashboard: a 40 M drive with mixed units, a 486 under Windows with a CD-ROM.
void drawTypicalDashboard(DashboardRig& rig) {
    const DriveReport r = typicalReport();
    const SystemProfile p = typicalProfile();
    rig.view.driveNumber = 3;
    rig.view.mousePresent = 1;
    drawCapacityCharts(rig.gfx, rig.machine, r, p, rig.view);
    drawInfoPanel(rig.gfx, r, p, rig.view);
    drawClockLine(rig.gfx, rig.machine, rig.machine.time(), rig.view);
}

// Pixels are indexes into the framebuffer, row after row, so on a 640-wide screen index 1290 is
// column 10 of row 2.
struct TextPixels {
    std::string line;
    std::set<size_t> pixels;
};

// Replays the texts of a recorded drawing one by one on a screen of their own and keeps the
// pixels each one sets.
std::vector<TextPixels> pixelsOfEachText(const MemoryRecorder& rec, Adapter adapter) {
    DashboardRig solo(adapter);
    // The rig attaches its own recorder when built; the replay needs no second trace.
    solo.machine.setRecorder(nullptr);
    Framebuffer& screen = solo.gfx.screen();
    std::vector<TextPixels> texts;
    for (const auto& entry : rec.entries) {
        std::istringstream in(entry.line);
        std::string op;
        in >> op;
        int a = 0, b = 0, c = 0, d = 0;
        if (op == "setcolor") {
            in >> a;
            solo.gfx.setcolor(a);
        } else if (op == "settextstyle") {
            in >> a >> b >> c;
            solo.gfx.settextstyle(a, b, c);
        } else if (op == "setusercharsize") {
            in >> a >> b >> c >> d;
            solo.gfx.setusercharsize(a, b, c, d);
        } else if (op == "moveto") {
            in >> a >> b;
            solo.gfx.moveto(a, b);
        } else if (op == "outtext" || op == "outtextxy") {
            // Wiping the buffer directly leaves the current position alone, which a following
            // outtext without a moveto relies on. The BGI cleardevice would send it back to the
            // origin.
            std::fill(screen.pixels.begin(), screen.pixels.end(), 0);
            if (op == "outtextxy") in >> a >> b;
            std::string rest;
            // The whole rest of the line is taken because the quoted text can contain spaces, as
            // "K FREE" does.
            std::getline(in >> std::ws, rest);
            if (op == "outtext")
                solo.gfx.outtext(unquoted(rest));
            else
                solo.gfx.outtextxy(a, b, unquoted(rest));
            TextPixels t{entry.line, {}};
            for (size_t i = 0; i < screen.pixels.size(); ++i)
                if (screen.pixels[i] != 0) t.pixels.insert(i);
            texts.push_back(std::move(t));
        }
    }
    return texts;
}

TEST(DashboardSnapshot, NoTwoTextsOfTheDashboardTouch) {
    DashboardRig rig;
    drawTypicalDashboard(rig);
    const auto texts = pixelsOfEachText(rig.rec, Adapter::VGA);
    // Without a minimum count, an empty trace would pass the pair check below.
    ASSERT_GE(texts.size(), 40u);
    for (const auto& t : texts) {
        if (t.line != "outtext \" \"") {
            EXPECT_FALSE(t.pixels.empty()) << t.line;
        }
    }
    for (size_t i = 0; i < texts.size(); ++i)
        for (size_t j = i + 1; j < texts.size(); ++j)
            for (size_t p : texts[i].pixels)
                if (texts[j].pixels.count(p)) {
                    ADD_FAILURE() << texts[i].line << " touches " << texts[j].line << " at ("
                                  << p % 640 << ", " << p / 640 << ")";
                    // Leaves only the pixel loop, so a touching pair is reported once, at its
                    // first shared pixel.
                    break;
                }

    // The whole picture for a look by eye: ORB_WRITE_SNAPSHOT=1 writes dashboard-test.png here.
    if (std::getenv("ORB_WRITE_SNAPSHOT")) {
        // Setting the variable to any value, even 0, writes the picture.
        std::string error;
        EXPECT_TRUE(writePng(rig.gfx.screen(), "dashboard-test.png", error)) << error;
    }
}

} // namespace
} // namespace orb
