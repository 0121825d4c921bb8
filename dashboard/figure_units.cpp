/*
 * Moves a figure up in steps of 1024 until it fits its limit or the units run out at E.
 */
#include "dashboard/figure_units.h"

#include <cmath>

namespace orb {

namespace {

constexpr char kUnitLetters[] = "KMGTPE";
constexpr int kLargestUnit = 6;

} // namespace

UnitFigure fitFigure(uint64_t value, int unit, uint64_t limit) {
    while (value > limit && unit < kLargestUnit) {
        value /= 1024;
        ++unit;
    }
    return {value, unit};
}

int fitFigure(double& figure, int unit, double limit) {
    // Compares the whole part, so 99999.7 still fits a limit of 99999.
    while (std::trunc(figure) > limit && unit < kLargestUnit) {
        figure /= 1024;
        ++unit;
    }
    return unit;
}

std::string unitPrefix(int unit) {
    if (unit < 1 || unit > kLargestUnit) return "";
    return std::string(1, kUnitLetters[unit - 1]);
}

} // namespace orb
