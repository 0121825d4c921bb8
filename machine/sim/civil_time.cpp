/*
 * Converts between calendar dates and counts since 1970 with the chrono calendar types, with no
 * time zone step in either direction.
 */
#include "machine/sim/civil_time.h"

#include <chrono>

namespace orb {

namespace cal = std::chrono;

int64_t daysFromCivil(int64_t year, int month, int day) {
    const cal::year_month_day date{cal::year{static_cast<int>(year)},
                                   cal::month{static_cast<unsigned>(month)},
                                   cal::day{static_cast<unsigned>(day)}};
    return cal::sys_days{date}.time_since_epoch().count();
}

LocalTime brokenDownTime(int64_t seconds) {
    const cal::sys_seconds at{cal::seconds{seconds}};
    // Floor rounds towards the earlier day, so -1 second falls on 1969-12-31 at 23:59:59.
    const cal::sys_days day = cal::floor<cal::days>(at);
    const cal::year_month_day date{day};
    const cal::hh_mm_ss time{at - day};
    LocalTime t;
    t.hour = static_cast<int>(time.hours().count());
    t.min = static_cast<int>(time.minutes().count());
    t.sec = static_cast<int>(time.seconds().count());
    t.wday = static_cast<int>(cal::weekday{day}.c_encoding());
    t.mday = static_cast<int>(static_cast<unsigned>(date.day()));
    // Months count from 0 and years from 1900, as in C's struct tm: January 1994 gives 0 and 94.
    t.mon = static_cast<int>(static_cast<unsigned>(date.month())) - 1;
    t.year = static_cast<int>(date.year()) - 1900;
    return t;
}

} // namespace orb
