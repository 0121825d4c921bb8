/*
 * Multiplies a free-space record's cluster and sector counts into byte figures, then derives from
 * these the K and M values, legend texts, pie angle and free percentage of a DriveReport. Each
 * product is formed twice, as a double for the arithmetic and as a 64-bit integer for exact
 * digits. computeDriveReport calls driveBytes first and builds the rest on its result.
 */
#include "dashboard/drive_stats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>

#include "core/helpers.h"
#include "dashboard/figure_units.h"

namespace orb {

namespace {

// Toward zero; a figure beyond the 64-bit range keeps its double value whole.
std::string decimalText(double value) {
    double whole = std::trunc(value);
    // 9.0e18 lies just under 2^63, so the cast cannot overflow.
    if (std::fabs(whole) < 9.0e18) return std::to_string(static_cast<int64_t>(whole));
    // The largest double has 309 digits before the point, so 400 characters hold it and the
    // terminator.
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.0f", whole);
    return buf;
}

// A product of three counts, or nothing when it leaves the 64-bit range.
std::optional<uint64_t> exactProduct(uint64_t a, uint64_t b, uint64_t c) {
    uint64_t product = 0;
    if (__builtin_mul_overflow(a, b, &product) || __builtin_mul_overflow(product, c, &product))
        return std::nullopt;
    return product;
}

ByteFigure byteFigure(std::optional<uint64_t> exact, double value) {
    return {value, exact ? std::to_string(*exact) : decimalText(value)};
}

// Chooses M above `limitM`, else K; a host's figure of more than five digits goes on to G, T and
// beyond. Only the label's first letter names the unit.
void legendFigure(double figureM, double figureK, double limitM, std::string& text,
                  std::string& label) {
    // Strictly above: with a limit of 2, exactly 2 M is still shown as 2048 K.
    const bool mega = figureM > limitM;
    double figure = mega ? figureM : figureK;
    // fitFigure divides `figure` in place: 150000 M becomes 146.48 G, and the text "146".
    const int unit = fitFigure(figure, mega ? kUnitM : kUnitK, static_cast<double>(kFigureLimit));
    text = decimalText(figure);
    // The rest of the label must already be in place; an empty label stays empty.
    if (!label.empty()) label[0] = unitPrefix(unit)[0];
}

} // namespace

DriveBytes driveBytes(const DiskFree& record) {
    DriveBytes bytes;
    // A record with nothing to divide by shows as an empty drive of no size.
    if (record.totalClusters == 0 || record.bytesPerSector == 0 || record.sectorsPerCluster == 0)
        return bytes;
    const auto bytesPerSector = static_cast<double>(record.bytesPerSector);
    const auto sectorsPerCluster = static_cast<double>(record.sectorsPerCluster);
    const double free =
        static_cast<double>(record.availableClusters) * bytesPerSector * sectorsPerCluster;
    const double total =
        static_cast<double>(record.totalClusters) * bytesPerSector * sectorsPerCluster;
    const std::optional<uint64_t> exactFree =
        exactProduct(record.availableClusters, record.bytesPerSector, record.sectorsPerCluster);
    const std::optional<uint64_t> exactTotal =
        exactProduct(record.totalClusters, record.bytesPerSector, record.sectorsPerCluster);
    bytes.free = byteFigure(exactFree, free);
    bytes.total = byteFigure(exactTotal, total);
    // Stays empty when either product overflowed; used then comes from the doubles, also held at
    // 0.
    std::optional<uint64_t> exactUsed;
    if (exactFree && exactTotal)
        exactUsed = *exactTotal >= *exactFree ? *exactTotal - *exactFree : 0;
    const double used = exactUsed ? static_cast<double>(*exactUsed) : std::max(0.0, total - free);
    bytes.used = byteFigure(exactUsed, used);
    return bytes;
}

void computeDriveReport(const DiskFree& record, DriveReport& report) {
    report.availableClusters = record.availableClusters;
    report.totalClusters = record.totalClusters;
    report.bytesPerSector = record.bytesPerSector;
    report.sectorsPerCluster = record.sectorsPerCluster;

    const DriveBytes bytes = driveBytes(record);
    // True just for a record driveBytes rejected, as three non-zero counts multiply to at least 1.
    const bool empty = bytes.total.value == 0;

    report.freeBytes = bytes.free.value;
    report.freeK = bytes.free.value / 1024;
    report.totalK = bytes.total.value / 1024;
    report.freeM = report.freeK / 1024;
    report.totalM = report.totalK / 1024;
    report.usedK = report.totalK - report.freeK;
    report.usedM = report.totalM - report.freeM;

    report.freeBytesText = bytes.free.text;

    // Free and used turn to M above 2 M, the total only above 10 M, so a 5 M total reads 5120 K.
    legendFigure(report.freeM, report.freeK, 2.0, report.freeFigureText, report.freeLabel);
    legendFigure(report.usedM, report.usedK, 2.0, report.usedFigureText, report.usedLabel);
    legendFigure(report.totalM, report.totalK, 10.0, report.totalFigureText, report.totalLabel);

    if (empty) {
        report.usedAngle = 0;
        report.freePercent = 0;
    } else {
        // With 2000 K in total and 500 K free, 1500 * 360 / 2000 gives 270 degrees and the free
        // share is 25 per cent.
        report.usedAngle = report.usedK * 360 / report.totalK;
        report.freePercent = static_cast<int16_t>(truncated(report.freeK / report.totalK * 100));
    }
    report.freePercentText = std::to_string(report.freePercent);
}

} // namespace orb
