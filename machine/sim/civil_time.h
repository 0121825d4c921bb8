#pragma once
#include <cstdint>

#include "machine/machine.h"

namespace orb {

// Calendar arithmetic of the described machine's clock, independent of the host's time zone:
// the machine's local time is counted as if it were UTC.

// Days since 1970-01-01 of a proleptic Gregorian date (month 1-12, year within +-32767).
int64_t daysFromCivil(int64_t year, int month, int day);
// Seconds since 1970 broken down into date, time and weekday.
LocalTime brokenDownTime(int64_t seconds);

} // namespace orb
