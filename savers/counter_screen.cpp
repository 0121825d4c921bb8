/*
 * Fills the screen with pairs of a number and the character of that code, clearing the page when
 * it is full. The counter lives in the view, so a later call goes on from where the last one
 * ended.
 */
#include <string>

#include "core/helpers.h"
#include "savers/savers.h"

namespace orb {

using namespace bgi;

namespace {

void blackPage(Graphics& gfx) {
    gfx.setcolor(BLACK);
    gfx.setfillstyle(SOLID_FILL, BLACK);
    gfx.bar(0, 0, 800, 600);
}

} // namespace

SaverResult runCounterScreen(Machine& machine, Graphics& gfx, ViewState& view, int16_t& colour) {
    blackPage(gfx);
    int16_t x = 20;
    int16_t y = 40;
    for (int16_t pair = 1; pair < 600; ++pair) {
        if (keyWaiting(machine)) return SaverResult::Stopped;
        view.counterScreenValue = static_cast<int16_t>(view.counterScreenValue + 1);
        // Wraps 255 to 1, so the counter never steps through 0 here.
        if (view.counterScreenValue == 256) view.counterScreenValue = 1;
        const std::string number = std::to_string(view.counterScreenValue);
        const std::string glyph(1, static_cast<char>(view.counterScreenValue));
        stepColour(colour);

        gfx.setcolor(colour);
        gfx.settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
        gfx.outtextxy(x, y, number);
        // A pair takes 30 + 40 pixels, so x runs 20, 90, up to 510: eight pairs to a row.
        x = static_cast<int16_t>(x + 30);
        gfx.setcolor(colour - 1);
        gfx.settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
        gfx.outtextxy(x, y, glyph);
        x = static_cast<int16_t>(x + 40);

        // The page is full once the first pair below the last row is written; it stays for the
        // pause with that pair on it.
        if (y > 420) {
            machine.sleep(2);
            x = 20;
            y = 20;
            blackPage(gfx);
        }
        // Tested after the page check, which has put x back to 20, so a fresh page keeps its first
        // row.
        if (x > 560) {
            x = 20;
            y = static_cast<int16_t>(y + 20);
        }
        machine.delay(100);
    }
    return SaverResult::Completed;
}

} // namespace orb
