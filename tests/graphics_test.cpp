// The graphics surface: opening, settings, fills, shapes, text, clipping and the trace.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "graphics/fonts/fonts.h"
#include "graphics/graphics.h"
#include "output/png.h"
#include "tests/canvas.h"
#include "tests/memory_recorder.h"

namespace orb {

using namespace bgi;

namespace {

// A pixel rectangle whose edges are all inclusive. It starts inside out, with left above right, so
// the first pixel taken in by min and max sets all four edges, and a box that met no pixel stays
// empty. Ask empty() before using width() or height(): they mean nothing on an unfilled box.
struct Box {
    int left = std::numeric_limits<int>::max(), top = std::numeric_limits<int>::max();
    int right = std::numeric_limits<int>::min(), bottom = std::numeric_limits<int>::min();
    bool empty() const { return left > right; }
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
};

// A canvas with the screen open.
struct Screen : Canvas {
    // The driver is registered first because initgraph refuses to open without one. DETECT lets
    // the adapter decide the mode, and initgraph writes its choice back, so both arguments have to
    // be variables.
    explicit Screen(Adapter adapter = Adapter::VGA) : Canvas(adapter) {
        gfx.registerbgidriver(EGAVGA_driver);
        int16_t driver = DETECT, mode = 0;
        gfx.initgraph(driver, mode, " ");
    }
    // Reads outside the screen give 0, so callers may probe neighbours past an edge without
    // checking the range themselves.
    int at(int x, int y) { return gfx.getpixel(x, y); }
    // The box around every pixel that is not background (or of `colour`), within `area`.
    Box ink(int colour = -1, Box area = {0, 0, 10000, 10000}) {
        Box b;
        // The area is cut to the screen, so the default of 10000 reaches the last row and column
        // on either adapter and a caller's box may overhang.
        for (int y = std::max(area.top, 0); y <= std::min(area.bottom, gfx.getmaxy()); ++y)
            for (int x = std::max(area.left, 0); x <= std::min(area.right, gfx.getmaxx()); ++x) {
                int p = at(x, y);
                // A negative colour means any ink at all; 0 would look for background pixels.
                if (colour < 0 ? p != 0 : p == colour) {
                    b.left = std::min(b.left, x), b.right = std::max(b.right, x);
                    b.top = std::min(b.top, y), b.bottom = std::max(b.bottom, y);
                }
            }
        return b;
    }
    long count(int colour) {
        long n = 0;
        for (uint8_t p : gfx.screen().pixels)
            n += p == colour;
        return n;
    }
    // Writes the pixels directly, past the drawing calls: colour, font, fill and position stay as
    // they were, nothing is traced, and neither the generation nor the changed rectangle moves.
    void clear() { std::fill(gfx.screen().pixels.begin(), gfx.screen().pixels.end(), 0); }
};

// ---------------------------------------------------------------- opening and registration

TEST(GraphicsOpen, DetectsTheAdapterAndWritesBackDriverAndMode) {
    // One row per adapter: the same DETECT request must end as a different driver, mode and screen
    // height.
    struct Case {
        Adapter adapter;
        int driver, mode, maxx, maxy;
    } cases[] = {{Adapter::VGA, VGA, VGAHI, 639, 479}, {Adapter::EGA, EGA, EGAHI, 639, 349}};
    for (const Case& c : cases) {
        Canvas canvas(c.adapter);
        Graphics& gfx = canvas.gfx;
        const MemoryRecorder& rec = canvas.rec;
        ASSERT_GE(gfx.registerbgidriver(EGAVGA_driver), 0);
        int16_t driver = DETECT, mode = 0;
        gfx.initgraph(driver, mode, " ");
        EXPECT_EQ(gfx.graphresult(), grOk);
        EXPECT_EQ(driver, c.driver);
        EXPECT_EQ(mode, c.mode);
        EXPECT_EQ(gfx.getmaxx(), c.maxx);
        EXPECT_EQ(gfx.getmaxy(), c.maxy);
        EXPECT_TRUE(gfx.isOpen());
        EXPECT_TRUE(canvas.screen.graphics);
        // The trace must hold the driver and mode that were found, not the DETECT that was passed
        // in.
        EXPECT_EQ(rec.count("initgraph " + std::to_string(c.driver) + " " + std::to_string(c.mode)),
                  1u);
        gfx.closegraph();
        EXPECT_FALSE(canvas.screen.graphics);
        EXPECT_EQ(rec.count("closegraph"), 1u);
    }
}

TEST(GraphicsOpen, NoAdapterOrNoDriverOpensNothing) {
    {
        Canvas canvas(Adapter::None);
        Graphics& gfx = canvas.gfx;
        gfx.registerbgidriver(EGAVGA_driver);
        int16_t driver = DETECT, mode = 0;
        gfx.initgraph(driver, mode, " ");
        // graphresult hands out the code once and clears it, so the second call sees grOk. The
        // error also comes back in the driver variable, which is checked after that.
        EXPECT_EQ(gfx.graphresult(), grNotDetected);
        EXPECT_EQ(gfx.graphresult(), grOk) << "graphresult resets the code";
        EXPECT_EQ(driver, grNotDetected);
        EXPECT_FALSE(gfx.isOpen());
        EXPECT_FALSE(canvas.screen.graphics);
    }
    {
        Canvas canvas(Adapter::VGA);
        Graphics& gfx = canvas.gfx;
        // The adapter is there but no driver was registered, which has to give a different code
        // from a missing adapter.
        int16_t driver = DETECT, mode = 0;
        gfx.initgraph(driver, mode, " ");
        EXPECT_EQ(gfx.graphresult(), grInvalidDriver);
        EXPECT_FALSE(gfx.isOpen());
    }
    {
        // A VGA driver asked of an EGA card.
        Canvas canvas(Adapter::EGA);
        Graphics& gfx = canvas.gfx;
        gfx.registerbgidriver(EGAVGA_driver);
        int16_t driver = VGA, mode = VGAHI;
        gfx.initgraph(driver, mode, " ");
        // Only the sign is checked, so the test does not fix which error code a mismatched driver
        // gives.
        EXPECT_LT(gfx.graphresult(), 0);
        EXPECT_FALSE(gfx.isOpen());
    }
}

TEST(GraphicsOpen, RegistrationOfLinkedObjects) {
    Canvas canvas;
    Graphics& gfx = canvas.gfx;
    const MemoryRecorder& rec = canvas.rec;
    // Drivers and fonts are registered by the same rule: a result of zero or more is the number of
    // the object, a negative one is an error code.
    EXPECT_GE(gfx.registerbgidriver(EGAVGA_driver), 0);
    EXPECT_EQ(gfx.registerbgifont(triplex_font), TRIPLEX_FONT);
    EXPECT_EQ(gfx.registerbgifont(small_font), SMALL_FONT);
    EXPECT_EQ(gfx.graphresult(), grOk);
    EXPECT_EQ(rec.count("registerbgidriver EGAVGA_driver"), 1u);
    EXPECT_EQ(rec.count("registerbgifont triplex_font"), 1u);
    EXPECT_EQ(rec.count("registerbgifont small_font"), 1u);

    // These carry the names seen in the trace above but a false flag. Each must be refused, with
    // the same code from the call itself and from graphresult.
    const LinkedObject brokenDriver{"EGAVGA_driver", false};
    const LinkedObject brokenFont{"triplex_font", false};
    EXPECT_EQ(gfx.registerbgidriver(brokenDriver), grInvalidDriver);
    EXPECT_EQ(gfx.graphresult(), grInvalidDriver);
    EXPECT_EQ(gfx.registerbgifont(brokenFont), grInvalidFont);
    EXPECT_EQ(gfx.graphresult(), grInvalidFont);
    EXPECT_EQ(gfx.registerbgifont(EGAVGA_driver), grInvalidFont) << "a driver is no font";
}

TEST(GraphicsOpen, EveryCodeHasItsOwnMessage) {
    Canvas canvas;
    Graphics& gfx = canvas.gfx;
    // The last two codes are given as bare numbers. They too need a text each, so one shared
    // fallback message for both would fail.
    const int codes[] = {
        grOk,        grNoInitGraph, grNotDetected, grFileNotFound,   grInvalidDriver,
        grNoLoadMem, grError,       grInvalidFont, grInvalidFontNum, -10,
        -99};
    std::vector<std::string> seen;
    for (int code : codes) {
        std::string m = gfx.grapherrormsg(code);
        EXPECT_FALSE(m.empty()) << code;
        // Comparing each message with the earlier ones covers every pair once.
        for (const auto& other : seen)
            EXPECT_NE(m, other) << code;
        seen.push_back(m);
    }
}

TEST(GraphicsOpen, ReopeningResetsEverySettingAndClears) {
    Screen s;
    // Measured on a fresh screen, so the reset is later compared with real defaults and not with
    // fixed numbers.
    const int defaultWidth = s.gfx.textwidth("Hello");
    const int defaultHeight = s.gfx.textheight("Hello");
    // Size 0 takes the user ratios, which are still 1/1 here. The same width after reopening shows
    // that they were reset.
    s.gfx.settextstyle(SMALL_FONT, HORIZ_DIR, 0);
    const int smallRatio1Width = s.gfx.textwidth("Hello");

    // Each setting is moved away from its default first; one left at its default would pass even
    // if initgraph forgot to reset it.
    s.gfx.setcolor(4);
    s.gfx.setfillstyle(HATCH_FILL, 2);
    s.gfx.moveto(100, 200);
    s.gfx.setusercharsize(4, 1, 3, 1);
    s.gfx.settextstyle(TRIPLEX_FONT, VERT_DIR, 0);
    s.gfx.bar(0, 0, 50, 50);
    // Opened again without closegraph, which is the case under test.
    int16_t driver = VGA, mode = VGAHI;
    s.gfx.initgraph(driver, mode, " ");

    EXPECT_EQ(s.count(0), 640L * 480) << "cleared";
    EXPECT_EQ(s.gfx.getcolor(), 15);
    EXPECT_EQ(s.gfx.fillPattern(), SOLID_FILL);
    EXPECT_EQ(s.gfx.fillColour(), 15);
    EXPECT_EQ(s.gfx.getx(), 0);
    EXPECT_EQ(s.gfx.gety(), 0);
    EXPECT_EQ(s.gfx.textwidth("Hello"), defaultWidth);
    EXPECT_EQ(s.gfx.textheight("Hello"), defaultHeight);
    // Two bitmap characters of 8 pixels move the position to 16. Vertical text leaves the position
    // alone, so a leftover direction would give 0.
    s.gfx.outtext("AB");
    EXPECT_EQ(s.gfx.getx(), 16) << "horizontal again";
    s.gfx.settextstyle(SMALL_FONT, HORIZ_DIR, 0);
    EXPECT_EQ(s.gfx.textwidth("Hello"), smallRatio1Width) << "user size back at 1/1";
}

TEST(GraphicsOpen, AThousandReopeningsKeepTheSameScreenMemory) {
    Screen s;
    // The address and capacity are kept to show that reopening reuses the buffer: a vector that
    // had been reallocated to another place or size would differ.
    const uint8_t* before = s.gfx.screen().pixels.data();
    const size_t capacity = s.gfx.screen().pixels.capacity();
    for (int i = 0; i < 1000; ++i) {
        int16_t driver = VGA, mode = VGAHI;
        s.gfx.bar(0, 0, 10, 10);
        s.gfx.initgraph(driver, mode, " ");
    }
    EXPECT_EQ(s.gfx.screen().pixels.data(), before);
    EXPECT_EQ(s.gfx.screen().pixels.capacity(), capacity);
    // Inside the bar drawn just before the last initgraph, so this pixel also shows that the kept
    // memory is cleared.
    EXPECT_EQ(s.at(5, 5), 0);
}

TEST(GraphicsOpen, EachDrawingCallMarksTheRectangleItWrote) {
    // The lambdas capture nothing, so they convert to plain function pointers and each case can
    // run on its own new screen.
    struct Case {
        const char* name;
        void (*draw)(Graphics&);
    } cases[] = {
        {"bar", [](Graphics& g) { g.bar(10, 419, 199, 449); }},
        {"patterned bar",
         [](Graphics& g) {
             // The corners of a patterned bar may fall on unset pixels, which is why the rectangle
             // is compared below with the ink found and not with the bar's arguments.
             g.setfillstyle(HATCH_FILL, RED);
             g.bar(5, 5, 30, 40);
         }},
        {"pixel", [](Graphics& g) { g.putpixel(600, 470, YELLOW); }},
        {"line text",
         [](Graphics& g) {
             g.settextstyle(TRIPLEX_FONT, HORIZ_DIR, 0);
             g.setusercharsize(6, 5, 5, 4);
             g.outtextxy(39, 409, "12:34:56");
         }},
        {"disc past the bottom", [](Graphics& g) { g.fillellipse(300, 470, 40, 30); }},
        {"two calls",
         [](Graphics& g) {
             // Two far apart pixels must join into one rectangle: rows 100 up to 301 and columns 1
             // up to 2, the ends not included.
             g.putpixel(1, 100, WHITE);
             g.putpixel(1, 300, WHITE);
         }},
    };
    for (const Case& c : cases) {
        Screen s;
        Framebuffer& frame = s.gfx.screen();
        EXPECT_EQ(frame.changedTop, 0) << c.name; // a new screen: every row
        EXPECT_EQ(frame.changedBottom, 480) << c.name;
        // Empties the rectangle, so that what is found after the call comes from that call alone.
        frame.markPresented();
        c.draw(s.gfx);
        // Every pixel that differs from the black screen is in the rectangle, which reaches no
        // further.
        Box ink = s.ink();
        // Makes sure something was drawn; an unfilled box has no edges worth comparing.
        ASSERT_LE(ink.left, ink.right) << c.name;
        EXPECT_EQ(frame.changedTop, ink.top) << c.name;
        // The changed rectangle ends one past its last row and column, while Box is inclusive. The
        // plain bar to row 449 and column 199 gives 450 and 200.
        EXPECT_EQ(frame.changedBottom, ink.bottom + 1) << c.name;
        EXPECT_EQ(frame.changedLeft, ink.left) << c.name;
        EXPECT_EQ(frame.changedRight, ink.right + 1) << c.name;
    }
}

// The time line draws its date over itself every second: that changes no pixel, and nothing is
// to be shown again. The same text in another colour is a change.
TEST(GraphicsOpen, ATextDrawnOverItselfMarksNothing) {
    Screen s;
    Framebuffer& frame = s.gfx.screen();
    s.gfx.settextstyle(TRIPLEX_FONT, HORIZ_DIR, 0);
    s.gfx.setusercharsize(2, 2, 2, 2);
    s.gfx.setcolor(LIGHTMAGENTA);
    s.gfx.outtextxy(40, 380, "Dec 17");
    frame.markPresented();
    // Taken after the first drawing was marked as presented, so only the repeated text can move
    // it.
    const uint64_t generation = frame.generation;
    const std::vector<uint8_t> before = frame.pixels;
    s.gfx.outtextxy(40, 380, "Dec 17");
    EXPECT_TRUE(frame.pixels == before);
    EXPECT_EQ(frame.generation, generation);
    // Top at or below bottom is how an empty rectangle shows.
    EXPECT_GE(frame.changedTop, frame.changedBottom);
    s.gfx.setcolor(YELLOW);
    s.gfx.outtextxy(40, 380, "Dec 17");
    EXPECT_GT(frame.generation, generation);
    // The second colour covers the same glyph pixels, so the yellow ink alone gives the expected
    // edges.
    EXPECT_EQ(frame.changedTop, s.ink(YELLOW).top);
    EXPECT_EQ(frame.changedRight, s.ink(YELLOW).right + 1);
}

// ---------------------------------------------------------------- fill styles

TEST(GraphicsFill, UserPatternBitsFollowAbsoluteScreenCoordinates) {
    Screen s;
    const uint8_t pattern[8] = {0xFA, 0x77, 0xBF, 0x7F, 0xF8, 0x77, 0xDD, 0xFF};
    s.gfx.setfillpattern(pattern, 3);
    EXPECT_EQ(s.gfx.fillPattern(), USER_FILL);
    EXPECT_EQ(s.gfx.fillColour(), 3);
    // An odd corner: the pattern still starts at multiples of 8 on the screen.
    s.gfx.bar(13, 21, 40, 50);
    for (int y = 21; y <= 50; ++y)
        for (int x = 13; x <= 40; ++x) {
            // Bit 7 is the leftmost pixel of a pattern row. The pixel at (13, 21) takes bit 2 of
            // byte 5, since both 13 and 21 leave 5 when divided by 8. Clear bits are drawn as
            // background, 0.
            bool set = (pattern[y % 8] >> (7 - x % 8)) & 1;
            ASSERT_EQ(s.at(x, y), set ? 3 : 0) << x << "," << y;
        }
}

TEST(GraphicsFill, PatternsLineUpAcrossNeighbouringBars) {
    Screen s;
    s.gfx.setfillstyle(SLASH_FILL, 5);
    s.gfx.bar(0, 0, 63, 31);
    // The single bar is kept row by row, 64 pixels to a row, as the picture the three smaller bars
    // have to reproduce.
    std::vector<int> whole;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            whole.push_back(s.at(x, y));
    s.clear();
    s.gfx.setfillstyle(SLASH_FILL, 5);
    // Together the three bars cover the same 64 by 32 pixels with no gap. Their seams at column 21
    // and row 14 are no multiples of 8, so a pattern that started at each bar's corner would break
    // there.
    s.gfx.bar(0, 0, 20, 31);
    s.gfx.bar(21, 0, 63, 13);
    s.gfx.bar(21, 14, 63, 31);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(s.at(x, y), whole[y * 64 + x]) << x << "," << y;
}

// What each classic pattern looks like, told apart by its shape rather than its bytes.
TEST(GraphicsFill, ClassicPatternsHaveTheirShapes) {
    Screen s;
    // Clearing first keeps the previous pattern out of the counts. The 32 by 32 block holds whole
    // repeats of the 8-pixel pattern in both directions.
    auto draw = [&](int pattern) {
        s.clear();
        s.gfx.setfillstyle(pattern, 9);
        s.gfx.bar(0, 0, 31, 31);
    };
    // The mask wraps coordinates round the block: 32 becomes 0 and -1 becomes 31. As the pattern
    // repeats, a diagonal can be followed across the block's edge without a false break.
    auto set = [&](int x, int y) { return s.at(x & 31, y & 31) == 9; };
    // Counts the rows set from end to end. One gap disqualifies a row, so dots and diagonals score
    // 0.
    auto fullRows = [&] {
        int n = 0;
        for (int y = 0; y < 32; ++y) {
            bool full = true;
            for (int x = 0; x < 32; ++x)
                full = full && set(x, y);
            n += full;
        }
        return n;
    };
    auto fullColumns = [&] {
        int n = 0;
        for (int x = 0; x < 32; ++x) {
            bool full = true;
            for (int y = 0; y < 32; ++y)
                full = full && set(x, y);
            n += full;
        }
        return n;
    };
    // Share of the set pixels whose neighbour at (dx, dy) is set too.
    auto continues = [&](int dx, int dy) {
        // Divides the set neighbours by the set pixels; a pattern with no set pixel gives 0
        // instead of dividing by zero.
        int on = 0, next = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                if (set(x, y)) {
                    ++on;
                    next += set(x + dx, y + dy);
                }
        return on ? double(next) / on : 0.0;
    };
    // Exactly 1.0 is reached only when every set pixel has its neighbour set, for then the two
    // counts are equal.
    auto diagonal = [&](int dx, int dy) { return continues(dx, dy) == 1.0; };
    // Counts over the whole screen but divides by the block's 1024 pixels, which works because
    // draw leaves nothing outside the block.
    auto density = [&] { return s.count(9) / (32.0 * 32.0); };

    draw(EMPTY_FILL);
    EXPECT_EQ(density(), 0);
    draw(SOLID_FILL);
    EXPECT_EQ(density(), 1);
    draw(LINE_FILL);
    EXPECT_GT(fullRows(), 0);
    EXPECT_EQ(fullColumns(), 0);
    draw(LTSLASH_FILL);
    // Rows grow downwards, so (1, -1) is a step up to the right, the course of a slash; (1, 1)
    // follows a backslash.
    EXPECT_TRUE(diagonal(1, -1));
    EXPECT_FALSE(diagonal(1, 1));
    const double lightSlash = density();
    draw(SLASH_FILL);
    EXPECT_TRUE(diagonal(1, -1));
    EXPECT_GT(density(), lightSlash);
    draw(BKSLASH_FILL);
    EXPECT_TRUE(diagonal(1, 1));
    EXPECT_FALSE(diagonal(1, -1));
    const double backslash = density();
    draw(LTBKSLASH_FILL);
    EXPECT_TRUE(diagonal(1, 1));
    EXPECT_LT(density(), backslash);
    draw(HATCH_FILL);
    EXPECT_GT(fullRows(), 0);
    EXPECT_GT(fullColumns(), 0);
    EXPECT_LT(density(), 0.5);
    draw(XHATCH_FILL);
    EXPECT_EQ(fullRows(), 0);
    // With lines both ways, a pixel has a neighbour for sure only along its own line, so each
    // direction is asked for half of the pixels and not for all.
    EXPECT_GE(continues(1, 1), 0.5) << "lines both ways";
    EXPECT_GE(continues(1, -1), 0.5);
    EXPECT_LT(density(), 0.5);
    draw(INTERLEAVE_FILL);
    EXPECT_GT(density(), 0.3);
    EXPECT_LT(density(), 0.7);
    draw(WIDE_DOT_FILL);
    const double wide = density();
    EXPECT_GT(wide, 0);
    // Looking right and down is enough: a touching pair is met from its left or upper pixel.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            if (set(x, y)) {
                EXPECT_FALSE(set(x + 1, y) || set(x, y + 1)) << "dots stand alone";
            }
    draw(CLOSE_DOT_FILL);
    EXPECT_GT(density(), wide);
    EXPECT_LT(density(), 0.5);
}

TEST(GraphicsFill, EmptyPatternFillsWithTheBackground) {
    Screen s;
    // Uses the defaults, a solid fill in colour 15, as the ground in which the empty fill must cut
    // a hole.
    s.gfx.bar(0, 0, 20, 20);
    s.gfx.setfillstyle(EMPTY_FILL, 12);
    s.gfx.bar(5, 5, 10, 10);
    EXPECT_EQ(s.at(5, 5), 0);
    EXPECT_EQ(s.at(10, 10), 0);
    // One column past the inner bar: the hole ends at its inclusive edge.
    EXPECT_EQ(s.at(11, 10), 15);
}

TEST(GraphicsFill, RefusedPatternKeepsThePreviousFill) {
    Screen s;
    s.gfx.setfillstyle(HATCH_FILL, 2);
    // 12 is the number of the user pattern, which setfillstyle does not accept; it has to come
    // through setfillpattern. The others lie outside the table on either side.
    for (int bad : {12, 13, -1, 1000}) {
        s.gfx.setfillstyle(bad, 5);
        EXPECT_EQ(s.gfx.graphresult(), grError) << bad;
        EXPECT_EQ(s.gfx.fillPattern(), HATCH_FILL) << bad;
        EXPECT_EQ(s.gfx.fillColour(), 2) << bad;
    }
    // A valid call after the refusals must take effect and report no error.
    s.gfx.setfillstyle(CLOSE_DOT_FILL, 6);
    EXPECT_EQ(s.gfx.graphresult(), grOk);
    EXPECT_EQ(s.gfx.fillPattern(), CLOSE_DOT_FILL);
}

// ---------------------------------------------------------------- bars

TEST(GraphicsBar, EdgesInclusiveCornersInEitherOrder) {
    Screen s;
    s.gfx.setfillstyle(SOLID_FILL, 4);
    // The same rectangle named by each of its corners in turn, so bar has to sort both
    // coordinates.
    const int corners[][4] = {
        {10, 20, 30, 40}, {30, 40, 10, 20}, {30, 20, 10, 40}, {10, 40, 30, 20}};
    for (const auto& c : corners) {
        s.clear();
        const uint64_t generation = s.gfx.screen().generation;
        s.gfx.bar(c[0], c[1], c[2], c[3]);
        EXPECT_EQ(s.gfx.screen().generation, generation + 1) << "one step per call";
        Box b = s.ink(4);
        EXPECT_EQ(b.left, 10);
        EXPECT_EQ(b.top, 20);
        EXPECT_EQ(b.right, 30);
        EXPECT_EQ(b.bottom, 40);
        // Both edges count: columns 10 to 30 and rows 20 to 40 make 21 by 21 pixels.
        EXPECT_EQ(s.count(4), 21L * 21);
    }
    s.clear();
    // A drawing colour unlike the fill colour, so an outline would replace the single pixel and
    // bring the count to 0.
    s.gfx.setcolor(14);
    s.gfx.bar(50, 50, 50, 50);
    EXPECT_EQ(s.count(4), 1) << "a one-pixel bar, no outline";
}

TEST(GraphicsBar, Bar3dFrontSideAndTop) {
    Screen s;
    s.gfx.setcolor(11);
    s.gfx.setfillstyle(SOLID_FILL, 14);
    // The depth runs 16 pixels to the right and three quarters of that, 12, upwards.
    const int left = 100, top = 200, right = 140, bottom = 300, depth = 16, dy = depth * 3 / 4;
    // The front's corners are passed bottom right first; the side and top must still grow from the
    // sorted rectangle.
    s.gfx.bar3d(right, bottom, left, top, depth, 1);
    // Front: outlined in the drawing colour, filled inside.
    EXPECT_EQ(s.at(left, top), 11);
    EXPECT_EQ(s.at(right, bottom), 11);
    EXPECT_EQ(s.at(left, 250), 11);
    EXPECT_EQ(s.at(120, bottom), 11);
    EXPECT_EQ(s.at(120, 250), 14);
    // Side: the back edge, the bottom and top diagonals; top: the back and left diagonal.
    EXPECT_EQ(s.at(right + depth, 250), 11);
    EXPECT_EQ(s.at(right + depth, bottom - dy), 11);
    EXPECT_EQ(s.at(right + depth, top - dy), 11);
    EXPECT_EQ(s.at(120, top - dy), 11);
    EXPECT_EQ(s.at(left + depth, top - dy), 11);
    // Halfway along the left diagonal of the top: 8 to the right of and 6 above the front's
    // corner, at (108, 194).
    EXPECT_EQ(s.at(left + depth / 2, top - dy / 2), 11);
    EXPECT_EQ(s.at(right + depth / 2, 250), 0) << "the side is not filled";
    Box all = s.ink();
    EXPECT_EQ(all.left, left);
    EXPECT_EQ(all.right, right + depth);
    EXPECT_EQ(all.top, top - dy);
    EXPECT_EQ(all.bottom, bottom);

    s.clear();
    // With a last argument of 0 the top's lines go, but the side's back edge must remain.
    s.gfx.bar3d(left, top, right, bottom, depth, 0);
    EXPECT_EQ(s.at(120, top - dy), 0) << "no top";
    EXPECT_EQ(s.at(left + depth / 2, top - dy / 2), 0);
    EXPECT_EQ(s.at(right + depth, 250), 11) << "the side stays";
}

// ---------------------------------------------------------------- pie slices and ellipses

// Colour at `angle` degrees, `fraction` of the radius out from the centre.
int pieAt(Screen& s, int cx, int cy, int r, double angle, double fraction = 0.6) {
    // Angles run counter-clockwise from three o'clock while rows grow downwards, so the sine is
    // subtracted. At 0.6 of the radius a probe lies well inside the rim, where the fill and not
    // the outline should be.
    const double a = angle * M_PI / 180;
    return s.at(cx + static_cast<int>(std::lround(std::cos(a) * r * fraction)),
                cy - static_cast<int>(std::lround(std::sin(a) * r * fraction)));
}

TEST(GraphicsPie, AngleRules) {
    // The table holds these rules: a span of 360 or more is a whole disc, as 25 to 2464 is; equal
    // angles are empty, even 360 and 360; a start of 400 counts as 40, so 400 to 360 leaves out
    // the wedge from 0 to 40; an end below the start passes through 0, as 300 to 60 does; and -90
    // is 270.
    struct Case {
        int start, end;
        std::vector<int> inside, outside; // angles probed at 0.6 of the radius
    } cases[] = {
        {0, 360, {10, 100, 190, 280, 350}, {}},
        {25, 2464, {0, 10, 100, 190, 280, 350}, {}},
        {0, 0, {}, {10, 90, 180, 270, 350}},
        {360, 360, {}, {10, 90, 180, 270, 350}},
        {0, 182, {1, 90, 179, 181}, {185, 270, 359}},
        {0, 90, {5, 45, 85}, {95, 180, 270, 355}},
        {400, 360, {45, 90, 180, 270, 355}, {5, 20, 35}},
        {300, 60, {310, 0, 50}, {70, 180, 290}},
        {-90, 0, {275, 315, 355}, {5, 90, 180, 265}},
        {182, 360, {185, 270, 359}, {90, 178}},
    };
    for (const Case& c : cases) {
        Screen s;
        s.gfx.setcolor(15);
        s.gfx.setfillstyle(SOLID_FILL, 2);
        s.gfx.pieslice(320, 240, c.start, c.end, 100);
        // The fill colour is expected inside and background outside, so the probed angles keep
        // clear of the radii, which are drawn in 15.
        for (int a : c.inside)
            EXPECT_EQ(pieAt(s, 320, 240, 100, a), 2) << c.start << ".." << c.end << " at " << a;
        for (int a : c.outside)
            EXPECT_EQ(pieAt(s, 320, 240, 100, a), 0) << c.start << ".." << c.end << " at " << a;
    }
}

TEST(GraphicsPie, EmptySliceDrawsOnlyTheRadius) {
    Screen s;
    s.gfx.setcolor(12);
    s.gfx.setfillstyle(SOLID_FILL, 2);
    s.gfx.pieslice(320, 240, 0, 0, 100);
    EXPECT_EQ(s.count(2), 0);
    // Both radii of an empty slice at 0 degrees fall on one line, from the centre at 320 to the
    // rim at 420 and a single row high.
    Box b = s.ink();
    EXPECT_EQ(b.left, 320);
    EXPECT_EQ(b.right, 420);
    EXPECT_EQ(b.top, 240);
    EXPECT_EQ(b.bottom, 240);
}

TEST(GraphicsPie, OutlinedAlongBothRadiiAndTheArc) {
    Screen s;
    s.gfx.setcolor(15);
    s.gfx.setfillstyle(HATCH_FILL, 2);
    s.gfx.pieslice(200, 200, 0, 90, 80);
    // Each radius is followed from the centre to the rim, both ends included, so a hatch pixel
    // showing through the outline would be found.
    for (int i = 0; i <= 80; ++i) {
        EXPECT_EQ(s.at(200 + i, 200), 15) << "radius along 0 degrees, " << i;
        EXPECT_EQ(s.at(200, 200 - i), 15) << "radius along 90 degrees, " << i;
    }
    for (int a = 5; a < 90; a += 5) {
        const double rad = a * M_PI / 180;
        // Reads the pixel at distance r along the current angle, moved by dx and dy, so the arc
        // and the space beyond it are probed in the same way.
        auto along = [&](double r, int dx, int dy) {
            return s.at(200 + static_cast<int>(std::lround(r * std::cos(rad))) + dx,
                        200 - static_cast<int>(std::lround(r * std::sin(rad))) + dy);
        };
        // Rounding may put the arc one pixel away from the computed point, so any of the nine
        // pixels around it will do.
        bool arc = false;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                arc = arc || along(80, dx, dy) == 15;
        EXPECT_TRUE(arc) << "arc at " << a;
        // Two and a half pixels past the radius is further than rounding reaches, so this point
        // has to be background.
        EXPECT_EQ(along(82.5, 0, 0), 0) << "nothing beyond the arc at " << a;
    }
    EXPECT_EQ(s.ink().right, 280);
    EXPECT_EQ(s.ink().top, 120);
    EXPECT_EQ(s.ink().left, 200);
    EXPECT_EQ(s.ink().bottom, 200);
}

TEST(GraphicsPie, CircularOnTheScreenOfEitherAdapter) {
    struct Case {
        Adapter adapter;
        // A pixel of 640 by 350 on a 4:3 screen is taller than wide, so a round disc needs fewer
        // rows: 100 * 350 * 4 / (640 * 3) is 72 in whole numbers. On 640 by 480 the pixels are
        // square and it stays 100.
        int verticalRadius;
    } cases[] = {{Adapter::VGA, 100}, {Adapter::EGA, 100 * 350 * 4 / (640 * 3)}};
    for (const Case& c : cases) {
        Screen s(c.adapter);
        // Row 170 leaves room for the full radius of 100 on both screens, so clipping does not
        // touch the measured box.
        s.gfx.pieslice(320, 170, 0, 360, 100);
        Box b = s.ink();
        EXPECT_EQ(b.left, 220);
        EXPECT_EQ(b.right, 420);
        EXPECT_EQ(b.top, 170 - c.verticalRadius);
        EXPECT_EQ(b.bottom, 170 + c.verticalRadius);
    }
}

TEST(GraphicsEllipse, FilledAndOutlined) {
    Screen s;
    s.gfx.setcolor(13);
    s.gfx.setfillstyle(SOLID_FILL, 1);
    s.gfx.fillellipse(300, 200, 60, 25);
    Box b = s.ink();
    // The radii are reached exactly on each side: 300 less and plus 60, and 200 less and plus 25.
    EXPECT_EQ(b.left, 240);
    EXPECT_EQ(b.right, 360);
    EXPECT_EQ(b.top, 175);
    EXPECT_EQ(b.bottom, 225);
    EXPECT_EQ(s.at(300, 200), 1);
    EXPECT_EQ(s.at(240, 200), 13);
    EXPECT_EQ(s.at(300, 175), 13);
    EXPECT_EQ(s.at(300, 225), 13);
    // The rim is closed: walking in from any side meets the outline before the fill.
    for (int y = 176; y <= 224; ++y) {
        int x = 0;
        // The walk ends at the first ink. Keep the rows within the ellipse: on a blank row it
        // would run on past the right edge, where at gives 0.
        while (s.at(x, y) == 0)
            ++x;
        EXPECT_EQ(s.at(x, y), 13) << y;
    }
}

// ---------------------------------------------------------------- polygons and pixels

TEST(GraphicsPoly, EvenOddFillWithOutline) {
    Screen s;
    s.gfx.setcolor(15);
    s.gfx.setfillstyle(SOLID_FILL, 4);
    // A five-pointed star drawn in one stroke: its middle is crossed twice and stays empty.
    int star[10];
    for (int i = 0; i < 5; ++i) {
        // Steps of 144 degrees pass over one of the five points each time, so the stroke crosses
        // itself. The first point, at 90 degrees, is the top one at (300, 100).
        const double a = (90 + i * 144) * M_PI / 180;
        star[2 * i] = 300 + static_cast<int>(std::lround(100 * std::cos(a)));
        star[2 * i + 1] = 200 - static_cast<int>(std::lround(100 * std::sin(a)));
    }
    s.gfx.fillpoly(5, star);
    EXPECT_EQ(s.at(300, 200), 0) << "even-odd: the centre is outside";
    EXPECT_EQ(s.at(300, 130), 4) << "inside the top point";
    EXPECT_EQ(s.at(star[0], star[1]), 15) << "outlined at a vertex";
    Box b = s.ink();
    EXPECT_EQ(b.top, 100);

    s.clear();
    // The first point is not repeated at the end; fillpoly has to close the figure itself.
    const int square[] = {50, 50, 80, 50, 80, 80, 50, 80};
    s.gfx.fillpoly(4, square);
    // The outline lies over the fill's border, so the fill colour shows only from 51 to 79.
    EXPECT_EQ(s.ink(4).left, 51);
    EXPECT_EQ(s.ink(4).right, 79);
    Box out = s.ink();
    EXPECT_EQ(out.left, 50);
    EXPECT_EQ(out.right, 80);
    EXPECT_EQ(out.bottom, 80) << "the closing edge is drawn";
    // On the edge from the last point back to the first, which only the automatic closing draws.
    EXPECT_EQ(s.at(50, 65), 15);
}

TEST(GraphicsPixel, LowFourBitsAndReadBack) {
    Screen s;
    // Only the low four bits count: 16 becomes 0 and 31 becomes 15.
    s.gfx.putpixel(10, 10, 16);
    s.gfx.putpixel(11, 10, 31);
    s.gfx.putpixel(12, 10, 7);
    EXPECT_EQ(s.at(10, 10), 0);
    EXPECT_EQ(s.at(11, 10), 15);
    EXPECT_EQ(s.at(12, 10), 7);
    // Writes outside the screen are dropped. In a buffer of 640 pixels a row, x = 640 would
    // otherwise land at the start of row 11; the count of 7s shows that only the pixel at (12, 10)
    // exists.
    s.gfx.putpixel(-1, 10, 7);
    s.gfx.putpixel(640, 10, 7);
    s.gfx.putpixel(0, 480, 7);
    EXPECT_EQ(s.count(7), 1);
    EXPECT_EQ(s.at(640, 10), 0);
    EXPECT_EQ(s.at(-1, -1), 0);
}

// ---------------------------------------------------------------- clipping

TEST(GraphicsClip, BarsStopAtEveryEdgeWithoutWrapping) {
    Screen s;
    s.gfx.setfillstyle(SOLID_FILL, 3);
    s.gfx.bar(630, 10, 700, 12);
    EXPECT_EQ(s.ink(3).left, 630);
    EXPECT_EQ(s.ink(3).right, 639);
    // Where column 640 of row 10 would land if the bar ran on in memory instead of stopping at the
    // edge.
    EXPECT_EQ(s.at(0, 11), 0) << "no wrap onto the next row";
    s.clear();
    s.gfx.bar(-5, -5, 3, 3);
    // Of -5 to 3 only 0 to 3 is on the screen, four pixels each way.
    EXPECT_EQ(s.count(3), 16);
    s.clear();
    s.gfx.bar(600, 470, 700, 500);
    // Columns 600 to 639 and rows 470 to 479 are left of this bar.
    EXPECT_EQ(s.count(3), 40L * 10);
    s.clear();
    s.gfx.bar(0, 0, 800, 600);
    EXPECT_EQ(s.count(3), 640L * 480);
    EXPECT_EQ(s.gfx.screen().pixels.size(), 640u * 480);
}

TEST(GraphicsClip, HugeCoordinatesDrawOnlyWhatIsOnTheScreen) {
    for (Adapter adapter : {Adapter::VGA, Adapter::EGA}) {
        Screen s(adapter);
        // The ends of the 16-bit range, which is as far as a classic coordinate can go.
        const int lo = -32768, hi = 32767;
        s.gfx.setcolor(14);
        s.gfx.setfillstyle(XHATCH_FILL, 2);
        s.gfx.bar(lo, lo, hi, hi);
        s.gfx.bar3d(lo, lo, hi, hi, hi, 1);
        s.gfx.bar3d(100, 100, 200, 200, lo, 1);
        s.gfx.pieslice(320, 240, 0, 135, 2000);
        s.gfx.pieslice(lo, hi, 10, 350, hi);
        s.gfx.pieslice(hi, lo, 0, 360, hi);
        s.gfx.fillellipse(320, 200, hi, hi);
        s.gfx.fillellipse(lo, lo, 10, 10);
        // The smallest int has no positive counterpart, so a radius like this cannot simply be
        // negated.
        s.gfx.pieslice(320, 240, 30, 60, std::numeric_limits<int>::min());
        // Right edge plus depth goes beyond the int range, so the sum needs a wider type or an
        // earlier limit.
        s.gfx.bar3d(0, 0, std::numeric_limits<int>::max(), 10, std::numeric_limits<int>::max(), 1);
        const int poly[] = {lo, lo, hi, 0, 0, hi, lo, hi, 320, 240};
        s.gfx.fillpoly(5, poly);
        s.gfx.putpixel(lo, hi, 3);
        s.gfx.settextstyle(TRIPLEX_FONT, VERT_DIR, 10);
        s.gfx.outtextxy(lo, hi, "Far");
        s.gfx.outtextxy(630, 470, "Edge");
        s.gfx.settextstyle(DEFAULT_FONT, HORIZ_DIR, 10);
        s.gfx.outtextxy(-40, -40, "Clip");
        s.gfx.outtextxy(hi, lo, "Gone");
        // No pixels are compared in this loop: it asks that each call returns and that the buffer
        // keeps its size.
        EXPECT_EQ(s.gfx.screen().pixels.size(), 640u * (adapter == Adapter::VGA ? 480 : 350));
    }
    // A slice much larger than the screen: the part seen is the slice's.
    Screen s;
    s.gfx.setfillstyle(SOLID_FILL, 2);
    // With radius 2000 the arc lies far outside, so everything right of and above the centre
    // belongs to the slice. Column 319 is one pixel left of its upright radius and stays
    // background.
    s.gfx.pieslice(320, 240, 0, 90, 2000);
    EXPECT_EQ(s.ink().left, 320);
    EXPECT_EQ(s.ink().bottom, 240);
    EXPECT_EQ(s.at(639, 0), 2);
    EXPECT_EQ(s.at(319, 0), 0);
}

TEST(GraphicsClip, LinesOffTheScreenKeepTheirCourse) {
    // The outline of a polygon far larger than the screen crosses it exactly where the same
    // line drawn in the screen's range does.
    Screen whole, clipped;
    // An empty fill leaves the outline as the only ink, so each column shows just the line.
    whole.gfx.setfillstyle(EMPTY_FILL, 0);
    clipped.gfx.setfillstyle(EMPTY_FILL, 0);
    // Both lines have the same slope. The long one starts ten lengths earlier, at 100 - 10 * 300 =
    // -2900, and ends ten lengths later, at 400 + 3000, so inside the screen they should coincide.
    const int inside[] = {0, 100, 639, 400};
    const int longer[] = {-6390, -2900, 6390 + 639, 400 + 3000};
    // Two points are enough for fillpoly to draw the line between them.
    whole.gfx.fillpoly(2, inside);
    clipped.gfx.fillpoly(2, longer);
    for (int x = 0; x < 640; ++x) {
        int y1 = 0, y2 = 0;
        for (int y = 0; y < 480; ++y) {
            // Keeps the lowest set row of the column, so a line that covers several rows in one
            // column is compared by the same end on both screens.
            if (whole.at(x, y)) y1 = y;
            if (clipped.at(x, y)) y2 = y;
        }
        // One row of difference is allowed for rounding; a line bent by clipping its ends would
        // drift further.
        EXPECT_NEAR(y1, y2, 1) << x;
    }
}

// ---------------------------------------------------------------- text

TEST(GraphicsText, BitmapMetricsAndThePosition) {
    Screen s;
    EXPECT_EQ(s.gfx.textwidth("ABC"), 24);
    // The bitmap font is 8 pixels a character: three make 24, and size 3 makes that 72 wide and 24
    // high.
    EXPECT_EQ(s.gfx.textheight("ABC"), 8);
    s.gfx.settextstyle(DEFAULT_FONT, HORIZ_DIR, 3);
    EXPECT_EQ(s.gfx.textwidth("ABC"), 72);
    EXPECT_EQ(s.gfx.textheight("ABC"), 24);
    s.gfx.settextstyle(DEFAULT_FONT, HORIZ_DIR, 0);
    EXPECT_EQ(s.gfx.textwidth("ABC"), 24) << "size 0 of the bitmap font is size 1";

    s.gfx.moveto(10, 20);
    s.gfx.outtext("ABC");
    // outtext moves the position by the text's width, 10 + 24, and leaves y alone.
    EXPECT_EQ(s.gfx.getx(), 34);
    EXPECT_EQ(s.gfx.gety(), 20);
    s.gfx.outtextxy(300, 300, "XYZ");
    EXPECT_EQ(s.gfx.getx(), 34) << "outtextxy keeps the position";
    s.gfx.settextstyle(DEFAULT_FONT, VERT_DIR, 1);
    s.gfx.outtext("ABC");
    EXPECT_EQ(s.gfx.getx(), 34) << "vertical text leaves the position";
    EXPECT_EQ(s.gfx.gety(), 20);
    s.gfx.settextstyle(SMALL_FONT, HORIZ_DIR, 4);
    const int w = s.gfx.textwidth("Free");
    s.gfx.outtext("Free");
    // Continues from 34, since neither outtextxy nor the vertical text moved the position.
    EXPECT_EQ(s.gfx.getx(), 34 + w);
}

TEST(GraphicsText, BitmapGlyphsComeFromCodePage437) {
    Screen s;
    s.gfx.setcolor(10);
    // Full block, box-drawing horizontal and vertical lines, the space.
    s.gfx.outtextxy(0, 0, "\xDB\xC4\xB3 ");
    // At size 1 the character with index n fills columns 8n to 8n + 7, so each box is looked at
    // alone.
    EXPECT_EQ(s.ink(10, {0, 0, 7, 7}).width(), 8);
    EXPECT_EQ(s.ink(10, {0, 0, 7, 7}).height(), 8);
    Box line = s.ink(10, {8, 0, 15, 7});
    EXPECT_EQ(line.width(), 8);
    EXPECT_EQ(line.height(), 1);
    Box bar = s.ink(10, {16, 0, 23, 7});
    EXPECT_EQ(bar.width(), 2);
    EXPECT_EQ(bar.height(), 8);
    EXPECT_TRUE(s.ink(10, {24, 0, 31, 7}).empty());
    // Every code draws its own glyph, codes above 127 included.
    for (int code = 0; code < 256; ++code) {
        s.clear();
        // A single character with no terminator: the view below gives the length, so code 0 is
        // drawn as a glyph instead of ending the text.
        const char text[1] = {static_cast<char>(code)};
        s.gfx.outtextxy(16, 16, std::string_view(text, 1));
        // Eight bytes, one a row from the top, with bit 7 as the left pixel.
        const uint8_t* rows = bitmapGlyph(static_cast<uint8_t>(code));
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                ASSERT_EQ(s.at(16 + x, 16 + y) == 10, ((rows[y] >> (7 - x)) & 1) == 1) << code;
    }
    // The loop compares the drawing with the same table it is drawn from, so one glyph is pinned
    // here to bytes written out by hand.
    const uint8_t letterA[8] = {0x38, 0x6C, 0xC6, 0xFE, 0xC6, 0xC6, 0xC6, 0x00};
    EXPECT_TRUE(std::equal(letterA, letterA + 8, bitmapGlyph('A')));
}

TEST(GraphicsText, BitmapSizeScalesEveryPixelIntoABlock) {
    Screen s;
    s.gfx.setcolor(10);
    s.gfx.settextstyle(DEFAULT_FONT, HORIZ_DIR, 3);
    s.gfx.outtextxy(30, 40, "A");
    // Dividing by 3 maps each screen pixel back to its font pixel: column 4 of row 7 comes from
    // font column 1 of row 2, and so does the rest of that 3 by 3 block.
    const uint8_t* rows = bitmapGlyph('A');
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x)
            ASSERT_EQ(s.at(30 + x, 40 + y) == 10, ((rows[y / 3] >> (7 - x / 3)) & 1) == 1)
                << x << "," << y;
}

