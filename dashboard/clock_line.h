#pragma once
#include <cstdint>
#include <string>

#include "core/records.h"
#include "graphics/graphics.h"
#include "machine/machine.h"

namespace orb {

// "Sun Jan 02 09:05:07 1994\n": weekday, month, two-digit day, time, year.
std::string timeText(const LocalTime& t);

// The date line and the time line for the calendar time `seconds`. When the date differs from the
// one shown (view.dateShown, "" on a screen just opened), the old date's band is blanked first.
void drawClockLine(Graphics& gfx, Machine& machine, int64_t seconds, ViewState& view);

} // namespace orb
