#pragma once
#include <cstdint>
#include <string>

#include "platform/machine.h"

namespace orb {

// The processor module's public bytes, written only by cputype.
extern uint8_t cpu_type;
extern uint8_t fpu_type;

// Processor class in the high byte, coprocessor kind in the low byte. Leaves the caller's flags
// as they were.
uint16_t cputype(Machine& machine);

// "8088", " ", "286", "386", "486", "Pentium", " " by class.
std::string processorName(int16_t cpuClass);

} // namespace orb