// Vertical text is the horizontal text turned a quarter turn counter-clockwise, read upward from
// the bottom of its box, whose top-left corner is the given position.
TEST(GraphicsText, VerticalBitmapTextTurnsCounterClockwise) {
    Screen h, v;
    h.gfx.outtextxy(0, 0, "L7");
    v.gfx.settextstyle(DEFAULT_FONT, VERT_DIR, 1);
    v.gfx.outtextxy(100, 50, "L7");
    // textwidth measures along the reading direction, so turning the text does not change it.
    EXPECT_EQ(v.gfx.textwidth("L7"), 16);
    // The distance along the text runs up the screen from row 65 to row 50, and the glyph's rows
    // become columns from left to right. Turned the other way, or read downwards, the text would
    // not match.
    for (int along = 0; along < 16; ++along)
        for (int across = 0; across < 8; ++across)
            ASSERT_EQ(h.at(along, across), v.at(100 + across, 50 + 15 - along))
                << along << "," << across;
    Box b = v.ink();
    EXPECT_GE(b.left, 100);
    EXPECT_LE(b.right, 107);
    EXPECT_GE(b.top, 50);
    EXPECT_LE(b.bottom, 65);
}

TEST(GraphicsText, VerticalStrokedTextTurnsCounterClockwise) {
    Screen h, v;
    for (Screen* s : {&h, &v}) {
        s->gfx.settextstyle(TRIPLEX_FONT, s == &v ? VERT_DIR : HORIZ_DIR, 0);
        // The two ratios differ, so mixing up the axes of the vertical text would change its size
        // and be noticed.
        s->gfx.setusercharsize(3, 2, 1, 1);
    }
    h.gfx.outtextxy(0, 0, "Fp");
    v.gfx.outtextxy(200, 100, "Fp");
    const int w = v.gfx.textwidth("Fp"), ht = v.gfx.textheight("Fp");
    EXPECT_EQ(w, h.gfx.textwidth("Fp"));
    Box hb = h.ink(), vb = v.ink();
    // The width ratio runs along the reading direction (up the screen).
    EXPECT_EQ(vb.height(), hb.width());
    EXPECT_EQ(vb.width(), hb.height());
    // The gap above the horizontal ink becomes the gap to its left, and the gap before the first
    // letter becomes the gap below it, measured from the box's last row, 100 + w - 1.
    EXPECT_EQ(vb.left - 200, hb.top);
    EXPECT_EQ(100 + w - 1 - vb.bottom, hb.left);
    EXPECT_LE(vb.right, 200 + ht - 1);
    EXPECT_GE(vb.top, 100);
    // Ink lands where the turn puts it (a stroke may round a pixel differently).
    auto nearInk = [&](int x, int y) {
        // Accepts ink in any of the nine pixels around the expected one.
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (v.at(x + dx, y + dy)) return true;
        return false;
    };
    long hits = 0, total = 0;
    for (int y = 0; y <= hb.bottom; ++y)
        for (int x = 0; x <= hb.right; ++x)
            if (h.at(x, y)) {
                ++total;
                // The turn itself: the pixel at (x, y) goes y columns to the right of 200 and x
                // rows up from the bottom of the box.
                hits += nearInk(200 + y, 100 + w - 1 - x);
            }
    // Guards the comparison below, which two blank screens would also pass.
    EXPECT_GT(total, 50);
    EXPECT_EQ(hits, total);
}

