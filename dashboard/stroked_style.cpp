/*
 * Sets font, size ratios and colour, which stay in force for later text calls.
 */
#include "dashboard/stroked_style.h"

namespace orb {

void strokedStyle(Graphics& gfx, int font, int direction, int multx, int divx, int multy, int divy,
                  int colour) {
    gfx.settextstyle(font, direction, 0);
    gfx.setusercharsize(multx, divx, multy, divy);
    gfx.setcolor(colour);
}

} // namespace orb
