#pragma once
#include "graphics/graphics.h"

namespace orb {

// A stroked font at the user's size ratios (size 0), in one colour: the dashboard's text style.
void strokedStyle(Graphics& gfx, int font, int direction, int multx, int divx, int multy, int divy,
                  int colour);

} // namespace orb