// Pixel rows from a capital's top to a descender's foot, and of a capital alone.
struct StrokeRows {
    int capital, full;
};
// Draws at size 0, because only that size uses the ratios passed in. The H alone gives the
// capital's rows; adding a p extends the ink to the descender's foot.
StrokeRows measure(int font, int multx, int divx, int multy, int divy) {
    Screen s;
    s.gfx.settextstyle(font, HORIZ_DIR, 0);
    s.gfx.setusercharsize(multx, divx, multy, divy);
    s.gfx.outtextxy(10, 100, "H");
    const int capital = s.ink().height();
    // Takes the first text away but keeps font and ratios, so the second measurement differs only
    // in its letters.
    s.clear();
    s.gfx.outtextxy(10, 100, "Hp");
    return {capital, s.ink().height()};
}

TEST(GraphicsText, StrokedFontSizes) {
    // At ratio 1 the limits leave a row or two for rounding in the strokes, instead of fixing one
    // exact height.
    const StrokeRows triplex = measure(TRIPLEX_FONT, 1, 1, 1, 1);
    EXPECT_GE(triplex.capital, 21);
    EXPECT_LE(triplex.capital, 23);
    EXPECT_GE(triplex.full, 28);
    EXPECT_LE(triplex.full, 32);
    const StrokeRows small = measure(SMALL_FONT, 1, 1, 1, 1);
    EXPECT_GE(small.capital, 6);
    EXPECT_LE(small.capital, 8);
    EXPECT_GE(small.full, 8);
    EXPECT_LE(small.full, 10);

    // Two small-font lines at ratio 2, twenty pixels apart, do not touch.
    Screen s;
    s.gfx.settextstyle(SMALL_FONT, HORIZ_DIR, 0);
    s.gfx.setusercharsize(2, 1, 2, 1);
    // A colour for each line lets ink tell them apart.
    s.gfx.setcolor(9);
    s.gfx.outtextxy(10, 100, "Tgjpqy|");
    s.gfx.setcolor(10);
    s.gfx.outtextxy(10, 120, "THE Tops");
    // Strictly less after adding one: at least one blank row remains between the lines.
    EXPECT_LT(s.ink(9).bottom + 1, s.ink(10).top);

    // The triplex box has room above the capitals: a text at y has its capitals from y + 8;
    // textheight runs from the box's top to a descender's foot. The small font has no margin.
    s.clear();
    s.gfx.settextstyle(TRIPLEX_FONT, HORIZ_DIR, 4);
    s.gfx.outtextxy(0, 50, "Hg");
    EXPECT_EQ(s.ink().top, 58);
    // textheight is a number of rows, so the last row is the start plus the height less one.
    EXPECT_EQ(s.ink().bottom, 50 + s.gfx.textheight("Hg") - 1);
    s.clear();
    s.gfx.settextstyle(SMALL_FONT, HORIZ_DIR, 4);
    s.gfx.outtextxy(0, 50, "Hg");
    EXPECT_EQ(s.ink().top, 50);
    EXPECT_EQ(s.ink().bottom, 50 + s.gfx.textheight("Hg") - 1);
}

