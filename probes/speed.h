#pragma once
#include <cstdint>
#include <string>

#include "machine/machine.h"

namespace orb {

// Clocks of one timed instruction, by processor class 0-5.
inline constexpr int16_t kCycleTable[6] = {165, 165, 25, 103, 42, 42};

uint16_t speed286(Machine& machine); // ticks of 20 16-bit signed divisions
uint16_t speed386(Machine& machine); // ticks of 20 32-bit bit scans

// Measures the clock once and forms the whole-MHz text and the two-digit hundredths text.
void measureCpuSpeed(Machine& machine, int16_t cpuClass, std::string& wholeText,
                     std::string& hundredthsText);

} // namespace orb
