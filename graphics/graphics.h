#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "display/framebuffer.h"
#include "graphics/glyph_cache.h"
#include "output/tracer.h"

namespace orb {

// The driver and fonts linked into the program. `valid` is false only for an object that failed
// to link in (the registration failure path).
struct LinkedObject {
    const char* name;
    bool valid;
};
extern const LinkedObject EGAVGA_driver;
extern const LinkedObject triplex_font;
extern const LinkedObject small_font;

// The classic graphics library's constants, under their historical names: result codes, driver
// and mode numbers (bgi::EGA is driver 3, not the adapter Adapter::EGA), fonts, directions,
// colours and fill patterns. The drawing code says `using namespace bgi;`.
namespace bgi {

// Graphics result codes.
enum GraphResult : int {
    grOk = 0,
    grNoInitGraph = -1,
    grNotDetected = -2,
    grFileNotFound = -3,
    grInvalidDriver = -4,
    grNoLoadMem = -5,
    grInvalidMode = -10, // a mode the driver chosen does not have
    grInvalidFont = -13,
    grInvalidFontNum = -14,
    grError = -11,
};

enum GraphDriver : int { DETECT = 0, EGA = 3, VGA = 9 };
enum GraphMode : int { EGAHI = 1, VGAHI = 2 };
enum Font : int { DEFAULT_FONT = 0, TRIPLEX_FONT = 1, SMALL_FONT = 2 };
enum Direction : int { HORIZ_DIR = 0, VERT_DIR = 1 };
// The 16 colour numbers, as the trace prints them.
enum Colour : int {
    BLACK = 0,
    BLUE,
    GREEN,
    CYAN,
    RED,
    MAGENTA,
    BROWN,
    LIGHTGRAY,
    DARKGRAY,
    LIGHTBLUE,
    LIGHTGREEN,
    LIGHTCYAN,
    LIGHTRED,
    LIGHTMAGENTA,
    YELLOW,
    WHITE
};
enum FillPattern : int {
    EMPTY_FILL = 0,
    SOLID_FILL,
    LINE_FILL,
    LTSLASH_FILL,
    SLASH_FILL,
    BKSLASH_FILL,
    LTBKSLASH_FILL,
    HATCH_FILL,
    XHATCH_FILL,
    INTERLEAVE_FILL,
    WIDE_DOT_FILL,
    CLOSE_DOT_FILL,
    USER_FILL
};

} // namespace bgi

// The 16-colour graphics surface. It draws on a framebuffer (whose adapter it detects) and writes
// every operation to a tracer under its own name ("bar 10 419 199 449"); the machine owns both.
class Graphics {
  public:
    Graphics(Framebuffer& screen, Tracer& tracer);

    int registerbgidriver(const LinkedObject& driver);
    int registerbgifont(const LinkedObject& font);
    // Opens (or reopens) the screen: clears it and resets every setting. Driver 0 detects the
    // adapter and writes back the driver and mode chosen.
    void initgraph(int16_t& driver, int16_t& mode, const char* path);
    int graphresult(); // the last result, then reset to bgi::grOk
    std::string grapherrormsg(int code) const;
    void closegraph();
    int getmaxx() const;
    int getmaxy() const;

    void setcolor(int colour);
    int getcolor() const { return colour_; }
    void setfillstyle(int pattern, int colour); // patterns 0-11; others refused, nothing changes
    void setfillpattern(const uint8_t pattern[8], int colour);
    void bar(int left, int top, int right, int bottom);
    void bar3d(int left, int top, int right, int bottom, int depth, int topflag);
    void pieslice(int x, int y, int startAngle, int endAngle, int radius);
    void fillellipse(int x, int y, int xradius, int yradius);
    void fillpoly(int numpoints, const int* points); // x, y pairs
    void putpixel(int x, int y, int colour);
    int getpixel(int x, int y) const;

    void moveto(int x, int y);
    int getx() const { return curX_; }
    int gety() const { return curY_; }
    void settextstyle(int font, int direction, int charsize);
    void setusercharsize(int multx, int divx, int multy, int divy);
    void outtext(std::string_view text);
    void outtextxy(int x, int y, std::string_view text);
    int textwidth(std::string_view text) const;
    int textheight(std::string_view text) const;

    int fillPattern() const { return fillPattern_; }
    int fillColour() const { return fillColour_; }
    bool isOpen() const { return open_; }
    Framebuffer& screen() { return screen_; }
    // At most this many pixels of stroked glyphs are kept for the next texts; 0 strokes every
    // glyph anew.
    void keepGlyphs(size_t mostPixels);
    // The time line's digits and the dashboard's texts, about 128 KB.
    static constexpr size_t kKeptGlyphPixels = 32 * 1024;

  private:
    Framebuffer& screen_;
    Tracer& tracer_;
    bool open_ = false;
    bool driverRegistered_ = false;
    int result_ = bgi::grOk;
    int colour_ = bgi::WHITE;
    int fillPattern_ = bgi::SOLID_FILL, fillColour_ = bgi::WHITE;
    uint8_t userPattern_[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    int curX_ = 0, curY_ = 0;
    int font_ = bgi::DEFAULT_FONT, direction_ = bgi::HORIZ_DIR, charSize_ = 1;
    int multX_ = 1, divX_ = 1, multY_ = 1, divY_ = 1;
    GlyphCache glyphs_{kKeptGlyphPixels};
    void drawTextAt(int x, int y, std::string_view text);
    void noteText(int x, int y, std::string_view text, bool follows);
    // Drawing helpers live in the implementation files.
    friend struct Raster;
};

} // namespace orb
