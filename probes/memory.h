#pragma once
#include <cstdint>

#include "machine/machine.h"

namespace orb {

// The largest block of conventional memory DOS could allocate, in bytes, or 0.
uint64_t Get_Available_Memory(Machine& machine);
// Installed extended memory in K, from the CMOS (registers 18h high, 17h low); widened on a host
// whose memory does not fit 16 bits.
uint64_t getInstalledExtendedMemory(Machine& machine);

} // namespace orb
