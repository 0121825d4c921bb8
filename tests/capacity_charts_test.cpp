/*
 * Runs drawCapacityCharts against a recording rig and compares the drawing calls, as text lines,
 * with written-out expectations. The helpers build a DriveReport and a SystemProfile, the tests
 * change the fields they care about, and the drawing then leaves its calls in rig.rec, from where
 * drawnItems, drawnTexts or lines pick what is compared. Base memory comes in through the rig's
 * machine and screen height through its adapter, so both are chosen when the rig is made. Each
 * drawing gets a rig of its own. One test also holds chartFigures to the drawn calls, and another
 * calls memoryShare without drawing.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "dashboard/capacity_charts.h"
#include "dashboard/drive_stats.h"
#include "tests/dashboard_rig.h"

namespace orb {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// A 1.44 M diskette with 1400 of its 2847 one-sector clusters free, as the drive figures give it.
DriveReport disketteReport() {
    // The fields are filled by hand, so they have to agree with each other: 1400 * 512 = 716800
    // bytes, which is 700 K, and 2847 * 512 / 1024 = 1423.5 K in total, leaving 723.5 K used.
    DriveReport r;
    r.driveKind = 1;
    r.freeBytes = 716800;
    r.freeK = 700;
    r.totalK = 1423.5;
    r.usedK = 723.5;
    r.usedAngle = 723.5 * 360 / 1423.5; // 182.97
    // 700 / 1423.5 is 49.17 %, kept as its whole part.
    r.freePercent = 49;
    r.freeBytesText = "716800";
    r.freePercentText = "49";
    r.freeFigureText = "700";
    // The halves of 723.5 and 1423.5 are cut, not rounded, in the texts, while usedK and totalK
    // keep them for the angle and the columns.
    r.usedFigureText = "723";
    r.totalFigureText = "1423";
    return r;
}

// Derives both memory figures from one number, so the bytes are a whole number of K. A test that
// needs other bytes, such as 612480 with 598 K, overwrites freeMemoryBytes afterwards.
SystemProfile memoryProfile(int64_t freeMemoryK) {
    SystemProfile p;
    p.freeMemoryK = freeMemoryK;
    p.freeMemoryBytes = freeMemoryK * 1024;
    p.extendedMemoryText = "3072";
    return p;
}

// The caller owns the rig, so a test can pick the adapter and base memory before the drawing and
// still look into rig.rec after it.
std::vector<std::string> drawCharts(DashboardRig& rig, const DriveReport& report,
                                    const SystemProfile& profile) {
    drawCapacityCharts(rig.gfx, rig.machine, report, profile, rig.view);
    return drawnItems(rig.rec);
}

// The whole list is matched, so an extra, missing or moved item fails as well as a wrong number.
// The column tops come from a foot at 459 and a full height of 200: free is 459 - 200 * 700 /
// 1423.5 = 360.65, drawn at 360.
TEST(DashboardCharts, DrawsEveryItemInOrderWithItsStyleOn640x480) {
    DashboardRig rig;
    const auto items = drawCharts(rig, disketteReport(), memoryProfile(600));
    const std::string small = "font 2 ratio ";
    EXPECT_THAT(items, ElementsAreArray<std::string>({
                           // drive pie: used share 182.97 degrees truncated to 182
                           "pieslice 159 239 0 182 119 fill 7/2 colour 15",
                           "pieslice 159 239 182 360 119 fill 1/14 colour 15",
                           // memory pie: 600 of 640 K is 337.5 degrees and 93.75 %
                           "pieslice 354 239 0 337 40 fill 7/9 colour 15",
                           "pieslice 354 239 337 360 40 fill 1/5 colour 15",
                           "outtext \"600\" at 399 199 " + small + "4/2 4/2 colour 12",
                           "outtext \"K Low memory\" then " + small + "4/2 4/2 colour 12",
                           "outtext \"3072\" at 399 219 " + small + "4/2 4/2 colour 10",
                           "outtext \"K Ext memory \" then " + small + "4/2 4/2 colour 10",
                           "outtextxy 347 239 \"MEM\" " + small + "2/2 2/2 colour 14",
                           "outtext \"93\" at 322 284 " + small + "3/2 3/2 colour 14",
                           "outtext \"% free\" then " + small + "3/2 3/2 colour 14",
                           "outtext \"600\" at 339 249 " + small + "3/2 3/2 colour 14",
                           "outtext \"K\" then " + small + "3/2 3/2 colour 14",
                           "outtextxy 329 299 \"614400\" " + small + "3/2 2/2 colour 15",
                           "outtextxy 333 309 \"Bytes\" " + small + "3/2 2/2 colour 11",
                           // legend
                           "bar 339 79 369 109 fill 1/14",
                           "outtext \"700\" at 399 79 font 1 ratio 5/5 4/5 colour 11",
                           "outtext \"K FREE\" then font 1 ratio 5/5 4/5 colour 11",
                           "bar 339 119 369 149 fill 7/2",
                           "outtext \"723\" at 399 119 font 1 ratio 5/5 4/5 colour 11",
                           "outtext \"K USED\" then font 1 ratio 5/5 4/5 colour 11",
                           "bar 339 159 369 189 fill 9/4",
                           "outtext \"1423\" at 399 159 font 1 ratio 5/5 4/5 colour 11",
                           "outtext \"K TOTAL\" then font 1 ratio 5/5 4/5 colour 11",
                           // columns: 360.65 and 357.35 truncated, never rounded
                           "bar3d 399 360 439 459 15 1 fill 1/14 colour 11",
                           "bar3d 479 357 519 459 15 1 fill 7/2 colour 11",
                           "bar3d 559 259 599 459 15 1 fill 9/4 colour 11",
                           "outtext \"716800\" at 79 364 " + small + "3/2 3/2 colour 11",
                           "outtext \" Bytes Free\" then " + small + "3/2 3/2 colour 11",
                           "outtextxy 409 319 \"FREE\" font 2 vertical ratio 9/2 3/2 colour 9",
                           "outtextxy 489 319 \"USED\" font 2 vertical ratio 9/2 3/2 colour 15",
                           "outtextxy 569 304 \"TOTAL\" font 2 vertical ratio 9/2 3/2 colour 15",
                           "outtext \"49\" at 169 19 font 1 ratio 4/2 3/2 colour 11",
                           "outtext \"%\" then font 1 ratio 4/2 3/2 colour 11",
                           "outtext \" Free\" then font 1 ratio 4/2 3/2 colour 10",
                       }));
}

// Checks the limits of the drive geometry. A column's top is 459 - 200 * share, so 100 of 200 K
// gives 359, a full share 259 and an empty one 459, where the column is flat.
TEST(DashboardCharts, DriveSharesSetTheSlicesAndColumnTops) {
    struct Case {
        const char* name;
        // The angle is given apart from the K figures and nothing here ties them together: the
        // slices follow usedAngle, the columns follow the three K values. A new case must keep
        // them consistent itself.
        double usedAngle, freeK, usedK, totalK;
        // The free slice starts where the used one ends and runs to 360. A slice of no width is
        // still drawn, as in "360 360", so the number of calls stays the same in all cases.
        std::vector<std::string> pies;    // used slice, free slice (arguments)
        std::vector<std::string> columns; // free, used, total (arguments)
    };
    const Case cases[] = {
        {"nothing used",
         0,
         1423.5,
         0,
         1423.5,
         {"159 239 0 0 119", "159 239 0 360 119"},
         {"399 259 439 459 15 1", "479 459 519 459 15 1", "559 259 599 459 15 1"}},
        {"full drive",
         360,
         0,
         1423.5,
         1423.5,
         {"159 239 0 360 119", "159 239 360 360 119"},
         {"399 459 439 459 15 1", "479 259 519 459 15 1", "559 259 599 459 15 1"}},
        {"half free",
         180,
         100,
         100,
         200,
         {"159 239 0 180 119", "159 239 180 360 119"},
         {"399 359 439 459 15 1", "479 359 519 459 15 1", "559 259 599 459 15 1"}},
        // A report without a total has no shares to divide out: flat columns, no fault.
        {"no total",
         0,
         0,
         0,
         0,
         {"159 239 0 0 119", "159 239 0 360 119"},
         {"399 459 439 459 15 1", "479 459 519 459 15 1", "559 259 599 459 15 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the numbers behind the geometry are replaced. The texts remain those of the
        // diskette, which does no harm because this test looks at slices and columns alone.
        DriveReport report = disketteReport();
        report.usedAngle = c.usedAngle;
        report.freeK = c.freeK;
        report.usedK = c.usedK;
        report.totalK = c.totalK;
        DashboardRig rig;
        drawCapacityCharts(rig.gfx, rig.machine, report, memoryProfile(600), rig.view);
        // These lines hold the bare call and its arguments, without the fill and colour that
        // drawnItems appends.
        const auto pies = rig.rec.lines("pieslice");
        // Two slices belong to the drive pie, which is drawn first, and two to the memory pie. The
        // check has to stop the test on a mismatch, since the entries are indexed next.
        ASSERT_EQ(pies.size(), 4u);
        EXPECT_EQ(pies[0], "pieslice " + c.pies[0]);
        EXPECT_EQ(pies[1], "pieslice " + c.pies[1]);
        const auto columns = rig.rec.lines("bar3d");
        ASSERT_EQ(columns.size(), 3u);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(columns[i], "bar3d " + c.columns[i]);
    }
}

// The figures a dashboard is compared by while it is shown: two sets of figures are equal exactly
// when the charts they draw are the same, call for call.
TEST(DashboardCharts, EqualFiguresDrawTheSameCharts) {
    // Everything that varies between two drawings: the raw free-space record, the exact free
    // memory in bytes, and the base memory the machine reports.
    struct Side {
        DiskFree record;
        int64_t freeMemoryBytes;
        uint64_t baseMemoryK;
    };
    // The record reads available clusters, total clusters, bytes per sector, sectors per cluster:
    // 40000 of 60000 clusters of 32 K are free, so the used slice is 120 degrees.
    const Side before{{40000, 60000, 512, 64}, 612480, 640};
    struct Case {
        const char* name;
        Side after;
        bool same;
    };
    // The cases sit close to the limit on both sides. One more cluster in the total turns 120
    // degrees into 120.004, which truncates to the same drawing, while one more free cluster
    // changes the byte line by 32768. Sixteen more bytes of memory leave 598 K as it was and show
    // only in the memory byte line.
    const Case cases[] = {
        {"nothing changed", before, true},
        {"the same space in clusters twice as many", {{80000, 120000, 512, 32}, 612480, 640}, true},
        {"the total one cluster larger", {{40000, 60001, 512, 64}, 612480, 640}, true},
        {"one cluster more free", {{40001, 60000, 512, 64}, 612480, 640}, false},
        {"a tenth of the drive filled", {{34000, 60000, 512, 64}, 612480, 640}, false},
        {"one paragraph more memory", {{40000, 60000, 512, 64}, 612496, 640}, false},
        {"a smaller base memory", {{40000, 60000, 512, 64}, 612480, 512}, false},
    };
    // Takes one side through the real calculation and drawing and returns the figures together
    // with the calls, so that both are known to come from the same input.
    auto draw = [](const Side& side) {
        DriveReport report;
        computeDriveReport(side.record, report);
        // The shift drops the remainder: 612480 bytes become 598 K. memoryProfile then sets the
        // bytes to 598 * 1024 = 612352, so the exact count has to be put back on the next line.
        SystemProfile profile = memoryProfile(side.freeMemoryBytes >> 10);
        profile.freeMemoryBytes = side.freeMemoryBytes;
        DashboardRig rig(Adapter::VGA, side.baseMemoryK);
        drawCapacityCharts(rig.gfx, rig.machine, report, profile, rig.view);
        // The recorded entries are taken whole instead of being reduced to drawn items, which
        // makes this the strictest comparison of two drawings.
        std::vector<std::string> calls;
        for (const auto& e : rig.rec.entries)
            calls.push_back(e.line);
        return std::pair{chartFigures(report, profile, static_cast<int64_t>(side.baseMemoryK),
                                      rig.view.maxY, false),
                         calls};
    };
    const auto [figuresBefore, callsBefore] = draw(before);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [figures, calls] = draw(c.after);
        // Both comparisons are held to the same flag. Figures that differ over identical charts
        // fail here, and so do equal figures over charts that differ.
        EXPECT_EQ(figures == figuresBefore, c.same);
        EXPECT_EQ(calls == callsBefore, c.same);
    }
}

// The share is free K over base K: 672 of 640 gives 378 degrees and 105 %, and 24 of 32 GB gives
// 270 degrees and 75 %.
TEST(DashboardCharts, MemoryShareFromTheBaseMemoryOfTheMachine) {
    struct Case {
        const char* name;
        uint64_t baseMemoryK;
        int64_t freeMemoryK;
        // The rest slice begins at the free slice's end even past the full circle, hence "378
        // 360". The percent strings carry their own quotes, whereas the figures and units get
        // theirs when compared.
        std::string freeSlice, restSlice, percent;
        std::string freeFigure, unit, bytesFigure, bytesCaption;
    };
    const Case cases[] = {
        // More free than the BIOS base: drawn as it comes out, the angle past 360 unchanged.
        {"105 percent", 640, 672, "354 239 0 378 40", "354 239 378 360 40", "\"105\"", "672", "K",
         "688128", "Bytes"},
        // A host's 32 GB with 24 GB free: the wide figures, never wrapped to 16 bits, shown in
        // the unit that keeps them within their places (24576 M, 24576 MBytes).
        {"32 GB host", 33554432, 25165824, "354 239 0 270 40", "354 239 270 360 40", "\"75\"",
         "24576", "M", "24576", "MBytes"},
        // A BIOS answering 0 (which none does) draws an empty pie and 0 % instead of dividing.
        {"zero base", 0, 600, "354 239 0 0 40", "354 239 0 360 40", "\"0\"", "600", "K", "614400",
         "Bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DashboardRig rig(Adapter::VGA, c.baseMemoryK);
        const auto items = drawCharts(rig, disketteReport(), memoryProfile(c.freeMemoryK));
        // The centre at x 354 selects the memory pie; the drive pie is centred at 159.
        const auto pies = itemsStartingWith(items, "pieslice 354");
        ASSERT_EQ(pies.size(), 2u);
        EXPECT_EQ(pies[0], "pieslice " + c.freeSlice + " fill 7/9 colour 15");
        EXPECT_EQ(pies[1], "pieslice " + c.restSlice + " fill 1/5 colour 15");
        const auto texts = drawnTexts(items);
        // The memory texts are the first eleven, ahead of the legend. The size check comes first
        // because the range below would otherwise run past the end.
        ASSERT_GE(texts.size(), 11u);
        // The same figure is expected twice, in the low memory line and again inside the pie, and
        // both must have changed unit together.
        const std::string freeK = "\"" + c.freeFigure + "\"";
        EXPECT_THAT(std::vector<std::string>(texts.begin(), texts.begin() + 11),
                    ElementsAre(freeK, "\"" + c.unit + " Low memory\"", "\"3072\"",
                                "\"K Ext memory \"", "\"MEM\"", c.percent, "\"% free\"", freeK,
                                "\"" + c.unit + "\"", "\"" + c.bytesFigure + "\"",
                                "\"" + c.bytesCaption + "\""));
    }
}

// A machine whose figures follow the system holds the free share to its base: a host with little
// memory, all of it free, would otherwise pass 100 % by the 110 K the program adds. A described
// machine keeps the classic arithmetic.
TEST(DashboardCharts, MemoryShareIsHeldToTheBaseWhereFiguresFollowTheSystem) {
    // With heldToBase the result stays between 0 and 360 degrees and between 0 and 100 %: 111 K of
    // a base of 1 K gives 100, and -5 K gives 0. A base of 0 gives 0 instead of a division.
    struct Case {
        int64_t freeK, baseK;
        bool heldToBase;
        double angle;
        int64_t percent;
    } cases[] = {
        {672, 640, false, 378, 105},   {672, 640, true, 360, 100},
        {111, 1, true, 360, 100}, // was 11100 %
        {488392, 625, true, 360, 100}, {25165824, 33554432, true, 270, 75},
        {-5, 640, true, 0, 0},         {600, 0, true, 0, 0},
    };
    for (const Case& c : cases) {
        const MemoryShare share = memoryShare(c.freeK, c.baseK, c.heldToBase);
        // Compared without a tolerance although the angle is a double. The pies truncate it, so a
        // value a hair under 378 would be drawn as 377.
        EXPECT_EQ(share.angle, c.angle) << c.freeK << " of " << c.baseK;
        EXPECT_EQ(share.percent, c.percent) << c.freeK << " of " << c.baseK;
    }
}

// A K figure moves to the next unit above five digits and a byte figure above seven, dividing by
// 1024 and cutting the rest: 100000 K becomes 97 M, and 10000000 bytes become 9765 KBytes. The
// step repeats until the figure fits.
TEST(DashboardCharts, AMemoryFigureBeyondItsPlaceTakesTheNextUnit) {
    struct Case {
        int64_t freeK, freeBytes;
        // Extended memory arrives as text, yet it changes unit by the same rule as the other K
        // figures.
        const char* extended;
        std::vector<std::string> texts; // low line, ext line, pie figure, byte line
    };
    const Case cases[] = {
        // A PC's figures as they always were.
        {598,
         612480,
         "7168",
         {"598", "K Low memory", "7168", "K Ext memory ", "598", "K", "612480", "Bytes"}},
        // Five digits of K and seven of bytes are the widest kept.
        {99999,
         9999999,
         "99999",
         {"99999", "K Low memory", "99999", "K Ext memory ", "99999", "K", "9999999", "Bytes"}},
        {100000,
         10000000,
         "100000",
         {"97", "M Low memory", "97", "M Ext memory ", "97", "M", "9765", "KBytes"}},
        // 4 TB: K, then M, then G.
        {4294967296,
         4398046511104,
         "4294967296",
         {"4096", "G Low memory", "4096", "G Ext memory ", "4096", "G", "4194304", "MBytes"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.freeK);
        SystemProfile p = memoryProfile(c.freeK);
        // Replaces the bytes derived from freeK, so that each limit is met exactly: 99999 K would
        // otherwise come with 102398976 bytes instead of 9999999.
        p.freeMemoryBytes = c.freeBytes;
        p.extendedMemoryText = c.extended;
        DashboardRig rig(Adapter::VGA, 640);
        const auto texts = drawnTexts(drawCharts(rig, disketteReport(), p));
        ASSERT_GE(texts.size(), 11u);
        std::vector<std::string> expected;
        for (const auto& t : c.texts)
            expected.push_back("\"" + t + "\"");
        // Entries 4 to 6 are "MEM", the percentage and "% free". They carry no unit and are left
        // out.
        EXPECT_THAT((std::vector<std::string>{texts[0], texts[1], texts[2], texts[3], texts[7],
                                              texts[8], texts[9], texts[10]}),
                    ElementsAreArray(expected));
    }
}

// The layout hangs on two values. With midY 65 lower, the pies, legend bars and headline move up
// by 65, and with maxY 130 lower, the columns and byte line move up by 130. The columns keep their
// 200 pixels, and the drive pie's radius stays half of midY, 87 instead of 119.
TEST(DashboardCharts, SamePositionsOn640x350WithTheHeadlineAboveTheScreen) {
    DashboardRig rig(Adapter::EGA);
    // Every position expected below follows from these two values, so a wrong screen size stops
    // the test here and not in a row of misleading mismatches.
    ASSERT_EQ(rig.view.maxY, 349);
    ASSERT_EQ(rig.view.midY, 174);
    const auto items = drawCharts(rig, disketteReport(), memoryProfile(600));
    EXPECT_THAT(itemsStartingWith(items, "pieslice"),
                ElementsAre("pieslice 159 174 0 182 87 fill 7/2 colour 15",
                            "pieslice 159 174 182 360 87 fill 1/14 colour 15",
                            "pieslice 354 174 0 337 40 fill 7/9 colour 15",
                            "pieslice 354 174 337 360 40 fill 1/5 colour 15"));
    EXPECT_THAT(itemsStartingWith(items, "bar3d"),
                ElementsAre("bar3d 399 230 439 329 15 1 fill 1/14 colour 11",
                            "bar3d 479 227 519 329 15 1 fill 7/2 colour 11",
                            "bar3d 559 129 599 329 15 1 fill 9/4 colour 11"));
    // The headline sits 220 above midY, and 174 - 220 = -46. The call is still made with the
    // negative row.
    EXPECT_THAT(itemsStartingWith(items, "outtext \"49\""),
                ElementsAre("outtext \"49\" at 169 -46 font 1 ratio 4/2 3/2 colour 11"));
    EXPECT_THAT(itemsStartingWith(items, "outtext \"716800\""),
                ElementsAre("outtext \"716800\" at 79 234 font 2 ratio 3/2 3/2 colour 11"));
    // The space after "bar" keeps the bar3d columns out of the match.
    EXPECT_THAT(itemsStartingWith(items, "bar "),
                ElementsAre("bar 339 14 369 44 fill 1/14", "bar 339 54 369 84 fill 7/2",
                            "bar 339 94 369 124 fill 9/4"));
}

} // namespace
} // namespace orb
