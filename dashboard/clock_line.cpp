#include "dashboard/clock_line.h"

#include <algorithm>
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

int widestText(const Graphics& gfx, const char* const* texts, int count) {
    int widest = 0;
    for (int i = 0; i < count; ++i)
        widest = std::max(widest, gfx.textwidth(texts[i]));
    return widest;
}

// Blanks the date line's band in black: from where the line starts to the end of the widest date
// it can show, over the whole height of its font (set by the caller).
void eraseDateLine(Graphics& gfx, const ViewState& view) {
    static const char* const digits[10] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
    const int width = widestText(gfx, weekdayNames, 7) + widestText(gfx, monthNames, 12) +
                      3 * gfx.textwidth(" ") + 6 * widestText(gfx, digits, 10);
    const int left = view.midX - 280, top = view.midY + 140;
    gfx.setfillstyle(SOLID_FILL, BLACK);
    gfx.bar(left, top, left + width, top + gfx.textheight("0") - 1);
}

} // namespace

std::string timeText(const LocalTime& t) {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "%s %s %02d %02d:%02d:%02d %4d\n",
                  nameOf(weekdayNames, 7, t.wday), nameOf(monthNames, 12, t.mon), t.mday, t.hour,
                  t.min, t.sec, t.year + 1900);
    return buffer;
}

void drawClockLine(Graphics& gfx, Machine& machine, int64_t seconds, ViewState& view) {
    gfx.settextstyle(TRIPLEX_FONT, HORIZ_DIR, 0);
    gfx.setusercharsize(2, 2, 2, 2);

    const std::string text = timeText(machine.localtime(seconds));
    const std::string weekday = piece(text, 0, 2);
    const std::string monthAndDay = piece(text, 4, 9);
    const std::string hours = piece(text, 11, 12);
    const std::string minutes = piece(text, 14, 15);
    const std::string secondsText = piece(text, 17, 18);
    const std::string year = piece(text, 20, 23);

    // Texts are drawn without a background: a new day's date goes on a blank band, not over the
    // old one. Every other pass draws the same date over itself.
    const std::string date = weekday + " " + monthAndDay + " " + year;
    if (!view.dateShown.empty() && date != view.dateShown) eraseDateLine(gfx, view);
    view.dateShown = date;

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
