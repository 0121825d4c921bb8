#include "dashboard/drive_stats.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "core/helpers.h"
#include "dashboard/figure_units.h"

namespace orb {

namespace {

// Toward zero; a figure beyond the 64-bit range keeps its double value whole.
std::string decimalText(double value) {
    double whole = std::trunc(value);
    if (std::fabs(whole) < 9.0e18) return std::to_string(static_cast<int64_t>(whole));
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.0f", whole);
    return buf;
}

// The free byte count as an exact integer when the product fits 64 bits.
std::string freeBytesDecimal(const DiskFree& record, double freeBytes) {
    uint64_t product = 0;
    if (!__builtin_mul_overflow(record.availableClusters, record.bytesPerSector, &product) &&
        !__builtin_mul_overflow(product, record.sectorsPerCluster, &product))
        return std::to_string(product);
    return decimalText(freeBytes);
}

// Chooses M above `limitM`, else K; a host's figure of more than five digits goes on to G, T and
// beyond. Only the label's first letter names the unit.
void legendFigure(double figureM, double figureK, double limitM, std::string& text,
                  std::string& label) {
    const bool mega = figureM > limitM;
    double figure = mega ? figureM : figureK;
    const int unit = fitFigure(figure, mega ? kUnitM : kUnitK, static_cast<double>(kFigureLimit));
    text = decimalText(figure);
    if (!label.empty()) label[0] = unitPrefix(unit)[0];
}

} // namespace

void computeDriveReport(const DiskFree& record, DriveReport& report) {
    report.availableClusters = record.availableClusters;
    report.totalClusters = record.totalClusters;
    report.bytesPerSector = record.bytesPerSector;
    report.sectorsPerCluster = record.sectorsPerCluster;

    // A record with nothing to divide by shows as an empty drive of no size.
    bool empty =
        record.totalClusters == 0 || record.bytesPerSector == 0 || record.sectorsPerCluster == 0;

    double bytesPerSector = static_cast<double>(record.bytesPerSector);
    double sectorsPerCluster = static_cast<double>(record.sectorsPerCluster);
    double freeBytes =
        empty ? 0.0
              : static_cast<double>(record.availableClusters) * bytesPerSector * sectorsPerCluster;
    double totalBytes =
        empty ? 0.0
              : static_cast<double>(record.totalClusters) * bytesPerSector * sectorsPerCluster;

    report.freeBytes = freeBytes;
    report.freeK = freeBytes / 1024;
    report.totalK = totalBytes / 1024;
    report.freeM = report.freeK / 1024;
    report.totalM = report.totalK / 1024;
    report.usedK = report.totalK - report.freeK;
    report.usedM = report.totalM - report.freeM;

    report.freeBytesText = empty ? "0" : freeBytesDecimal(record, freeBytes);

    legendFigure(report.freeM, report.freeK, 2.0, report.freeFigureText, report.freeLabel);
    legendFigure(report.usedM, report.usedK, 2.0, report.usedFigureText, report.usedLabel);
    legendFigure(report.totalM, report.totalK, 10.0, report.totalFigureText, report.totalLabel);

    if (empty) {
        report.usedAngle = 0;
        report.freePercent = 0;
    } else {
        report.usedAngle = report.usedK * 360 / report.totalK;
        report.freePercent = static_cast<int16_t>(truncated(report.freeK / report.totalK * 100));
    }
    report.freePercentText = std::to_string(report.freePercent);
}

} // namespace orb
