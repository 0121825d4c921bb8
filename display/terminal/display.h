#pragma once
#include <memory>
#include <string>

#include "display/display.h"

namespace orb {

// How pictures reach the terminal: asked of the terminal, or forced.
enum class TerminalGraphics { Ask, Sixel, Kitty };

// The screen shown in the controlling terminal with sixel or kitty graphics, keys and mouse read
// from it. Returns nullptr (and sets `error` to one line) when there is no terminal or it shows no
// graphics.
std::unique_ptr<Display> openTerminalDisplay(TerminalGraphics graphics, std::string& error);

// True when standard output is a terminal.
bool standardOutputIsTerminal();

} // namespace orb
