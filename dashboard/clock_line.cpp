#include "dashboard/clock_line.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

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
std::string_view piece(std::string_view text, size_t from, size_t to) {
    if (from >= text.size()) return {};
    return text.substr(from, to - from + 1);
}

// Writes `value` as printf's %d of that width does, padded on the left with `pad` (zeros after
// the sign, spaces before it); returns the end.
char* putNumber(char* out, int64_t value, int width, char pad) {
    char digits[24];
    int count = 0;
    uint64_t magnitude =
        value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    int length = count + (value < 0 ? 1 : 0);
    if (pad == ' ')
        for (; length < width; ++length)
            *out++ = ' ';
    if (value < 0) *out++ = '-';
    for (; length < width; ++length)
        *out++ = '0';
    while (count > 0)
        *out++ = digits[--count];
    return out;
}

char* putText(char* out, std::string_view text) {
    return std::copy(text.begin(), text.end(), out);
}

// The longest time text: the names, six numbers as long as they come, the separators.
constexpr size_t kLongestTimeText = 2 * 3 + 6 * 20 + 8;

// timeText into `out`, without allocating: the idle cycle draws it every second.
std::string_view formatTime(const LocalTime& t, char (&out)[kLongestTimeText]) {
    char* end = putText(out, nameOf(weekdayNames, 7, t.wday));
    *end++ = ' ';
    end = putText(end, nameOf(monthNames, 12, t.mon));
    *end++ = ' ';
    end = putNumber(end, t.mday, 2, '0');
    *end++ = ' ';
    end = putNumber(end, t.hour, 2, '0');
    *end++ = ':';
    end = putNumber(end, t.min, 2, '0');
    *end++ = ':';
    end = putNumber(end, t.sec, 2, '0');
    *end++ = ' ';
    end = putNumber(end, int64_t{t.year} + 1900, 4, ' ');
    *end++ = '\n';
    return {out, static_cast<size_t>(end - out)};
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
    char buffer[kLongestTimeText];
    return std::string(formatTime(t, buffer));
}

void drawClockLine(Graphics& gfx, Machine& machine, int64_t seconds, ViewState& view) {
    gfx.settextstyle(TRIPLEX_FONT, HORIZ_DIR, 0);
    gfx.setusercharsize(2, 2, 2, 2);

    char buffer[kLongestTimeText];
    const std::string_view text = formatTime(machine.localtime(seconds), buffer);
    const std::string_view weekday = piece(text, 0, 2);
    const std::string_view monthAndDay = piece(text, 4, 9);
    const std::string_view hours = piece(text, 11, 12);
    const std::string_view minutes = piece(text, 14, 15);
    const std::string_view secondsText = piece(text, 17, 18);
    const std::string_view year = piece(text, 20, 23);

    // Texts are drawn without a background: a new day's date goes on a blank band, not over the
    // old one. Every other pass draws the same date over itself.
    char dateBuffer[kLongestTimeText];
    char* end = putText(dateBuffer, weekday);
    *end++ = ' ';
    end = putText(end, monthAndDay);
    *end++ = ' ';
    end = putText(end, year);
    const std::string_view date(dateBuffer, static_cast<size_t>(end - dateBuffer));
    if (date != view.dateShown) {
        if (!view.dateShown.empty()) eraseDateLine(gfx, view);
        view.dateShown.assign(date);
    }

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
