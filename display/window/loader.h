#pragma once
#include <memory>
#include <string>
#include <vector>

#include "display/display.h"

namespace orb {

// A window (SDL2) with integer scaling, 640 x 350 shown at 4:3, from the window module, which is
// loaded at the first call. Returns nullptr (and sets `error`) when no window can be opened.
std::unique_ptr<Display> openWindowDisplay(const std::string& title, std::string& error);

// Where the window module may lie, in the order it is looked for: beside the binary (the build
// tree), then in lib/orb/ (installed).
std::vector<std::string> windowModulePaths();

} // namespace orb
