/*
 * Draws a coloured frame and the usage text, then waits for a key and ends the program. The screen
 * is not cleared here; the interlude, which can lead to this step, finishes with a black bar over
 * everything.
 */
#include "savers/savers.h"

namespace orb {

using namespace bgi;

namespace {

// One row of text. Rows of a paragraph are 10 pixels apart and larger steps in the offset leave
// the gaps between paragraphs.
struct UsageLine {
    int16_t offset; // below midY
    const char* text;
};

// Written as they stand, blanks and all.
constexpr UsageLine kUsage[] = {
    {0, "Program syntax: ORB Driveletter Options  Ex.:   ORB B "},
    {10, "Example1 to graph B drive. Use may use any drive A-Z default is C"},
    {20, "program displays in K if less than a 2 meg capacity drive"},
    {30, "Valid options  are S (scan all drives) and B (use bios graphics)"},
    {50, "Example2:  ORB C S  (scan all hard drives start with C)"},
    {60, "Example3:  ORB A B  Would display A drive but program will  "},
    {70, "use slower bios graphics instead of direct video memory "},
    {80, "This may correct some graphics problems. "},
    {100, "If a mouse driver is loaded you can mouse through  "},
    {110, "your drives with left button or exit with right button . "},
    {130, "Floppy drives without disk are also skipped. "},
    {170, "Program presents a graphical picture of a"},
    {180, "hard or floppy drive. Followed by five screen savers "},
    {190, "which will execute until a key is hit"},
};

void drawFrame(Graphics& gfx, const ViewState& view) {
    // Sides after top and bottom: the corners show green and yellow.
    gfx.setfillstyle(SOLID_FILL, BLUE);
    gfx.bar(10, 10, view.maxX - 10, 30);
    gfx.setfillstyle(SOLID_FILL, RED);
    // Each frame bar is 20 pixels thick and 10 from the edge: with maxY 479 this one covers 449 to
    // 469.
    gfx.bar(10, view.maxY - 30, view.maxX - 10, view.maxY - 10);
    gfx.setfillstyle(SOLID_FILL, GREEN);
    gfx.bar(10, 10, 30, view.maxY - 10);
    gfx.setfillstyle(SOLID_FILL, YELLOW);
    gfx.bar(view.maxX - 30, 10, view.maxX - 10, view.maxY - 10);
}

} // namespace

Step showHelpScreen(Machine& machine, Graphics& gfx, const ViewState& view) {
    drawFrame(gfx, view);
    gfx.setcolor(YELLOW);
    gfx.settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
    // Rows share this left edge instead of being centred one by one; midX 320 gives 80.
    const int x = view.midX - 240;
    for (const UsageLine& line : kUsage)
        gfx.outtextxy(x, view.midY + line.offset, line.text);

    // A key typed before the screen was up is thrown away: only a fresh one closes it.
    if (machine.bioskey(1) != 0) machine.bioskey(0);
    // Keys typed during this pause stay in the buffer, so one of them closes the screen as soon as
    // the wait begins.
    machine.sleep(2);
    // Function 1 looks at the buffer without taking the key, so the loop can poll twice a second.
    while (machine.bioskey(1) == 0)
        machine.delay(500);
    // Takes the key that ended the wait, so it is not left for the next reader.
    machine.bioskey(0);
    return Step::EndProgram;
}

} // namespace orb