TEST(GraphicsText, SizeTableAndUserRatios) {
    Screen s;
    const char* text = "Capacity 123";
    s.gfx.settextstyle(TRIPLEX_FONT, HORIZ_DIR, 4);
    // Size 4 has the ratio 1/1 and serves as the measure for the other sizes.
    const int w4 = s.gfx.textwidth(text), h4 = s.gfx.textheight(text);
    // Width ratios for sizes 1 to 10, found at size - 1: size 1 is 3/5 of the base and size 10
    // four times as wide.
    const int ratio[10][2] = {{3, 5}, {2, 3}, {3, 4}, {1, 1}, {4, 3},
                              {5, 3}, {2, 1}, {5, 2}, {3, 1}, {4, 1}};
    for (int size = 1; size <= 10; ++size) {
        s.gfx.settextstyle(TRIPLEX_FONT, HORIZ_DIR, size);
        // The cast keeps the fraction, and one pixel is allowed for rounding the scaled width.
        EXPECT_NEAR(s.gfx.textwidth(text), w4 * ratio[size - 1][0] / double(ratio[size - 1][1]),
                    1.0)
            << size;
    }
    // Size 0: the user ratios, which stay in force across later settextstyle calls.
    s.gfx.setusercharsize(4, 2, 3, 2);
    // Another font is chosen in between to show that the ratios belong to the surface and not to
    // the font.
    s.gfx.settextstyle(SMALL_FONT, HORIZ_DIR, 0);
    s.gfx.settextstyle(TRIPLEX_FONT, HORIZ_DIR, 0);
    EXPECT_NEAR(s.gfx.textwidth(text), 2 * w4, 1.0);
    // A height counts both end rows, so only the distance between them scales. A text 31 rows high
    // has a distance of 30, which becomes 45 at 3/2 and so 46 rows.
    EXPECT_NEAR(s.gfx.textheight(text) - 1, 1.5 * (h4 - 1), 1.0);
    s.gfx.settextstyle(TRIPLEX_FONT, HORIZ_DIR, 4);
    EXPECT_EQ(s.gfx.textwidth(text), w4) << "a numbered size ignores the user ratios";
    // A zero divisor is refused and leaves the ratios as they were.
    s.gfx.setusercharsize(1, 0, 1, 1);
    // The refused call must not take over its valid height ratio or a width of 1; the width
    // measured next is still the one for 4/2.
    EXPECT_EQ(s.gfx.graphresult(), grError);
    s.gfx.settextstyle(TRIPLEX_FONT, HORIZ_DIR, 0);
    EXPECT_NEAR(s.gfx.textwidth(text), 2 * w4, 1.0);
}

