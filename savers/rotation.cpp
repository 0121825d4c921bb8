/*
 * Runs the screen savers one after another without end, clearing the screen to black and hiding
 * the mouse before each, until one of them reports that it was stopped.
 */
#include "core/mouse.h"
#include "savers/savers.h"

namespace orb {

using namespace bgi;

Step runSaverRotation(Machine& machine, Graphics& gfx, ViewState& view) {
    for (;;) {
        gfx.setfillstyle(SOLID_FILL, BLACK);
        gfx.bar(0, 0, 800, 600);
        HideMouse(machine);
        int16_t colour = GREEN;
        view.saverIndex = static_cast<int16_t>(view.saverIndex + 1);
        SaverResult result;
        switch (view.saverIndex) {
        case 1:
            result = runBarsSaver(machine, gfx, view, colour);
            break;
        case 2:
            result = runPieSaver(machine, gfx, view, colour);
            break;
        case 3:
            result = runStarfieldSaver(machine, gfx, view, colour);
            break;
        case 4:
            result = runPolygonSaver(machine, gfx, view, colour);
            break;
        default:
            // Index 5 lands here after the four numbered savers; the reset to 0 makes the next
            // pass count to 1 and start again with the bars.
            view.saverIndex = 0;
            result = runEllipseSaver(machine, gfx, view, colour);
            break;
        }
        // The key stays in the buffer; the caller ends the program.
        if (result == SaverResult::Stopped) return Step::EndProgram;
    }
}

} // namespace orb
