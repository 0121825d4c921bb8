/*
 * Draws three hatched pie slices per pass for 40 passes, their centres, angles and radii following
 * s and the colour, until a waiting key stops it.
 */
#include "core/helpers.h"
#include "savers/savers.h"

namespace orb {

using namespace bgi;

SaverResult runPieSaver(Machine& machine, Graphics& gfx, ViewState& view, int16_t& colour) {
    // Read once and not renewed here, so the slices use whatever random pair an earlier saver left
    // in the view.
    const int r = view.randomValue;
    const int f = view.randomFifteenth;
    for (int16_t s = 200; s < 600; s = static_cast<int16_t>(s + 10)) {
        stepColour(colour);
        if (keyWaiting(machine)) return SaverResult::Stopped;
        const int c = colour;
        gfx.setcolor(WHITE);
        gfx.setfillstyle(HATCH_FILL, c);
        // Centre x and radius shrink together from 410 to 20 as s grows.
        gfx.pieslice(610 - s, 20 * c, 25, s / 2, 610 - s);
        gfx.setcolor(YELLOW);
        gfx.setfillstyle(HATCH_FILL, c - 1);
        gfx.pieslice(r / 3 + 250, s / c, 25, f + 280, s / 2);
        gfx.setcolor(BLUE);
        gfx.setfillstyle(HATCH_FILL, c + 1);
        gfx.pieslice(s / c, s + f, 25, 360, s);
        machine.delay(300);
    }
    return SaverResult::Completed;
}

} // namespace orb
