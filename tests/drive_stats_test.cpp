// The drive figures: units, truncation, the legend texts, angle and share.
#include <gtest/gtest.h>

#include "dashboard/drive_stats.h"

namespace orb {
namespace {

struct StatsCase {
    const char* name;
    DiskFree record; // available, total, bytes per sector, sectors per cluster
    std::string freeBytes, freeLegend, usedLegend, totalLegend;
    // Truncated, not rounded: 19712 of 20480 clusters is 96.25 percent and gives 96.
    int16_t freePercent;
    // Degrees of the full circle, worked out from the untruncated sizes.
    double usedAngle;
};

// A legend entry as the screen shows it: the figure followed by its label.
std::string legend(const std::string& figure, const std::string& label) {
    return figure + label;
}

TEST(DriveStats, FiguresUnitsAndTexts) {
    // Each figure picks its own unit and is then truncated. Free and used change to M above 2048K,
    // the total only above 10240K. With 201 of 400 sectors free, 100.5K and 99.5K become 100K and
    // 99K beside a total of 200K, so the three need not add up. On the 40M drive, 39424K free is
    // 38.5M and shows as 38M, while 1536K used stays in K.
    const StatsCase cases[] = {
        {"1.44M diskette, empty",
         {2847, 2847, 512, 1},
         "1457664",
         "1423K FREE",
         "0K USED",
         "1423K TOTAL",
         100,
         0.0},
        {"1.44M, 1400 free",
         {1400, 2847, 512, 1},
         "716800",
         "700K FREE",
         "723K USED",
         "1423K TOTAL",
         49,
         723.5 * 360 / 1423.5},
        {"40M, mixed units",
         {19712, 20480, 512, 4},
         "40370176",
         "38M FREE",
         "1536K USED",
         "40M TOTAL",
         96,
         1536.0 * 360 / 40960},
        {"figures that do not add up",
         {201, 400, 512, 1},
         "102912",
         "100K FREE",
         "99K USED",
         "200K TOTAL",
         50,
         99.5 * 360 / 200},
        {"full drive", {0, 2847, 512, 1}, "0", "0K FREE", "1423K USED", "1423K TOTAL", 0, 360.0},
        {"free exactly 2M stays K",
         {1024, 4000, 512, 4},
         "2097152",
         "2048K FREE",
         "5M USED",
         "8000K TOTAL",
         25,
         5952.0 * 360 / 8000},
        {"one cluster more: M",
         {1025, 4000, 512, 4},
         "2099200",
         "2M FREE",
         "5M USED",
         "8000K TOTAL",
         25,
         (8000.0 - 2050) * 360 / 8000},
        {"used exactly 2M stays K",
         {100, 1124, 512, 4},
         "204800",
         "200K FREE",
         "2048K USED",
         "2248K TOTAL",
         8,
         2048.0 * 360 / 2248},
        {"used one cluster above 2M",
         {100, 1125, 512, 4},
         "204800",
         "200K FREE",
         "2M USED",
         "2250K TOTAL",
         8,
         2050.0 * 360 / 2250},
        {"total exactly 10M stays K",
         {0, 5120, 512, 4},
         "0",
         "0K FREE",
         "10M USED",
         "10240K TOTAL",
         0,
         360.0},
        {"total above 10M", {0, 5121, 512, 4}, "0", "0K FREE", "10M USED", "10M TOTAL", 0, 360.0},
    };
    for (const StatsCase& c : cases) {
        DriveReport report;
        // Set beforehand so that the check below can show that the computation leaves it alone.
        report.driveKind = 2;
        computeDriveReport(c.record, report);
        EXPECT_EQ(report.freeBytesText, c.freeBytes) << c.name;
        EXPECT_EQ(legend(report.freeFigureText, report.freeLabel), c.freeLegend) << c.name;
        EXPECT_EQ(legend(report.usedFigureText, report.usedLabel), c.usedLegend) << c.name;
        EXPECT_EQ(legend(report.totalFigureText, report.totalLabel), c.totalLegend) << c.name;
        EXPECT_EQ(report.freePercent, c.freePercent) << c.name;
        EXPECT_EQ(report.freePercentText, std::to_string(c.freePercent)) << c.name;
        // The 1400-free diskette must use 723.5K of 1423.5K here; the truncated 723 and 1423 of
        // the legend would give a different angle.
        EXPECT_DOUBLE_EQ(report.usedAngle, c.usedAngle) << c.name;
        EXPECT_EQ(report.driveKind, 2) << c.name << ": not ours to set";
        EXPECT_EQ(report.totalClusters, c.record.totalClusters) << c.name;
    }
}

TEST(DriveStats, DisketteFiguresInDetail) {
    DriveReport report;
    computeDriveReport({1400, 2847, 512, 1}, report);
    EXPECT_DOUBLE_EQ(report.freeBytes, 716800);
    EXPECT_DOUBLE_EQ(report.freeK, 700);
    // 2847 sectors of 512 bytes are 1457664 bytes, which is 1423.5K: the half is lost only in the
    // texts.
    EXPECT_DOUBLE_EQ(report.totalK, 1423.5);
    EXPECT_DOUBLE_EQ(report.usedK, 723.5);
    // The expected angle is written to two decimals, hence a tolerance of half the last one.
    EXPECT_NEAR(report.usedAngle, 182.97, 0.005);
    EXPECT_DOUBLE_EQ(report.totalM, 1423.5 / 1024);
}

TEST(DriveStats, OnlyTheFirstLetterOfALabelIsRewritten) {
    DriveReport report;
    // The longer label shows that everything after the unit letter survives.
    report.freeLabel = "K FREE and more";
    computeDriveReport({19712, 20480, 512, 4}, report);
    EXPECT_EQ(report.freeLabel, "M FREE and more");
    // The same report is used again on purpose. One cluster is 2K, so the M left by the previous
    // call has to be replaced.
    computeDriveReport({1, 20480, 512, 4}, report); // the next drive takes K again
    EXPECT_EQ(report.freeLabel, "K FREE and more");
    EXPECT_EQ(report.totalLabel, "M TOTAL");
}

TEST(DriveStats, RecordsWithNothingToDivideByShowZero) {
    // Total clusters, bytes per sector and sectors per cluster are each zero in some record. The
    // second has 10 clusters available, which would be 40960 bytes, yet with a total of zero its
    // free figures must be 0 as well.
    const DiskFree records[] = {
        {0, 0, 512, 8}, {10, 0, 512, 8}, {10, 20, 0, 8}, {10, 20, 512, 0}, {0, 0, 0, 0}};
    for (const DiskFree& record : records) {
        DriveReport report;
        // A value that could not come from these records shows that the angle is written even when
        // there is nothing to divide by.
        report.usedAngle = 99;
        computeDriveReport(record, report);
        std::string where = std::to_string(record.availableClusters) + "/" +
                            std::to_string(record.totalClusters) + "/" +
                            std::to_string(record.bytesPerSector) + "/" +
                            std::to_string(record.sectorsPerCluster);
        EXPECT_EQ(report.freeBytesText, "0") << where;
        EXPECT_EQ(legend(report.freeFigureText, report.freeLabel), "0K FREE") << where;
        EXPECT_EQ(legend(report.usedFigureText, report.usedLabel), "0K USED") << where;
        EXPECT_EQ(legend(report.totalFigureText, report.totalLabel), "0K TOTAL") << where;
        EXPECT_EQ(report.usedAngle, 0.0) << where;
        EXPECT_EQ(report.freePercent, 0) << where;
        EXPECT_EQ(report.freePercentText, "0") << where;
    }
}

TEST(DriveStats, HostDisksBeyondTwoGigabytesKeepTheirFullFigures) {
    // 4 TB in 4096-byte clusters (as statvfs gives them), a quarter free. The byte count is
    // whole; the legend figures beyond five digits of M are shown in G, never wrapped.
    const uint64_t total = 1000000000ull; // 4096000000000 bytes
    // Slightly more than a quarter, so the byte count has uneven low digits to get right:
    // 250000123 * 4096 = 1024000503808.
    const uint64_t available = 250000123ull;
    DriveReport report;
    computeDriveReport({available, total, 4096, 1}, report);
    EXPECT_EQ(report.freeBytesText, "1024000503808");
    // 4096000000000 bytes are 3906250M, which has seven digits, so the figure is divided by 1024
    // once more: 3814.7, shown as 3814G.
    EXPECT_EQ(legend(report.totalFigureText, report.totalLabel), "3814G TOTAL");
    EXPECT_EQ(legend(report.freeFigureText, report.freeLabel), "953G FREE");
    EXPECT_EQ(legend(report.usedFigureText, report.usedLabel), "2861G USED");
    EXPECT_EQ(report.totalM, 3906250.0) << "the report keeps its M figures";
    EXPECT_EQ(report.freePercent, 25);

    // A free byte count past 2^53, where a double would no longer be exact.
    computeDriveReport({(1ull << 53) + 1, (1ull << 54), 1, 1}, report);
    // The nearest double is 9007199254740992, so the text cannot have passed through one.
    EXPECT_EQ(report.freeBytesText, "9007199254740993");
}

TEST(DriveStats, ALegendFigureBeyondFiveDigitsTakesTheNextUnit) {
    struct Case {
        const char* name;
        DiskFree record;
        std::string freeLegend, totalLegend;
    };
    // A figure moves to the next unit only when it exceeds 99999, not as soon as it reaches 1024:
    // 99328M stays in M and 1024T stays in T. 100000M is divided by 1024 to 97.66 and shown as
    // 97G. Free and total still choose separately, so 1K FREE can stand beside a total in M.
    const Case cases[] = {
        // 99999 M is the widest figure kept in M; one M more is shown as 97G.
        {"99999M", {99999, 99999, 1024, 1024}, "99999M FREE", "99999M TOTAL"},
        {"100000M", {100000, 100000, 1024, 1024}, "97G FREE", "97G TOTAL"},
        // 4 TB in 512-byte sectors: 3814697 M, shown as 3725 G.
        {"4 TB", {0, 7812500000ull, 512, 1}, "0K FREE", "3725G TOTAL"},
        {"97 GB", {2, 203423744ull, 512, 1}, "1K FREE", "99328M TOTAL"},
        // 1 PB (2^50 bytes): 1024 T; 100,000 G and more go on to T.
        {"1 PB", {1ull << 37, 1ull << 38, 4096, 1}, "512T FREE", "1024T TOTAL"},
        {"99999G", {99999, 99999, 1u << 30, 1}, "99999G FREE", "99999G TOTAL"},
        {"100000G", {100000, 100000, 1u << 30, 1}, "97T FREE", "97T TOTAL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DriveReport report;
        computeDriveReport(c.record, report);
        EXPECT_EQ(legend(report.freeFigureText, report.freeLabel), c.freeLegend);
        EXPECT_EQ(legend(report.totalFigureText, report.totalLabel), c.totalLegend);
    }
}

TEST(DriveStats, FiguresPastEveryIntegerStillBecomeText) {
    // Nothing wraps and nothing is undefined when a product leaves the 64-bit range.
    DriveReport report;
    // All four fields take the largest 64-bit value, so even the product of two of them no longer
    // fits in 64 bits.
    const uint64_t huge = ~0ull;
    computeDriveReport({huge, huge, huge, huge}, report);
    EXPECT_EQ(report.freeBytesText.size(), 58u); // (2^64 - 1)^3, about 6.3e57
    // Available equals total, so the share must be exactly 100, although available times 100 would
    // not fit in 64 bits.
    EXPECT_EQ(report.freePercent, 100);
    // The five-digit limit gives way here: there is no further unit, so the figure stays in E
    // however long it is.
    EXPECT_EQ(report.freeLabel[0], 'E') << "the largest unit takes what is left";
}

} // namespace
} // namespace orb
