/*
 * Carries out BGI-style drawing calls on the machine's framebuffer, keeping colour, fill, font and
 * text position between calls. A driver has to be registered before initgraph() can succeed;
 * initgraph() then settles the mode, switches the machine to graphics and resets the drawing
 * state. Pixels are written only between that and closegraph(). Failures are held in one result
 * code until graphresult() collects it. With tracing on, a call is recorded before its checks, so
 * calls made while the screen is closed show up too; initgraph() is recorded once its outcome is
 * known.
 */
#include "dashboard/graphics.h"

#include <algorithm>
#include <cstdio>

namespace orb {

const LinkedObject EGAVGA_driver{"EGAVGA_driver", true};
const LinkedObject triplex_font{"triplex_font", true};
const LinkedObject small_font{"small_font", true};

namespace {

std::string callLine(const char* op, std::initializer_list<int> args) {
    std::string line = op;
    for (int a : args) {
        line += ' ';
        line += std::to_string(a);
    }
    return line;
}

} // namespace

Graphics::Graphics(Machine& machine) : machine_(machine) {}

int Graphics::registerbgidriver(const LinkedObject& driver) {
    if (machine_.tracing()) machine_.trace(std::string("registerbgidriver ") + driver.name);
    if (!driver.valid || std::string_view(driver.name) != EGAVGA_driver.name) {
        // The failure is returned and also held for graphresult(), so a caller may check either
        // way.
        result_ = grInvalidDriver;
        return grInvalidDriver;
    }
    driverRegistered_ = true;
    return VGA;
}

int Graphics::registerbgifont(const LinkedObject& font) {
    if (machine_.tracing()) machine_.trace(std::string("registerbgifont ") + font.name);
    // Stays -1 for a name that matches neither font, which the test below rejects together with an
    // invalid object.
    int number = -1;
    if (std::string_view(font.name) == triplex_font.name) number = TRIPLEX_FONT;
    if (std::string_view(font.name) == small_font.name) number = SMALL_FONT;
    if (!font.valid || number < 0) {
        result_ = grInvalidFont;
        return grInvalidFont;
    }
    return number;
}

// `driver` and `mode` go in as a request and come back as the outcome. DETECT on a VGA adapter
// returns VGA and VGAHI and opens 640 x 480; EGA with EGAHI opens 640 x 350 on any adapter but
// None. VGA requested on an EGA adapter ends as grNotDetected. A failed call leaves the drawing
// state and the screen as they were.
void Graphics::initgraph(int16_t& driver, int16_t& mode, const char* /*path*/) {
    int width = 640, height = 0;
    result_ = grOk;
    if (!driverRegistered_) {
        result_ = grInvalidDriver;
    } else {
        Adapter adapter = machine_.adapter();
        if (driver == DETECT) {
            if (adapter == Adapter::VGA) {
                driver = VGA;
                mode = VGAHI;
            } else if (adapter == Adapter::EGA) {
                driver = EGA;
                mode = EGAHI;
            }
        }
        if (adapter == Adapter::None)
            result_ = grNotDetected;
        else if (driver == VGA && adapter == Adapter::VGA && mode == VGAHI)
            height = 480;
        else if (driver == EGA && mode == EGAHI)
            height = 350;
        else if (driver != VGA && driver != EGA)
            result_ = grInvalidDriver;
        else
            result_ = grNotDetected;
    }
    // On failure the error code replaces the driver number. This comes before the trace, so the
    // recorded line shows the values the caller gets back.
    if (result_ != grOk) driver = static_cast<int16_t>(result_);
    if (machine_.tracing()) machine_.trace(callLine("initgraph", {driver, mode}));
    if (result_ != grOk) return;

    machine_.enterGraphics(width, height);
    open_ = true;
    color_ = 15;
    fillPattern_ = SOLID_FILL;
    fillColor_ = 15;
    // All bits set, so a user fill is solid until setfillpattern() supplies a pattern.
    std::fill(std::begin(userPattern_), std::end(userPattern_), 0xFF);
    curX_ = curY_ = 0;
    font_ = DEFAULT_FONT;
    direction_ = HORIZ_DIR;
    charSize_ = 1;
    multX_ = divX_ = multY_ = divY_ = 1;
}

// Reading clears the code: a second call in a row returns grOk, so a caller that needs the value
// twice must keep it.
int Graphics::graphresult() {
    int r = result_;
    result_ = grOk;
    return r;
}

std::string Graphics::grapherrormsg(int code) const {
    switch (code) {
    case grOk:
        return "No error";
    case grNoInitGraph:
        return "(BGI) graphics not installed";
    case grNotDetected:
        return "Graphics hardware not detected";
    case grFileNotFound:
        return "Device driver file not found";
    case grInvalidDriver:
        return "Invalid device driver file";
    case grNoLoadMem:
        return "Not enough memory to load driver";
    case grError:
        return "Graphics error";
    case grInvalidFont:
        return "Invalid font file";
    case grInvalidFontNum:
        return "Invalid font number";
    default:
        return "Graphics error (" + std::to_string(code) + ")";
    }
}

void Graphics::closegraph() {
    if (machine_.tracing()) machine_.trace("closegraph");
    // A repeated close stops here, so the machine leaves graphics once for each opening.
    if (!open_) return;
    open_ = false;
    machine_.leaveGraphics();
}

int Graphics::getmaxx() const {
    return machine_.screen().width - 1;
}
int Graphics::getmaxy() const {
    return machine_.screen().height - 1;
}

void Graphics::setcolor(int color) {
    if (machine_.tracing()) machine_.trace(callLine("setcolor", {color}));
    // Keeps the number within the 16 colours; 17 becomes 1.
    color_ = color & 15;
}

void Graphics::setfillstyle(int pattern, int color) {
    if (machine_.tracing()) machine_.trace(callLine("setfillstyle", {pattern, color}));
    // A pattern out of range leaves the previous fill in force and is reported through
    // graphresult().
    if (pattern < EMPTY_FILL || pattern > CLOSE_DOT_FILL) {
        result_ = grError;
        return;
    }
    fillPattern_ = pattern;
    fillColor_ = color & 15;
}

void Graphics::setfillpattern(const uint8_t pattern[8], int color) {
    if (machine_.tracing()) {
        std::string line = "setfillpattern";
        // Room for a space, two hex digits and the terminating zero.
        char buf[4];
        for (int i = 0; i < 8; ++i) {
            std::snprintf(buf, sizeof buf, " %02X", pattern[i]);
            line += buf;
        }
        line += ' ' + std::to_string(color);
        machine_.trace(line);
    }
    // Copied, so the caller's array need not outlive the call.
    std::copy(pattern, pattern + 8, userPattern_);
    fillPattern_ = USER_FILL;
    fillColor_ = color & 15;
}

void Graphics::bar(int left, int top, int right, int bottom) {
    if (machine_.tracing()) machine_.trace(callLine("bar", {left, top, right, bottom}));
    if (!open_) return;
    Framebuffer& fb = machine_.screen();
    // The corners may come in either order and are clipped to the screen, both edges included. A
    // bar wholly outside ends up reversed: 700 to 800 on a 640-pixel screen gives x0 = 700 and x1
    // = 639, and nothing is drawn.
    int x0 = std::max(std::min(left, right), 0), x1 = std::min(std::max(left, right), fb.width - 1);
    int y0 = std::max(std::min(top, bottom), 0),
        y1 = std::min(std::max(top, bottom), fb.height - 1);
    if (x0 > x1 || y0 > y1) return;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            // The 8 x 8 pattern is anchored to the screen, not to the bar, so neighbouring bars
            // join without a seam. The row comes from y and the highest bit is the leftmost pixel:
            // at x = 10, y = 9 a user fill tests bit 5 of row 1. A clear bit paints colour 0
            // instead of leaving the old pixel.
            const uint8_t bits = fillPattern_ == SOLID_FILL  ? 0xFF
                                 : fillPattern_ == USER_FILL ? userPattern_[y & 7]
                                                             : 0;
            fb.pixels[static_cast<size_t>(y) * fb.width + x] =
                (bits >> (7 - (x & 7))) & 1 ? fillColor_ : 0;
        }
    // Raised once for the whole bar, after its pixels are in place; a bar clipped away entirely
    // doesn't count as a change.
    ++fb.generation;
}

