#pragma once
#include <string>

#include "display/terminal/picture.h"

namespace orb {

// Appends rows [top, bottom), columns [left, right) of the picture as one sixel image (a DCS
// string) with the 16 colours in registers 0-15. Every pixel is painted, and rows past `bottom`
// in the last six-row band are left as they were, so the image can be drawn over an earlier one.
void appendSixel(std::string& out, const TerminalPicture& picture, int top, int bottom, int left,
                 int right);

} // namespace orb
