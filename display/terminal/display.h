#pragma once
#include <memory>
#include <string>

#include "display/display.h"

namespace orb {

// How the screen reaches the terminal: as sixel or kitty pictures where the terminal answers
// for them and as characters elsewhere (Ask), or as the one given.
enum class TerminalGraphics { Ask, Sixel, Kitty, Text };

// The screen shown in the controlling terminal as pictures or characters, keys and mouse read
// from it. Returns nullptr (and sets `error` to one line) when there is no terminal.
std::unique_ptr<Display> openTerminalDisplay(TerminalGraphics graphics, std::string& error);

// True when standard output is a terminal.
bool standardOutputIsTerminal();

} // namespace orb
