#pragma once
#include <csetjmp>

namespace orb {

// A fault inside SDL's start-up (seen with a compositor that has no seat: a write through a null
// pointer) ends the start-up instead of the process: while the guard is armed, a fault on the
// arming thread jumps back to `gFaultReturn`, taken with sigsetjmp(gFaultReturn, 1) before
// arming. The code between may own no C++ object, and SDL, left as the fault found it, is never
// called again.
extern sigjmp_buf gFaultReturn;
void armFaultGuard();
// Puts the handlers that were there before back; returns the signal that jumped back, or 0.
int disarmFaultGuard();

} // namespace orb
