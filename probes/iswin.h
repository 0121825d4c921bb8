#pragma once
#include <cstdint>
#include <string>

#include "machine/machine.h"

namespace orb {

uint16_t iswin1(Machine& machine); // the raw answer of the Windows checks
int16_t iswin(Machine& machine);   // the environment index 0-6
// The DOS version (function 30h), major and minor, shown with the environment.
void dosVersion(Machine& machine, int& major, int& minor);

} // namespace orb
