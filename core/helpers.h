#pragma once
#include <cstdint>

#include "machine/machine.h"

namespace orb {

// ASCII lower-case letters to capitals; every other value (codes 128-255 too) unchanged.
char uppercase(char c);

// The letter of a drive number, 1 = A; one past Z gives '['.
char letterOf(int number);

// A value from 0 to n - 1: (rand() * n) / 32768 in 32-bit signed arithmetic.
int16_t random(Machine& machine, int16_t n);

// Truncates toward zero. A figure that is not a number (a zero total or base) counts as 0, and one
// beyond the 64-bit range is held at its end, so the conversion is always defined.
int64_t truncated(double value);

// The key test of the main loop and the savers: a key is waiting (bioskey 1).
bool keyWaiting(Machine& machine);

} // namespace orb
