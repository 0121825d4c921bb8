#pragma once
#include <cstdint>

#include "core/records.h"
#include "machine/machine.h"

namespace orb {

// The largest block of conventional memory DOS could allocate, in bytes, or 0.
uint64_t Get_Available_Memory(Machine& machine);
// Installed extended memory in K, from the CMOS (registers 18h high, 17h low); widened on a host
// whose memory does not fit 16 bits.
uint64_t getInstalledExtendedMemory(Machine& machine);

// The profile's free conventional memory from the largest free block: that block plus 112656
// bytes, and the same in whole K.
void setFreeMemory(SystemProfile& profile, uint64_t largestBlockBytes);
// Both memory figures of the profile measured again, for a machine whose memory changes while the
// dashboard shows it.
void measureMemory(Machine& machine, SystemProfile& profile);

} // namespace orb
