#pragma once
#include <cstdint>
#include <string>

#include "platform/machine.h"

namespace orb {

uint16_t iswin1(Machine& machine); // the raw answer of the Windows checks
int16_t iswin(Machine& machine);   // the environment index 0-6
// CD-ROM extensions check: the number of drive letters and the first drive, 0 = A.
void CheckCD2F(Machine& machine, int16_t& CDRomLoaded, int16_t& CDRomDrive);
// The DOS version (function 30h): major and minor.
void dosVersion(Machine& machine, int& major, int& minor);

} // namespace orb
