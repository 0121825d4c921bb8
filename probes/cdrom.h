#pragma once
#include <cstdint>

#include "machine/machine.h"

namespace orb {

// CD-ROM extensions check: the number of drive letters and the first drive, 0 = A.
void CheckCD2F(Machine& machine, int16_t& CDRomLoaded, int16_t& CDRomDrive);

} // namespace orb