TEST(GraphicsText, StrokedTextBoxHasItsTopLeftAtThePosition) {
    Screen s;
    s.gfx.settextstyle(SMALL_FONT, HORIZ_DIR, 0);
    s.gfx.setusercharsize(3, 1, 3, 1);
    s.gfx.outtextxy(100, 200, "HH");
    Box b = s.ink();
    // The small font has no room above its capitals, so the ink starts on the given row itself.
    EXPECT_EQ(b.top, 200);
    EXPECT_GE(b.left, 100);
    // Some blank space before the first stroke is allowed: 6 pixels are 2 font units at ratio 3.
    EXPECT_LE(b.left, 100 + 6);
    EXPECT_LE(b.right, 100 + s.gfx.textwidth("HH") - 1);
    // outtext carries on where the last text ended: two halves make the whole.
    Screen t;
    t.gfx.settextstyle(SMALL_FONT, HORIZ_DIR, 0);
    t.gfx.setusercharsize(3, 1, 3, 1);
    t.gfx.moveto(100, 200);
    // Each H is drawn by its own call, so the second depends on the position the first one left
    // behind.
    t.gfx.outtext("H");
    t.gfx.outtext("H");
    EXPECT_EQ(t.ink().left, b.left);
    // The position after the first H is a whole pixel, so the second may land one pixel off from
    // where a single text puts it.
    EXPECT_NEAR(t.ink().right, b.right, 1);
}

