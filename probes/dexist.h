#pragma once
#include "machine/machine.h"

namespace orb {

// Whether a drive can be shown: 0 absent, 1 present and local, 2 present and remote.
int dexist(Machine& machine, char letter);

} // namespace orb
