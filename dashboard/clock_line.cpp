#include "dashboard/clock_line.h"

#include <cstdio>

namespace orb {

using namespace bgi;

namespace {

const char* const weekdayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const monthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// A field outside its table gives "???" rather than reading past the table.
const char* nameOf(const char* const* names, int count, int index) {
    return index >= 0 && index < count ? names[index] : "???";
}

// Characters `from` to `to` of the text; the text is always long enough, every field has a width.
std::string piece(const std::string& text, size_t from, size_t to) {
    if (from >= text.size()) return "";
    return text.substr(from, to - from + 1);
}

} // namespace

std::string timeText(const LocalTime& t) {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "%s %s %02d %02d:%02d:%02d %4d\n",
                  nameOf(weekdayNames, 7, t.wday), nameOf(monthNames, 12, t.mon), t.mday, t.hour,
                  t.min, t.sec, t.year + 1900);
    return buffer;
}

void drawClockLine(Graphics& gfx, Machine& machine, int64_t seconds, const ViewState& view) {
    gfx.settextstyle(TRIPLEX_FONT, HORIZ_DIR, 0);
    gfx.setusercharsize(2, 2, 2, 2);

    const std::string text = timeText(machine.localtime(seconds));
    const std::string weekday = piece(text, 0, 2);
    const std::string monthAndDay = piece(text, 4, 9);
    const std::string hours = piece(text, 11, 12);
    const std::string minutes = piece(text, 14, 15);
    const std::string secondsText = piece(text, 17, 18);
    const std::string year = piece(text, 20, 23);

    gfx.moveto(view.midX - 280, view.midY + 140);
    gfx.setcolor(YELLOW);
    gfx.outtext(weekday);
    gfx.setcolor(LIGHTMAGENTA);
    gfx.outtext(" ");
    gfx.outtext(monthAndDay);
    gfx.setcolor(LIGHTCYAN);
    gfx.outtext(" ");
    gfx.outtext(year);

    gfx.setusercharsize(6, 5, 5, 4);
    gfx.moveto(view.midX - 280, view.midY + 170);
    gfx.setcolor(YELLOW);
    gfx.outtext(hours);
    gfx.outtext(":");
    gfx.setcolor(LIGHTMAGENTA);
    gfx.outtext(minutes);
    gfx.setcolor(LIGHTCYAN);
    gfx.outtext(":");
    gfx.outtext(secondsText);
}

} // namespace orb
