#pragma once
#include <cstdint>
#include <string>

#include "machine/machine.h"

namespace orb {

// Processor class in the high byte, coprocessor kind in the low byte. Leaves the caller's flags
// as they were.
uint16_t cputype(Machine& machine);

// "8088", " ", "286", "386", "486", "Pentium", " " by class.
std::string processorName(int16_t cpuClass);

} // namespace orb
