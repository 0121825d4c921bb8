#pragma once
#include <cstdint>
#include <string>

namespace orb {

// A figure too wide for its place on the dashboard is shown in the next larger unit, each 1024
// of the one before: bytes, K, M, G, T, P, E. Only a host's figures ever get that wide; every
// figure a PC can report stays in the unit it has always been shown in.

// The most digits a legend or memory figure keeps in K, M or G before it takes the next unit.
inline constexpr uint64_t kFigureLimit = 99999;
// The free-memory byte line has room for seven digits under the memory pie.
inline constexpr uint64_t kByteLineLimit = 9999999;

// Units as steps up from bytes: 0 bytes, 1 K, 2 M, 3 G, 4 T, 5 P, 6 E.
inline constexpr int kUnitK = 1;
inline constexpr int kUnitM = 2;

struct UnitFigure {
    uint64_t value;
    int unit;
};

// Divides `value` by 1024, truncating, and steps the unit up while the value is above `limit`
// and a larger unit exists.
UnitFigure fitFigure(uint64_t value, int unit, uint64_t limit);

// The same for a figure in double (a drive's figures): `figure` is divided by 1024 while its whole
// part is above `limit`; the unit reached is returned.
int fitFigure(double& figure, int unit, double limit);

// "" for bytes, then "K", "M", "G", "T", "P", "E".
std::string unitPrefix(int unit);

} // namespace orb
