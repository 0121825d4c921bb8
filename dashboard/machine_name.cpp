/*
 * Draws a name, cut to length and reduced to printable ASCII, with an optional stale mark below
 * it.
 */
#include "dashboard/machine_name.h"

namespace orb {

using namespace bgi;

namespace {

constexpr size_t kLongestName = 20;

} // namespace

void drawMachineName(Graphics& gfx, const std::string& name, bool stale) {
    std::string shown;
    for (char c : name.substr(0, kLongestName)) {
        const auto u = static_cast<unsigned char>(c);
        shown += u >= 0x20 && u < 0x7F ? c : '?'; // the font's code page is not the name's
    }
    gfx.settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
    gfx.setcolor(WHITE);
    gfx.outtextxy(4, 4, shown);
    if (stale) {
        gfx.setcolor(LIGHTRED);
        gfx.outtextxy(4, 16, "STALE");
    }
}

} // namespace orb
