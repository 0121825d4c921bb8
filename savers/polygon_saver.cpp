/*
 * Draws four filled polygons per pass from the position s, the colour and the random pair in the
 * view, and runs the counter screen within its last pass. The pair is renewed twice a pass, after
 * the first polygon and at the end, so the first polygon uses values left by the previous pass or
 * an earlier saver.
 */
#include "core/helpers.h"
#include "machine/runtime.h"
#include "savers/savers.h"

namespace orb {

namespace {

void drawRandom(Machine& machine, ViewState& view) {
    view.randomValue = static_cast<int16_t>(rand(machine));
    // Always derived from the value just stored, so the two stay a pair: 3000 gives 200.
    view.randomFifteenth = static_cast<int16_t>(view.randomValue / 15);
}

// Corners are 16-bit screen values, as the surface was handed them.
int corner(int value) {
    return static_cast<int16_t>(value);
}

} // namespace

SaverResult runPolygonSaver(Machine& machine, Graphics& gfx, ViewState& view, int16_t& colour) {
    // Eleven passes: steps of 12 from 200 end exactly on 320, which the equality test for the
    // counter screen depends on. Changing start or step could skip that screen.
    for (int16_t s = 200; s < 321; s = static_cast<int16_t>(s + 12)) {
        stepColour(colour);
        gfx.setcolor(colour);
        if (s == 320 && runCounterScreen(machine, gfx, view, colour) == SaverResult::Stopped)
            return SaverResult::Stopped;
        if (keyWaiting(machine)) return SaverResult::Stopped;
        // The counter screen has moved the colour counter on.
        const int c = colour;
        // With c 5, r 3000, f 200 and s 200 the first triangle is (5, 300), (334, 15), (1525, 55).
        int r = view.randomValue;
        int f = view.randomFifteenth;

        // Patterns 12 and up are refused: the polygon keeps the fill in force before it.
        const int first[] = {corner(c), corner(r / (2 * c)),   corner(400 - f / 3),
                             15,        corner(r / 2 + 5 * c), corner(s / 4 + c)};
        gfx.setfillstyle(c + 1, c + 1);
        gfx.fillpoly(3, first);
        machine.delay(600);

        drawRandom(machine, view);
        // The locals are copies and must be read again, or the remaining polygons would keep the
        // old pair.
        r = view.randomValue;
        f = view.randomFifteenth;

        const int second[] = {corner(c),          corner(f / 2),       corner(400 - 9 * c),
                              corner(3 * c + 10), corner(600 - r / 4), corner(4 * c),
                              corner(s / c),      corner(s / 2),       corner(c),
                              corner(f / 2)};
        machine.delay(600);
        gfx.setfillstyle(c - 1, c - 1);
        // The count is in points, two array entries each; the fifth point repeats the first to
        // close the outline.
        gfx.fillpoly(5, second);

        const int third[] = {corner(2 * c),         corner(f / 3), corner(400 - f), 45,
                             corner(r / 5 + 3 * c), corner(4 * f)};
        gfx.setfillstyle(c, c);
        gfx.fillpoly(3, third);
        machine.delay(600);

        // Shares its first and third corners with the triangle before it.
        const int fourth[] = {corner(2 * c),         corner(f / 3), corner(r / 10), 45,
                              corner(r / 5 + 3 * c), corner(4 * f), corner(s / 2),  corner(s / 4),
                              corner(2 * c),         corner(f / 3)};
        gfx.setfillstyle(c - 1, c - 1);
        gfx.fillpoly(5, fourth);
        machine.delay(600);

        machine.delay(500);
        // Leaves a fresh pair for the next pass or, after the last one, for the next saver that
        // reads the view.
        drawRandom(machine, view);
    }
    return SaverResult::Completed;
}

} // namespace orb
