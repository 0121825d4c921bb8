/*
 * Plots 15000 random pixels and, at each 500th, breaks off for a block of ellipses that decorate
 * the field or blot parts of it out. The two share one position: a block's first black ellipse
 * falls on the last star plotted, unless the block has just drawn a new position. Since the
 * generator is reseeded at entry, adding, dropping or reordering a random draw changes the rest of
 * the picture.
 */
#include "core/helpers.h"
#include "machine/runtime.h"
#include "savers/savers.h"

namespace orb {

using namespace bgi;

namespace {

struct Position {
    int16_t x = 0, y = 0;
};

// x before y: the order of the draws fixes the picture.
Position randomPosition(Machine& machine, int xBound, int yBound) {
    Position p;
    p.x = random(machine, static_cast<int16_t>(xBound));
    p.y = random(machine, static_cast<int16_t>(yBound));
    return p;
}

void patternedEllipse(Graphics& gfx, Position p, int outline, int fill, int xr, int yr) {
    gfx.setcolor(outline);
    gfx.setfillpattern(kStarfieldPattern, fill);
    gfx.fillellipse(p.x, p.y, xr, yr);
}

void blackHole(Graphics& gfx, Position p, int xr, int yr) {
    gfx.setcolor(BLACK);
    gfx.setfillstyle(SOLID_FILL, BLACK);
    gfx.fillellipse(p.x, p.y, xr, yr);
}

// Every 500 stars: on every second block three patterned ellipses, then three black holes, the
// first on the current position.
SaverResult runBlock(Machine& machine, Graphics& gfx, const ViewState& view, int16_t& colour,
                     int16_t& parity, Position& pos) {
    parity = static_cast<int16_t>(parity + 1);
    // With GREEN (2) on entry the counter stays within 2 to 14 (YELLOW) here, so c - 1 and c + 1
    // below stay within 1 to 15.
    if (colour > YELLOW) colour = GREEN;
    // The block tests for a key just here. One pressed later waits for the next star, after up to
    // 900 ms of delays in a patterned block.
    if (keyWaiting(machine)) return SaverResult::Stopped;
    const int c = colour;
    if (parity == 2) {
        Position p = randomPosition(machine, view.maxX - 20, view.maxY - 20);
        patternedEllipse(gfx, p, c, c, 6, 7);
        machine.delay(200);
        p = randomPosition(machine, view.maxX - 30, view.maxY - 30);
        patternedEllipse(gfx, p, c - 1, c, 3, 4);
        machine.delay(200);
        p = randomPosition(machine, view.maxX, view.maxY);
        // The colour serves as both radii too, so the size follows the counter: 3 by 3 in the
        // second block.
        patternedEllipse(gfx, p, c + 1, c, c, c);
        pos = randomPosition(machine, view.maxX - 20, view.maxY - 20);
        machine.delay(100);
        parity = 0;
    }
    blackHole(gfx, pos, 90, 80);
    pos = randomPosition(machine, view.maxX - 20, view.maxY - 20);
    machine.delay(200);
    blackHole(gfx, pos, 60, 70);
    pos = randomPosition(machine, view.maxX - 20, view.maxY - 20);
    machine.delay(200);
    blackHole(gfx, pos, 80, 50);
    colour = static_cast<int16_t>(colour + 1);
    return SaverResult::Completed;
}

} // namespace

SaverResult runStarfieldSaver(Machine& machine, Graphics& gfx, ViewState& view, int16_t& colour) {
    // Same seed every course: the same picture every time, and the same generator state after.
    srand(machine, static_cast<uint16_t>(view.randomSeed));
    int16_t inBlock = 0;
    int16_t parity = 0;
    Position pos;
    for (int16_t star = 0; star < 15000; ++star) {
        if (keyWaiting(machine)) return SaverResult::Stopped;
        inBlock = static_cast<int16_t>(inBlock + 1);
        // The block comes before this star is plotted, so the 500th star lies on top of the black
        // ellipses. A full course has 30 blocks, 15 of them patterned.
        if (inBlock == 500) {
            inBlock = 0;
            if (runBlock(machine, gfx, view, colour, parity, pos) == SaverResult::Stopped)
                return SaverResult::Stopped;
        }
        pos = randomPosition(machine, view.maxX, view.maxY);
        const int16_t starColour = random(machine, 17); // 16 shows as black
        machine.delay(2);
        gfx.putpixel(pos.x, pos.y, starColour);
    }
    return SaverResult::Completed;
}

} // namespace orb
