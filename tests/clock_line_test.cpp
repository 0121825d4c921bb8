#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "dashboard/clock_line.h"
#include "tests/dashboard_rig.h"

namespace orb {
namespace {

using ::testing::ElementsAre;

TEST(ClockLine, TimeTextHasTwoDigitFieldsAndEnglishNames) {
    struct Case {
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

TEST(ClockLine, SamePositionsOn640x350) {
    DashboardRig rig(Adapter::EGA);
    const auto items = drawClock(rig);
    EXPECT_EQ(itemsStartingWith(items, "outtext \"Sun\" at 39 314 ").size(), 1u);
    EXPECT_EQ(itemsStartingWith(items, "outtext \"09\" at 39 344 ").size(), 1u);
}

} // namespace
} // namespace orb
