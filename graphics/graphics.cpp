/*
 * Keeps the state of the drawing surface: whether it is open, its colours, fill, text settings and
 * current point. The setters only record values, which a Raster picks up when it is built for a
 * drawing call. A driver has to be registered before initgraph() can succeed, and failures are
 * stored in one result code until graphresult() collects it. Calls are traced even while the
 * screen is closed.
 */
#include "graphics/graphics.h"

#include <algorithm>

#include "graphics/raster.h"
#include "output/trace_text.h"

namespace orb {

using namespace bgi;

const LinkedObject EGAVGA_driver{"EGAVGA_driver", true};
const LinkedObject triplex_font{"triplex_font", true};
const LinkedObject small_font{"small_font", true};

namespace {

// Screen height of a driver and mode, 0 for a combination that does not exist.
int modeHeight(int driver, int mode) {
    // Indexed by mode. EGA stops at mode 1 (350 rows), so EGA with mode 2 gives 0, which
    // initgraph() reports as grInvalidMode.
    static constexpr int kHeights[] = {200, 350, 480};
    if (driver == VGA && mode >= 0 && mode <= VGAHI) return kHeights[mode];
    if (driver == EGA && mode >= 0 && mode <= EGAHI) return kHeights[mode];
    return 0;
}

} // namespace

Graphics::Graphics(Framebuffer& screen, Tracer& tracer) : screen_(screen), tracer_(tracer) {}

int Graphics::registerbgidriver(const LinkedObject& driver) {
    if (tracer_.on()) tracer_.write(std::string("registerbgidriver ") + driver.name);
    // Names are compared by content, not by pointer. Success leaves result_ alone, so an earlier
    // error stays there until it is read.
    if (!driver.valid || std::string_view(driver.name) != EGAVGA_driver.name) {
        result_ = grInvalidDriver;
        return grInvalidDriver;
    }
    driverRegistered_ = true;
    return VGA;
}

int Graphics::registerbgifont(const LinkedObject& font) {
    if (tracer_.on()) tracer_.write(std::string("registerbgifont ") + font.name);
    int number = -1;
    if (std::string_view(font.name) == triplex_font.name) number = TRIPLEX_FONT;
    if (std::string_view(font.name) == small_font.name) number = SMALL_FONT;
    if (!font.valid || number < 0) {
        result_ = grInvalidFont;
        return grInvalidFont;
    }
    // Nothing is recorded for a font; the caller just gets its number, 1 or 2.
    return number;
}

void Graphics::initgraph(int16_t& driver, int16_t& mode, const char* /*path*/) {
    const Adapter adapter = screen_.adapter;
    int height = 0;
    if (!driverRegistered_) {
        result_ = grInvalidDriver;
    } else if (adapter == Adapter::None) {
        result_ = grNotDetected;
    } else {
        // Detection only fills in driver and mode, which then pass the same checks as values given
        // by the caller.
        if (driver == DETECT) {
            driver = adapter == Adapter::VGA ? VGA : EGA;
            mode = adapter == Adapter::VGA ? VGAHI : EGAHI;
        }
        // A VGA adapter also accepts the EGA driver: driver 3 with mode 1 opens 350 rows. The VGA
        // driver needs a VGA adapter.
        if (driver != VGA && driver != EGA)
            result_ = grInvalidDriver;
        else if (driver == VGA && adapter != Adapter::VGA)
            result_ = grNotDetected;
        else if ((height = modeHeight(driver, mode)) == 0)
            result_ = grInvalidMode;
        else
            result_ = grOk;
    }
    // A failed opening hands its error code back in place of the driver.
    if (result_ != grOk) driver = static_cast<int16_t>(result_);
    // Written after detection and error handling, so the trace shows the resulting values: with no
    // adapter, driver 0 and mode 0 give "initgraph -2 0".
    if (tracer_.on()) tracer_.write(callLine("initgraph", {driver, mode}));
    // A failed call changes no setting, and a screen opened earlier stays open.
    if (result_ != grOk) return;

    screen_.openGraphics(640, height);
    open_ = true;
    // The registration and the kept glyphs outlive a reopening; the glyph keys include the screen
    // width.
    colour_ = 15;
    fillPattern_ = SOLID_FILL;
    fillColour_ = 15;
    std::fill(std::begin(userPattern_), std::end(userPattern_), 0xFF);
    curX_ = curY_ = 0;
    font_ = DEFAULT_FONT;
    direction_ = HORIZ_DIR;
    charSize_ = 1;
    multX_ = divX_ = multY_ = divY_ = 1;
}

int Graphics::graphresult() {
    // Reading clears the code, so a second call in a row returns grOk.
    int r = result_;
    result_ = grOk;
    return r;
}

std::string Graphics::grapherrormsg(int code) const {
    switch (code) {
    case grOk:
        return "No error";
    case grNoInitGraph:
        return "Graphics not initialized (use initgraph)";
    case grNotDetected:
        return "Graphics hardware not detected";
    case grFileNotFound:
        return "Device driver file not found";
    case grInvalidDriver:
        return "Invalid device driver";
    case grNoLoadMem:
        return "Not enough memory to load driver";
    case grInvalidMode:
        return "Invalid graphics mode for selected driver";
    case grError:
        return "Graphics error";
    case grInvalidFont:
        return "Invalid font";
    case grInvalidFontNum:
        return "Invalid font number";
    default:
        return "Graphics error #" + std::to_string(code);
    }
}

void Graphics::closegraph() {
    if (tracer_.on()) tracer_.write("closegraph");
    // A repeated close is traced but does not reach the framebuffer.
    if (!open_) return;
    open_ = false;
    screen_.closeGraphics();
}

int Graphics::getmaxx() const {
    return screen_.width - 1;
}
int Graphics::getmaxy() const {
    return screen_.height - 1;
}

void Graphics::setcolor(int colour) {
    if (tracer_.on()) tracer_.write(callLine("setcolor", {colour}));
    // Only the low four bits count: 17 becomes 1 and -1 becomes 15.
    colour_ = colour & 15;
}

void Graphics::setfillstyle(int pattern, int colour) {
    if (tracer_.on()) tracer_.write(callLine("setfillstyle", {pattern, colour}));
    // Raster uses the number as an index into its table of 12 patterns, so USER_FILL (12) must be
    // refused here; only setfillpattern() selects it.
    if (pattern < EMPTY_FILL || pattern > CLOSE_DOT_FILL) {
        result_ = grError;
        return;
    }
    fillPattern_ = pattern;
    fillColour_ = colour & 15;
}

void Graphics::setfillpattern(const uint8_t pattern[8], int colour) {
    if (tracer_.on()) {
        std::string line = "setfillpattern";
        for (int i = 0; i < 8; ++i) {
            line += ' ';
            appendHex(line, pattern[i], 2);
        }
        line += ' ' + std::to_string(colour);
        tracer_.write(line);
    }
    // The eight bytes are copied, so the caller's array may change or go away afterwards.
    std::copy(pattern, pattern + 8, userPattern_);
    fillPattern_ = USER_FILL;
    fillColour_ = colour & 15;
}

void Graphics::putpixel(int x, int y, int colour) {
    if (tracer_.on()) tracer_.write(callLine("putpixel", {x, y, colour}));
    if (!open_) return;
    // The temporary Raster dies at the end of this statement, and its destructor reports the
    // touched area to the framebuffer.
    Raster(*this).plot(x, y, static_cast<uint8_t>(colour & 15));
}

int Graphics::getpixel(int x, int y) const {
    const Framebuffer& fb = screen_;
    // A closed screen or a point outside gives 0, the same value as a black pixel.
    if (!open_ || x < 0 || y < 0 || x >= fb.width || y >= fb.height) return 0;
    return fb.at(x, y);
}

void Graphics::moveto(int x, int y) {
    if (tracer_.on()) tracer_.write(callLine("moveto", {x, y}));
    // The point is stored unclipped and may lie off the screen.
    curX_ = x;
    curY_ = y;
}

} // namespace orb
