#include "core/helpers.h"
#include "savers/savers.h"

namespace orb {

using namespace bgi;

namespace {

// Centre first (x before y), then outline and solid fill in one colour.
void solidEllipse(Machine& machine, Graphics& gfx, int xBound, int yBound, int colour, int xr,
                  int yr) {
    const int16_t x = random(machine, static_cast<int16_t>(xBound));
    const int16_t y = random(machine, static_cast<int16_t>(yBound));
    gfx.setcolor(colour);
    gfx.setfillstyle(SOLID_FILL, colour);
    gfx.fillellipse(x, y, xr, yr);
}

} // namespace

SaverResult runEllipseSaver(Machine& machine, Graphics& gfx, ViewState& view, int16_t& colour) {
    for (int16_t pass = 1; pass < 130; ++pass) {
        // This saver wraps at YELLOW: its colours stay within BLUE to YELLOW (1 to 14).
        stepColour(colour, YELLOW, GREEN);
        if (keyWaiting(machine)) return SaverResult::Stopped;
        const int c = colour;
        solidEllipse(machine, gfx, view.maxX - 20, view.maxY - 20, c, 10, 12);
        solidEllipse(machine, gfx, view.maxX - 30, view.maxY - 30, c - 1, 5, 6);
        solidEllipse(machine, gfx, view.maxX, view.maxY, c + 1, 10 * c, 10 * c);
        machine.delay(600);
    }
    return SaverResult::Completed;
}

} // namespace orb
