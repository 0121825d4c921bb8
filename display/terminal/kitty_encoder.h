#pragma once
#include <string>

#include "display/terminal/picture.h"

namespace orb {

// Appends rows [top, bottom) of the picture as one image of the kitty graphics protocol: raw RGB,
// zlib-compressed, base64 in chunks, placed at the cursor without moving it. `id` names the image
// (sending the same id again replaces it), `z` orders it over earlier ones. The terminal is asked
// not to answer.
void appendKitty(std::string& out, const TerminalPicture& picture, int top, int bottom, unsigned id,
                 int z);

} // namespace orb
