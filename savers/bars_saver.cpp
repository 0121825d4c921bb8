/*
 * Paints overlapping bars whose edges follow a position s, the current colour and a random height
 * kept in the view. It makes 100 passes unless a waiting key stops it, and each pass ends by
 * drawing the random pair that the next pass, or a later saver, reads.
 */
#include "core/helpers.h"
#include "machine/runtime.h"
#include "savers/savers.h"

namespace orb {

using namespace bgi;

SaverResult runBarsSaver(Machine& machine, Graphics& gfx, ViewState& view, int16_t& colour) {
    for (int16_t s = 200; s < 600; s = static_cast<int16_t>(s + 4)) {
        stepColour(colour);
        if (keyWaiting(machine)) return SaverResult::Stopped;
        // The step of 4 from 200 lands exactly on 340, so this red wipe comes once, on pass 36.
        if (s == 340) {
            gfx.setfillstyle(SOLID_FILL, RED);
            gfx.bar(0, 0, 800, 600);
        }
        const int c = colour;
        const int f = view.randomFifteenth;
        const int bottom = static_cast<int16_t>(f + s / 2);
        // Patterns 12 and up are refused: the rectangle keeps the fill in force before it.
        gfx.setfillstyle(c, c);
        gfx.bar(2 * c, c, s - 150, bottom);
        gfx.setfillstyle(c, c + 1);
        gfx.bar(10 * c, 300, s - 50, bottom);
        machine.delay(700);
        gfx.setfillstyle(c - 1, c - 1);
        gfx.bar(s, c, 600, bottom);
        machine.delay(700);
        gfx.bar(15 * c, 100, 600 - s / 50, f / 3);
        gfx.setfillstyle(c - 1, c - 1);
        // The pass's first rectangle again, now with the fill one colour lower.
        gfx.bar(2 * c, c, s - 150, bottom);
        machine.delay(700);
        view.randomValue = static_cast<int16_t>(rand(machine));
        view.randomFifteenth = static_cast<int16_t>(view.randomValue / 15);
    }
    return SaverResult::Completed;
}

} // namespace orb
