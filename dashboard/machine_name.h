#pragma once
#include <string>

#include "graphics/graphics.h"

namespace orb {

// Another machine's name in the top left corner, in the 8 x 8 font (at most 20 characters, the
// width left of the title), and under it "STALE" while its figures are the last it gave.
void drawMachineName(Graphics& gfx, const std::string& name, bool stale);

} // namespace orb