// Glyphs drawn lately are set from the pixels they set before: whatever the colour, the place,
// the screen's edges and the texts drawn between, a text is the text stroked glyph by glyph.
TEST(GraphicsText, KeptGlyphsDrawTheTextAsStrokingItDoes) {
    // One text to draw with its complete style. The name appears when a comparison fails.
    struct Step {
        const char* name;
        int font, direction, size, colour, x, y;
        std::string text;
    };
    std::vector<Step> steps = {
        {"the time", TRIPLEX_FONT, HORIZ_DIR, 2, 14, 10, 420, "12:34:56"},
        {"the time in another colour", TRIPLEX_FONT, HORIZ_DIR, 2, 15, 10, 420, "12:34:56"},
        {"the time a pixel on", TRIPLEX_FONT, HORIZ_DIR, 2, 15, 11, 420, "12:34:56"},
        {"the digits in another order", TRIPLEX_FONT, HORIZ_DIR, 2, 15, 10, 420, "65:43:21"},
        {"the time in another size", TRIPLEX_FONT, HORIZ_DIR, 3, 15, 10, 420, "12:34:56"},
        {"the time across the bottom edge", TRIPLEX_FONT, HORIZ_DIR, 2, 14, 10, 470, "12:34:56"},
        {"the time across the left edge", TRIPLEX_FONT, HORIZ_DIR, 2, 14, -30, 420, "12:34:56"},
        {"vertical, off the right edge", SMALL_FONT, VERT_DIR, 6, 10, 630, 100, "Free"},
        {"vertical, on the screen", SMALL_FONT, VERT_DIR, 6, 10, 300, 100, "Free"},
        {"horizontal, as the vertical one", SMALL_FONT, HORIZ_DIR, 6, 10, 300, 100, "Free"},
        {"bitmap, off the bottom left", DEFAULT_FONT, HORIZ_DIR, 2, 12, -4, 474, "ABC"},
        {"wholly off the screen", TRIPLEX_FONT, HORIZ_DIR, 4, 9, 700, 10, "XY"},
        {"too large to keep", TRIPLEX_FONT, HORIZ_DIR, 0, 11, -900, -600, "W8"},
    };
    // Hundreds of other texts in between (more than are kept), then the first ones again.
    for (int i = 0; i < 400; ++i)
        steps.push_back({"another", TRIPLEX_FONT, HORIZ_DIR, i % 10 + 1, 7, i % 500, i % 400,
                         std::to_string(i * 7919)});
    // The number of named steps at the head of the list; change it when one is added or removed,
    // or the final repeat will not match them.
    const size_t first = 13;
    // Repeats the named steps after 400 others, when their glyphs may have been dropped from the
    // store. push_back accepts an element of the same vector even when the vector has to grow.
    for (size_t i = 0; i < first; ++i)
        steps.push_back(steps[i]);

    // This screen lives through all steps, so its kept glyphs build up from text to text.
    Screen kept;
    size_t inked = 0;
    for (const Step& step : steps) {
        // A new screen for each step, with room for 0 kept glyphs, so it strokes each one and
        // gives the picture to match.
        Screen stroked;
        stroked.gfx.keepGlyphs(0);
        for (Screen* s : {&kept, &stroked}) {
            s->clear();
            // Clears the changed rectangle on both screens, so that it describes this step's text
            // alone.
            s->gfx.screen().markPresented();
            s->gfx.settextstyle(step.font, step.direction, step.size);
            // Size 0 takes the user size: large enough that a glyph spans the screen.
            s->gfx.setusercharsize(60, 1, 40, 1);
            s->gfx.setcolor(step.colour);
        }
        const uint64_t before = kept.gfx.screen().generation;
        kept.gfx.outtextxy(step.x, step.y, step.text);
        stroked.gfx.outtextxy(step.x, step.y, step.text);
        const Framebuffer &a = kept.gfx.screen(), &b = stroked.gfx.screen();
        ASSERT_TRUE(a.pixels == b.pixels) << step.name << " " << step.text;
        ASSERT_EQ(a.changedTop, b.changedTop) << step.name;
        ASSERT_EQ(a.changedBottom, b.changedBottom) << step.name;
        // The generation may rise only when something on the screen changed: the text at x = 700
        // must leave both it and the rectangle alone.
        ASSERT_EQ(a.generation != before, a.changedTop < a.changedBottom) << step.name;
        inked += a.changedTop < a.changedBottom;
    }
    // The comparisons saw text, not two empty screens.
    EXPECT_GT(inked, steps.size() / 2);
}