void Graphics::bar3d(int left, int top, int right, int bottom, int depth, int topflag) {
    if (machine_.tracing())
        machine_.trace(callLine("bar3d", {left, top, right, bottom, depth, topflag}));
}

void Graphics::pieslice(int x, int y, int startAngle, int endAngle, int radius) {
    if (machine_.tracing())
        machine_.trace(callLine("pieslice", {x, y, startAngle, endAngle, radius}));
}

void Graphics::fillellipse(int x, int y, int xradius, int yradius) {
    if (machine_.tracing()) machine_.trace(callLine("fillellipse", {x, y, xradius, yradius}));
}

void Graphics::fillpoly(int numpoints, const int* points) {
    if (machine_.tracing()) {
        std::string line = "fillpoly " + std::to_string(numpoints);
        // The points are x, y pairs, so three points mean six numbers to read.
        for (int i = 0; i < 2 * numpoints; ++i)
            line += ' ' + std::to_string(points[i]);
        machine_.trace(line);
    }
}

void Graphics::putpixel(int x, int y, int color) {
    if (machine_.tracing()) machine_.trace(callLine("putpixel", {x, y, color}));
    if (!open_) return;
    Framebuffer& fb = machine_.screen();
    // Checks x by itself, as an x past the right edge would otherwise land in the next row.
    if (x < 0 || y < 0 || x >= fb.width || y >= fb.height) return;
    fb.pixels[static_cast<size_t>(y) * fb.width + x] = static_cast<uint8_t>(color & 15);
    ++fb.generation;
}

