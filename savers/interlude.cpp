/*
 * Scatters 339 filled discs, blacks out the screen and picks the next step from the help flag. It
 * does not look at the keyboard, and its colour counter is local.
 */
#include "core/helpers.h"
#include "savers/savers.h"

namespace orb {

using namespace bgi;

Step runInterlude(Machine& machine, Graphics& gfx, ViewState& view) {
    int16_t colour = GREEN;
    for (int16_t disc = 1; disc < 340; ++disc) {
        int16_t x = random(machine, view.maxX);
        int16_t y = random(machine, view.maxY);
        machine.delay(1);
        gfx.setcolor(colour);
        gfx.setfillstyle(SOLID_FILL, colour);
        // Steps after both colours are set, so the disc below still has the old colour and the
        // first one is green.
        stepColour(colour, WHITE + 1, BLUE);
        gfx.fillellipse(x, y, 25, 25);
    }
    // Larger than any of our screens; the surface clips the rest.
    gfx.setcolor(BLACK);
    gfx.setfillstyle(SOLID_FILL, BLACK);
    gfx.bar(0, 0, 800, 600);
    return view.helpRequested ? Step::HelpScreen : Step::SaverRotation;
}

} // namespace orb
