// One of everything the surface can draw, on both screens.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "graphics/graphics.h"
#include "output/png.h"
#include "tests/canvas.h"

namespace orb {

using namespace bgi;

namespace {

void drawGallery(Graphics& g) {
    const int maxx = g.getmaxx(), maxy = g.getmaxy();

    // Fill patterns 0-11 and a user pattern, numbered below.
    const uint8_t user[8] = {0xFA, 0x77, 0xBF, 0x7F, 0xF8, 0x77, 0xDD, 0xFF};
    for (int p = 0; p <= USER_FILL; ++p) {
        const int x = 4 + p * 48;
        if (p == USER_FILL)
            g.setfillpattern(user, 13);
        else
            g.setfillstyle(p, 14);
        g.setcolor(7);
        g.bar3d(x, 4, x + 39, 34, 0, 0);
        g.settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
        g.outtextxy(x + 12, 38, std::to_string(p));
    }

    // The bitmap font: sizes 1-3 and code-page-437 glyphs.
    g.setcolor(15);
    g.settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
    g.outtextxy(4, 52, "Font 0 size 1: AaBbGgJjQq 0123 !?&@");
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
    g.setusercharsize(4, 2, 3, 2);
    g.moveto(4, 126);
    g.outtext("87");
    g.setcolor(10);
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
        const int cx = 40 + i * 80, cy = 260;
        g.setcolor(15);
        g.setfillstyle(HATCH_FILL, 2);
        g.pieslice(cx, cy, pies[i][0], pies[i][1], 35);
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
        const double a = (90 + i * 144) * M_PI / 180;
        star[2 * i] = 450 + static_cast<int>(std::lround(45 * std::cos(a)));
        star[2 * i + 1] = maxy - 80 - static_cast<int>(std::lround(45 * std::sin(a)));
    }
    g.setcolor(15);
    g.setfillstyle(SOLID_FILL, 5);
    g.fillpoly(5, star);
    const int arrow[] = {510, maxy - 120, 550, maxy - 80, 530, maxy - 80, 530, maxy - 40,
                         490, maxy - 40,  490, maxy - 80, 470, maxy - 80};
    g.setfillstyle(LTSLASH_FILL, 10);
    g.fillpoly(7, arrow);

    // Clipped at the edges: a pie over the right edge, an ellipse in the bottom-left corner, a
    // bar past the bottom, text past the right edge.
    g.setcolor(15);
    g.setfillstyle(SLASH_FILL, 3);
    g.pieslice(maxx + 10, 330, 90, 270, 40);
    g.setfillstyle(BKSLASH_FILL, 6);
    g.fillellipse(0, maxy, 30, 30);
    g.setfillstyle(XHATCH_FILL, 7);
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
        ASSERT_EQ(g.graphresult(), grOk);
        drawGallery(g);
        const int maxx = g.getmaxx(), maxy = g.getmaxy();
        auto inked = [&g](int x0, int y0, int x1, int y1) {
            int n = 0;
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x)
                    n += g.getpixel(x, y) != 0;
            return n;
        };
        EXPECT_GT(inked(maxx, 290, maxx, 370), 0) << "the pie over the right edge";
        EXPECT_GT(inked(0, maxy, 29, maxy), 0) << "the ellipse in the bottom-left corner";
        EXPECT_GT(inked(580, maxy, maxx, maxy), 0) << "the bar past the bottom";
        EXPECT_GT(inked(600, 200, maxx, 260), 0) << "the text past the right edge";
        if (std::getenv("ORB_WRITE_SNAPSHOT")) {
            std::string error;
            const char* path = adapter == Adapter::VGA ? "gallery.png" : "gallery-ega.png";
            EXPECT_TRUE(writePng(g.screen(), path, error)) << error;
        }
    }
}

} // namespace
} // namespace orb