// ---------------------------------------------------------------- trace and frame changes

TEST(GraphicsTrace, EveryCallIsRecordedWithItsArgumentsAsPassed) {
    Screen s;
    const MemoryRecorder& rec = s.rec;
    // Opening the screen has already traced its own calls, which would stand ahead of the expected
    // list.
    s.rec.entries.clear(); // the opening's lines
    const uint8_t pattern[8] = {0xFA, 0x77, 0xBF, 0x7F, 0xF8, 0x77, 0xDD, 0xFF};
    const int poly[] = {1, 2, 30, 4, 5, 60};
    // Several of these calls have arguments the surface does not use as they are: 13 is no fill
    // pattern, the corners of the bar are reversed, and putpixel keeps only the low four bits of
    // 16. The trace has to show what was passed, even for a refused call.
    s.gfx.setcolor(20);
    s.gfx.setfillstyle(13, 2);
    s.gfx.setfillpattern(pattern, 3);
    s.gfx.bar(30, 40, 10, 20);
    s.gfx.bar3d(1, 2, 3, 4, 15, 1);
    s.gfx.pieslice(159, 239, 0, 182, 119);
    s.gfx.fillellipse(5, 6, 7, 8);
    s.gfx.fillpoly(3, poly);
    s.gfx.putpixel(-1, 2, 16);
    s.gfx.moveto(10, 10);
    s.gfx.settextstyle(2, 0, 0);
    s.gfx.setusercharsize(4, 2, 3, 2);
    s.gfx.outtext("Program \"syntax\"");
    s.gfx.outtextxy(79, 239, "K FREE");
    // Queries are not recorded.
    (void)s.gfx.getmaxx();
    (void)s.gfx.textwidth("x");
    (void)s.gfx.getpixel(1, 1);
    (void)s.gfx.graphresult();
    std::vector<std::string> lines;
    for (const auto& e : rec.entries)
        lines.push_back(e.line);
    const std::vector<std::string> expected = {
        "setcolor 20",
        "setfillstyle 13 2",
        "setfillpattern FA 77 BF 7F F8 77 DD FF 3",
        "bar 30 40 10 20",
        "bar3d 1 2 3 4 15 1",
        "pieslice 159 239 0 182 119",
        "fillellipse 5 6 7 8",
        "fillpoly 3 1 2 30 4 5 60",
        "putpixel -1 2 16",
        "moveto 10 10",
        "settextstyle 2 0 0",
        "setusercharsize 4 2 3 2",
        "outtext " + quoted("Program \"syntax\""),
        "outtextxy 79 239 \"K FREE\"",
    };
    // Comparing the complete list also checks the order, and that the four queries added no line
    // of their own.
    EXPECT_EQ(lines, expected);
}

TEST(GraphicsTrace, GenerationRisesOncePerDrawingCall) {
    Screen s;
    uint64_t g = s.gfx.screen().generation;
    s.gfx.settextstyle(TRIPLEX_FONT, HORIZ_DIR, 4);
    s.gfx.setcolor(3);
    EXPECT_EQ(s.gfx.screen().generation, g) << "settings draw nothing";
    s.gfx.outtextxy(10, 10, "Many strokes");
    // One rise for the complete text, however many strokes it takes; a count per stroke would fail
    // here.
    EXPECT_EQ(s.gfx.screen().generation, ++g);
    s.gfx.pieslice(100, 100, 0, 270, 50);
    EXPECT_EQ(s.gfx.screen().generation, ++g);
    s.gfx.bar(-50, -50, -10, -10);
    // The bar lies wholly outside, so the generation must hold still and no display has a reason
    // to show the frame again.
    EXPECT_EQ(s.gfx.screen().generation, g) << "nothing on the screen changed";
}

// ---------------------------------------------------------------- the gallery

// One of everything the surface can draw, on both screens.
void drawGallery(Graphics& g) {
    const int maxx = g.getmaxx(), maxy = g.getmaxy();

    // Fill patterns 0-11 and a user pattern, numbered below.
    const uint8_t user[8] = {0xFA, 0x77, 0xBF, 0x7F, 0xF8, 0x77, 0xDD, 0xFF};
    // The loop runs up to the user pattern's own number. Boxes 40 pixels wide stand 48 apart, so
    // the last one ends at column 619 and all thirteen fit.
    for (int p = 0; p <= USER_FILL; ++p) {
        const int x = 4 + p * 48;
        // setfillstyle refuses this number, so the user pattern has to be set with its own call.
        if (p == USER_FILL)
            g.setfillpattern(user, 13);
        else
            g.setfillstyle(p, 14);
        g.setcolor(7);
        // With depth 0 and no top, bar3d gives just a filled box with an outline.
        g.bar3d(x, 4, x + 39, 34, 0, 0);
        g.settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
        g.outtextxy(x + 12, 38, std::to_string(p));
    }

    // The bitmap font: sizes 1-3 and code-page-437 glyphs.
    g.setcolor(15);
    g.settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
    g.outtextxy(4, 52, "Font 0 size 1: AaBbGgJjQq 0123 !?&@");
    // These codes are not ASCII, so the text is put together from single bytes, each cast to char.
    std::string cp437;
    for (int c = 0xB0; c <= 0xDF; ++c)
        cp437 += static_cast<char>(c);
    for (int c = 1; c <= 6; ++c)
        cp437 += static_cast<char>(c);
    g.outtextxy(300, 52, cp437);
    g.settextstyle(DEFAULT_FONT, HORIZ_DIR, 2);
    g.outtextxy(4, 64, "Size 2 Hg");
    g.settextstyle(DEFAULT_FONT, HORIZ_DIR, 3);
    g.outtextxy(160, 62, "Size 3");

    // Triplex at sizes 4 and 2, a user ratio, and outtext carrying on.
    g.setcolor(11);
    g.settextstyle(TRIPLEX_FONT, HORIZ_DIR, 4);
    g.outtextxy(4, 92, "Triplex 4: Hgjpqy");
    g.settextstyle(TRIPLEX_FONT, HORIZ_DIR, 2);
    g.outtextxy(330, 96, "Triplex 2: The quick brown fox 0123");
    g.settextstyle(TRIPLEX_FONT, HORIZ_DIR, 0);
    // Twice the width and one and a half times the height; in force because size 0 was chosen just
    // before.
    g.setusercharsize(4, 2, 3, 2);
    g.moveto(4, 126);
    g.outtext("87");
    g.setcolor(10);
    // Goes on where the 87 ended, so one line of text can change colour in the middle.
    g.outtext("% Free");
    g.setusercharsize(5, 5, 4, 5);
    g.setcolor(11);
    g.outtextxy(330, 124, "700K FREE");

    // Small font at sizes 4 and 7, and two lines at ratio 2 twenty pixels apart.
    g.setcolor(14);
    g.settextstyle(SMALL_FONT, HORIZ_DIR, 4);
    g.outtextxy(300, 152, "Small 4: Program syntax ORB [drive] S B; gjpqy");
    g.settextstyle(SMALL_FONT, HORIZ_DIR, 0);
    g.setusercharsize(4, 2, 4, 2);
    g.setcolor(12);
    g.outtextxy(4, 178, "620K Low memory gjpq");
    g.setcolor(10);
    g.outtextxy(4, 198, "15360K Ext memory");
    g.setusercharsize(3, 2, 3, 2);
    g.setcolor(11);
    g.outtextxy(300, 170, "123456789 Bytes Free");

    // Vertical text in all three fonts.
    g.setcolor(9);
    g.settextstyle(SMALL_FONT, VERT_DIR, 0);
    // For vertical text the first ratio stretches along the reading direction, so the word is 4.5
    // times as long up the screen but only 1.5 times as wide across it.
    g.setusercharsize(9, 2, 3, 2);
    g.outtextxy(490, 200, "FREE");
    g.setcolor(15);
    g.settextstyle(TRIPLEX_FONT, VERT_DIR, 4);
    g.outtextxy(515, 190, "Upward");
    g.settextstyle(DEFAULT_FONT, VERT_DIR, 2);
    g.outtextxy(555, 200, "Font 0");

    // Pie slices: 0-90, 0-182 with its partner, a whole disc, 400-360, 0-0 and 25-2464.
    const int pies[][2] = {{0, 90}, {0, 182}, {0, 360}, {400, 360}, {0, 0}, {25, 2464}};
    for (int i = 0; i < 6; ++i) {
        // Centres 80 apart with a radius of 35 keep neighbouring slices from touching.
        const int cx = 40 + i * 80, cy = 260;
        g.setcolor(15);
        g.setfillstyle(HATCH_FILL, 2);
        g.pieslice(cx, cy, pies[i][0], pies[i][1], 35);
        // Only the 0-182 slice gets a partner. Drawn round the same centre from 182 to 360, it
        // completes the disc in another fill.
        if (i == 1) {
            g.setfillstyle(SOLID_FILL, 14);
            g.pieslice(cx, cy, 182, 360, 35);
        }
    }

    // 3-D bars as the dashboard stands them.
    const int base = maxy - 20;
    const int fills[3][2] = {{SOLID_FILL, 14}, {HATCH_FILL, 2}, {INTERLEAVE_FILL, 4}};
    const int tops[3] = {base - 60, base - 110, base - 140};
    g.setcolor(11);
    for (int i = 0; i < 3; ++i) {
        g.setfillstyle(fills[i][0], fills[i][1]);
        // A bar is 40 wide and its side reaches 15 further: the first ends at 75, just short of
        // the second at 80.
        g.bar3d(20 + i * 60, tops[i], 60 + i * 60, base, 15, 1);
    }

    // Ellipses and polygons.
    g.setcolor(13);
    g.setfillstyle(WIDE_DOT_FILL, 12);
    g.fillellipse(280, maxy - 80, 50, 25);
    g.setfillstyle(CLOSE_DOT_FILL, 9);
    g.fillellipse(360, maxy - 80, 20, 45);
    int star[10];
    for (int i = 0; i < 5; ++i) {
        // Every second point of a pentagon, so the outline crosses itself and the even-odd rule
        // leaves the middle empty.
        const double a = (90 + i * 144) * M_PI / 180;
        star[2 * i] = 450 + static_cast<int>(std::lround(45 * std::cos(a)));
        star[2 * i + 1] = maxy - 80 - static_cast<int>(std::lround(45 * std::sin(a)));
    }
    g.setcolor(15);
    g.setfillstyle(SOLID_FILL, 5);
    g.fillpoly(5, star);
    // Seven corners from the tip clockwise; the edge back to the tip is added by fillpoly.
    const int arrow[] = {510, maxy - 120, 550, maxy - 80, 530, maxy - 80, 530, maxy - 40,
                         490, maxy - 40,  490, maxy - 80, 470, maxy - 80};
    g.setfillstyle(LTSLASH_FILL, 10);
    g.fillpoly(7, arrow);

    // Clipped at the edges: a pie over the right edge, an ellipse in the bottom-left corner, a
    // bar past the bottom, text past the right edge.
    g.setcolor(15);
    g.setfillstyle(SLASH_FILL, 3);
    // The centre is 10 pixels past the right edge and the slice is the left half, so the screen
    // shows only its outer 30 columns or so.
    g.pieslice(maxx + 10, 330, 90, 270, 40);
    g.setfillstyle(BKSLASH_FILL, 6);
    // Centred on the corner pixel itself, so just the upper right quarter is visible.
    g.fillellipse(0, maxy, 30, 30);
    g.setfillstyle(XHATCH_FILL, 7);
    // Overhangs on two sides: columns up to the right edge and the last 11 rows are all that can
    // appear.
    g.bar(580, maxy - 10, 700, maxy + 50);
    g.settextstyle(TRIPLEX_FONT, HORIZ_DIR, 7);
    g.setcolor(8);
    g.outtextxy(590, 200, "Clip");
}

