/*
 * Checks the dashboard's date and time lines: the text of a time, the pieces drawn with their
 * position, font, ratio and colour, and the band painted under a changed date. The drawing tests
 * compare what the rig's recorder logged, and the last one also measures ink in the framebuffer.
 * The date drawn last stays in view.dateShown, so a test that wants a certain starting point sets
 * or clears it before drawing.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "dashboard/clock_line.h"
#include "machine/sim/civil_time.h"
#include "tests/dashboard_rig.h"

namespace orb {
namespace {

using ::testing::ElementsAre;

TEST(ClockLine, TimeTextHasTwoDigitFieldsAndEnglishNames) {
    struct Case {
        // Initialised as second, minute, hour, day, month from 0, year less 1900 and weekday from
        // 0 for Sunday: {7, 5, 9, 2, 0, 94, 0} is 09:05:07 on Sunday 2 January 1994.
        LocalTime t;
        const char* text;
    };
    const Case cases[] = {
        {{7, 5, 9, 2, 0, 94, 0}, "Sun Jan 02 09:05:07 1994\n"},
        {{59, 59, 23, 31, 11, 99, 5}, "Fri Dec 31 23:59:59 1999\n"},
        {{0, 0, 0, 29, 1, 124, 4}, "Thu Feb 29 00:00:00 2024\n"},
        {{30, 45, 12, 15, 6, 138, 4}, "Thu Jul 15 12:45:30 2038\n"},
        {{1, 2, 3, 4, 9, 80, 6}, "Sat Oct 04 03:02:01 1980\n"},
        {{1, 2, 3, 4, 4, 80, 0}, "Sun May 04 03:02:01 1980\n"},
        // Fields out of their ranges come out as printf's %02d and %4d write them.
        {{-5, 60, 123, 0, 11, 10000, 1}, "Mon Dec 00 123:60:-5 11900\n"},
        {{0, -12, 7, 9, 0, -1899, 2}, "Tue Jan 09 07:-12:00    1\n"},
        {{0, 0, 0, 1, 12, -1905, 7}, "??? ??? 01 00:00:00   -5\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(timeText(c.t), c.text);
}

std::vector<std::string> drawClock(DashboardRig& rig) {
    const int64_t seconds = rig.machine.time(); // the described machine starts at 09:05:07
    drawClockLine(rig.gfx, rig.machine, seconds, rig.view);
    return drawnItems(rig.rec);
}

TEST(ClockLine, DrawsThePiecesInTheirColoursOn640x480) {
    DashboardRig rig;
    // Only the first piece of each line has a position; the others follow where the last one
    // ended, which the items write as "then".
    const std::string date = " font 1 ratio 2/2 2/2 colour ";
    const std::string time = " font 1 ratio 6/5 5/4 colour ";
    EXPECT_THAT(
        drawClock(rig),
        ElementsAre("outtext \"Sun\" at 39 379" + date + "14", "outtext \" \" then" + date + "13",
                    "outtext \"Jan 02\" then" + date + "13", "outtext \" \" then" + date + "11",
                    "outtext \"1994\" then" + date + "11", "outtext \"09\" at 39 409" + time + "14",
                    "outtext \":\" then" + time + "14", "outtext \"05\" then" + time + "13",
                    "outtext \":\" then" + time + "11", "outtext \"07\" then" + time + "11"));
}

// Both lines sit 65 rows higher than on 640x480, 379 becoming 314 and 409 becoming 344, with the
// same left edge.
TEST(ClockLine, SamePositionsOn640x350) {
    DashboardRig rig(Adapter::EGA);
    const auto items = drawClock(rig);
    EXPECT_EQ(itemsStartingWith(items, "outtext \"Sun\" at 39 314 ").size(), 1u);
    EXPECT_EQ(itemsStartingWith(items, "outtext \"09\" at 39 344 ").size(), 1u);
}

// A new day's date goes on a black band that holds every date the line can show and stops above
// the time line's band.
TEST(ClockLine, ANewDateGoesOnABandThatHoldsEveryDate) {
    DashboardRig rig;
    // The day before the machine's own date, so the draw finds a different date on show and has to
    // replace it.
    rig.view.dateShown = "Sat Jan 01 1994";
    drawClockLine(rig.gfx, rig.machine, rig.machine.time(), rig.view);
    EXPECT_EQ(rig.view.dateShown, "Sun Jan 02 1994");
    const auto bars = rig.rec.lines("bar");
    ASSERT_EQ(bars.size(), 1u);
    int left = 0, top = 0, right = 0, bottom = 0;
    ASSERT_EQ(std::sscanf(bars[0].c_str(), "bar %d %d %d %d", &left, &top, &right, &bottom), 4);
    EXPECT_EQ(left, 39);
    EXPECT_EQ(top, 379);
    EXPECT_LT(bottom, 419);
    EXPECT_EQ(rig.rec.lines("setfillstyle"), std::vector<std::string>{"setfillstyle 1 0"});

    // Every day of 1994 and the first day of every year to 2099, each alone on the screen.
    std::vector<int64_t> days;
    for (int64_t day = daysFromCivil(1994, 1, 1); day <= daysFromCivil(1994, 12, 31); ++day)
        days.push_back(day);
    for (int year = 1980; year <= 2099; ++year)
        days.push_back(daysFromCivil(year, 1, 1));
    // The 485 draws below (365 days and 120 first days of a year) are judged by their pixels, so
    // nothing needs recording.
    rig.machine.setRecorder(nullptr);
    Framebuffer& screen = rig.gfx.screen();
    for (int64_t day : days) {
        std::fill(screen.pixels.begin(), screen.pixels.end(), 0);
        rig.view.dateShown.clear();
        drawClockLine(rig.gfx, rig.machine, day * 86400, rig.view);
        // The box starts inside out so that the first lit pixel sets all four sides. An empty
        // screen leaves inkRight at -1, which has to be caught separately because an inside-out
        // box would pass the band check.
        int inkLeft = 640, inkTop = 480, inkRight = -1, inkBottom = -1;
        // Rows from 419 down are left out because the same call draws the time line, whose ink
        // would stretch the box.
        for (int y = 300; y < 419; ++y)
            for (int x = 0; x < screen.width; ++x)
                if (screen.at(x, y) != 0) {
                    inkLeft = std::min(inkLeft, x);
                    inkRight = std::max(inkRight, x);
                    inkTop = std::min(inkTop, y);
                    inkBottom = std::max(inkBottom, y);
                }
        ASSERT_GE(inkRight, 0) << rig.view.dateShown;
        EXPECT_TRUE(inkLeft >= left && inkRight <= right && inkTop >= top && inkBottom <= bottom)
            << rig.view.dateShown << ": ink x " << inkLeft << "-" << inkRight << ", y " << inkTop
            << "-" << inkBottom;
    }
}

} // namespace
} // namespace orb
