#include "graphics/fonts/fonts.h"

// The complete code-page-437 table of the 8 x 8 font, compiled in from the SDL2_gfx package.
#include <SDL2/SDL2_gfxPrimitives_font.h>

namespace orb {

const uint8_t* bitmapGlyph(uint8_t code) {
    return &gfxPrimitivesFontdata[code * 8];
}

} // namespace orb