// A point off the screen reads as 0, the same as a black pixel. The screen need not be open, since
// the pixels outlast closegraph().
int Graphics::getpixel(int x, int y) const {
    const Framebuffer& fb = machine_.screen();
    if (x < 0 || y < 0 || x >= fb.width || y >= fb.height) return 0;
    return fb.at(x, y);
}

void Graphics::moveto(int x, int y) {
    if (machine_.tracing()) machine_.trace(callLine("moveto", {x, y}));
    curX_ = x;
    curY_ = y;
}

void Graphics::settextstyle(int font, int direction, int charsize) {
    if (machine_.tracing()) machine_.trace(callLine("settextstyle", {font, direction, charsize}));
    font_ = font;
    direction_ = direction;
    charSize_ = charsize;
}

void Graphics::setusercharsize(int multx, int divx, int multy, int divy) {
    if (machine_.tracing()) machine_.trace(callLine("setusercharsize", {multx, divx, multy, divy}));
    multX_ = multx;
    divX_ = divx;
    multY_ = multy;
    divY_ = divy;
}

void Graphics::outtext(std::string_view text) {
    if (machine_.tracing()) machine_.trace("outtext " + quoted(text));
    // Horizontal text moves the position by its width, so the next outtext() carries on where this
    // one ended; outtextxy() leaves the position alone.
    if (direction_ == HORIZ_DIR) curX_ += textwidth(text);
}

void Graphics::outtextxy(int x, int y, std::string_view text) {
    if (machine_.tracing()) machine_.trace(callLine("outtextxy", {x, y}) + " " + quoted(text));
}

// Eight pixels a character times the size, with sizes below 1 counted as 1: three characters at
// size 2 take 48 pixels.
int Graphics::textwidth(std::string_view text) const {
    int size = charSize_ < 1 ? 1 : charSize_;
    return static_cast<int>(text.size()) * 8 * size;
}

int Graphics::textheight(std::string_view /*text*/) const {
    int size = charSize_ < 1 ? 1 : charSize_;
    return 8 * size;
}

} // namespace orb
