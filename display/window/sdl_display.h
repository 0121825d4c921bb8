#pragma once
#include <memory>
#include <string>

#include "display/display.h"

namespace orb {

// The SDL2 window itself, without GL: the frame goes to the window's own surface, scaled by a
// whole number, 640 x 350 shown at 4:3. Returns nullptr (and sets `error`) when no window can be
// opened. The program reaches it through openWindowDisplay, which loads it only for a window.
std::unique_ptr<Display> openSdlWindow(const std::string& title, std::string& error);

} // namespace orb
