#include "machine/sim/civil_time.h"

namespace orb {

namespace {
int64_t floorDiv(int64_t a, int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}
} // namespace

// Counts in 400-year eras that begin on 1 March, so that the leap day ends its year.
int64_t daysFromCivil(int64_t year, int month, int day) {
    year -= month <= 2;
    int64_t era = floorDiv(year, 400);
    int64_t yearOfEra = year - era * 400;
    int64_t monthFromMarch = (month + 9) % 12;
    int64_t dayOfYear = (153 * monthFromMarch + 2) / 5 + day - 1;
    int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

LocalTime brokenDownTime(int64_t seconds) {
    int64_t days = floorDiv(seconds, 86400);
    int64_t secondOfDay = seconds - days * 86400;
    LocalTime t;
    t.hour = static_cast<int>(secondOfDay / 3600);
    t.min = static_cast<int>(secondOfDay / 60 % 60);
    t.sec = static_cast<int>(secondOfDay % 60);
    t.wday = static_cast<int>(floorDiv(days + 4, 7) * -7 + days + 4); // 1970-01-01 was a Thursday

    int64_t z = days + 719468;
    int64_t era = floorDiv(z, 146097);
    int64_t dayOfEra = z - era * 146097;
    int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
    int day = static_cast<int>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
    int month = static_cast<int>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
    int64_t year = yearOfEra + era * 400 + (month <= 2);
    t.mday = day;
    t.mon = month - 1;
    t.year = static_cast<int>(year - 1900);
    return t;
}

} // namespace orb