// The gallery on each adapter's screen. Shapes and texts that run off the screen are drawn up to
// its edges; ORB_WRITE_SNAPSHOT=1 also writes gallery.png and gallery-ega.png here, for a look by
// eye.
TEST(GraphicsGallery, DrawsUpToEveryEdge) {
    for (Adapter adapter : {Adapter::VGA, Adapter::EGA}) {
        Canvas canvas(adapter);
        Graphics& g = canvas.gfx;
        g.registerbgidriver(EGAVGA_driver);
        int16_t driver = DETECT, mode = 0;
        g.initgraph(driver, mode, " ");
        // Stops the test here if the screen did not open, since the rest has nothing to draw on.
        ASSERT_EQ(g.graphresult(), grOk);
        drawGallery(g);
        const int maxx = g.getmaxx(), maxy = g.getmaxy();
        // Counts the pixels with ink in a rectangle whose edges are inclusive. Rows past the
        // bottom read as 0, so the same numbers serve the shorter EGA screen.
        auto inked = [&g](int x0, int y0, int x1, int y1) {
            int n = 0;
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x)
                    n += g.getpixel(x, y) != 0;
            return n;
        };
        // Only the last column is examined, over the rows the radius of 40 can reach around 330.
        // Ink there shows that clipping did not stop short of the edge.
        EXPECT_GT(inked(maxx, 290, maxx, 370), 0) << "the pie over the right edge";
        EXPECT_GT(inked(0, maxy, 29, maxy), 0) << "the ellipse in the bottom-left corner";
        EXPECT_GT(inked(580, maxy, maxx, maxy), 0) << "the bar past the bottom";
        EXPECT_GT(inked(600, 200, maxx, 260), 0) << "the text past the right edge";
        // Only the presence of the variable counts: a value of 0 writes the pictures as well.
        if (std::getenv("ORB_WRITE_SNAPSHOT")) {
            std::string error;
            const char* path = adapter == Adapter::VGA ? "gallery.png" : "gallery-ega.png";
            EXPECT_TRUE(writePng(g.screen(), path, error)) << error;
        }
    }
}

// ---------------------------------------------------------------- PNG

TEST(GraphicsPng, WritesAnIndexedImage) {
    // The EGA screen is 640 by 350, so the height in the file must come from the frame and not
    // from a fixed 480.
    Screen s(Adapter::EGA);
    s.gfx.setfillstyle(SOLID_FILL, 12);
    s.gfx.bar(0, 0, 10, 10);
    std::string error;
    const std::string path = ::testing::TempDir() + "graphics_png_test.png";
    ASSERT_TRUE(writePng(s.gfx.screen(), path, error)) << error;
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    // A PNG begins with an 8-byte signature and the 25 bytes of the IHDR chunk, so the fixed
    // offsets read below exist only in a file longer than these 33.
    ASSERT_GT(bytes.size(), 33u);
    EXPECT_EQ(std::string(bytes.begin() + 1, bytes.begin() + 4), "PNG");
    EXPECT_EQ(std::string(bytes.begin() + 12, bytes.begin() + 16), "IHDR");
    // PNG stores its numbers high byte first: 640 is held as 0, 0, 2, 128.
    auto be32 = [&](size_t i) {
        return bytes[i] << 24 | bytes[i + 1] << 16 | bytes[i + 2] << 8 | bytes[i + 3];
    };
    EXPECT_EQ(be32(16), 640);
    EXPECT_EQ(be32(20), 350);
    EXPECT_EQ(bytes[24], 8) << "bit depth";
    EXPECT_EQ(bytes[25], 3) << "palette colour";
    // The palette holds the 16 colours in order.
    const std::string all(bytes.begin(), bytes.end());
    // The palette's place is searched for because other chunks may come before it.
    const size_t plte = all.find("PLTE");
    ASSERT_NE(plte, std::string::npos);
    // A chunk's length stands in the four bytes before its name: 16 colours of three bytes are 48.
    EXPECT_EQ(be32(plte - 4), 48);
    // The data begins after the four letters of the name, and colour 12 begins 36 bytes into it,
    // red first and green next.
    EXPECT_EQ(bytes[plte + 4 + 12 * 3], 0xFF) << "colour 12 is light red";
    EXPECT_EQ(bytes[plte + 4 + 12 * 3 + 1], 0x55);
    std::remove(path.c_str());

    // The directory does not exist, so the write must return false and explain itself in error
    // instead of throwing or aborting.
    EXPECT_FALSE(writePng(s.gfx.screen(), "/nonexistent-dir/x.png", error));
    EXPECT_FALSE(error.empty());
}

TEST(GraphicsPng, WritesAnImageWithTransparency) {
    // Channels in the right order and alpha kept whole: opaque, transparent and half-covered.
    const std::vector<uint32_t> argb = {0xFF112233u, 0x00000000u, 0x80FF0000u,
                                        0xFF000000u, 0xFFFFFFFFu, 0x7F00AA00u};
    std::string error;
    const std::string path = ::testing::TempDir() + "graphics_argb_test.png";
    ASSERT_TRUE(writeArgbPng(3, 2, argb, path, error)) << error;

    // libpng's simplified reader wants a zeroed structure with its version filled in before the
    // first call.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str())) << image.message;
    EXPECT_EQ(image.width, 3u);
    EXPECT_EQ(image.height, 2u);
    // Must be checked before the next line: until then, format describes the file, and afterwards
    // the layout wanted in memory.
    EXPECT_TRUE(image.format & PNG_FORMAT_FLAG_ALPHA) << "the file itself has an alpha channel";
    image.format = PNG_FORMAT_RGBA;
    // PNG_IMAGE_SIZE depends on the format, so the buffer is sized only after RGBA has been
    // chosen.
    std::vector<uint8_t> bytes(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) << image.message;
    std::vector<uint32_t> read;
    // Turns four bytes in the order red, green, blue, alpha back into one ARGB word: 11 22 33 FF
    // becomes 0xFF112233. The casts keep the shift by 24 out of a signed int.
    for (size_t i = 0; i + 3 < bytes.size(); i += 4)
        read.push_back(uint32_t{bytes[i + 3]} << 24 | uint32_t{bytes[i]} << 16 |
                       uint32_t{bytes[i + 1]} << 8 | bytes[i + 2]);
    EXPECT_EQ(read, argb);
    std::remove(path.c_str());

    EXPECT_FALSE(writeArgbPng(3, 2, argb, "/nonexistent-dir/x.png", error));
    EXPECT_FALSE(error.empty());
    // 4 by 2 asks for 8 pixels but the list holds 6, so the call must refuse rather than read past
    // its end.
    EXPECT_FALSE(writeArgbPng(4, 2, argb, path, error)) << "fewer pixels than the size asks";
}

} // namespace
} // namespace orb
