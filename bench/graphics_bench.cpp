// Drawing cost of the surface: a dashboard's worth of primitives, the opening that clears the
// screen, and writing a frame as PNG.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "graphics/graphics.h"
#include "output/png.h"

namespace orb {

using namespace bgi;
namespace {

// The members are built in the order they are declared, so the screen and the tracer exist before
// gfx binds to them, and the constructor registers the driver before the first open.
struct BenchScreen {
    BenchScreen() {
        gfx.registerbgidriver(EGAVGA_driver);
        open();
    }
    void open() {
        // Set anew on each call: initgraph may write the detected driver back, and a repeated open
        // must ask for detection again.
        int16_t driver = DETECT, mode = 0;
        gfx.initgraph(driver, mode, " ");
    }
    Framebuffer screen;
    Tracer tracer;
    Graphics gfx{screen, tracer};
};

// What the dashboard draws for one drive on a 640 x 480 screen: two pies of two slices, the
// legend boxes, three 3-D columns, fifteen stroked texts and the status bars.
void drawDashboard(Graphics& g) {
    g.setcolor(15);
    g.setfillstyle(HATCH_FILL, 2);
    g.pieslice(159, 239, 0, 182, 119);
    g.setfillstyle(SOLID_FILL, 14);
    g.pieslice(159, 239, 182, 360, 119);
    // The second slice starts where the first ends, at 182 degrees, so the two close the circle.
    // The smaller pie does the same at 339, and 339 / 360 gives the 94% written below it.
    g.setfillstyle(HATCH_FILL, 9);
    g.pieslice(354, 239, 0, 339, 40);
    g.setfillstyle(SOLID_FILL, 5);
    g.pieslice(354, 239, 339, 360, 40);

    g.settextstyle(SMALL_FONT, HORIZ_DIR, 0);
    // Size 0 in settextstyle hands scaling to these ratios, width first: 4/2 doubles both
    // directions, while 5/5 with 4/5 further down keeps the width and lowers the height.
    g.setusercharsize(4, 2, 4, 2);
    g.setcolor(12);
    g.outtextxy(399, 199, "603K Low memory");
    g.setcolor(10);
    g.outtextxy(399, 219, "15360K Ext memory ");
    g.setusercharsize(2, 2, 2, 2);
    g.setcolor(14);
    g.outtextxy(347, 239, "MEM");
    g.setusercharsize(3, 2, 3, 2);
    g.outtextxy(322, 284, "94% free");
    g.outtextxy(339, 249, "603K");
    g.setusercharsize(3, 2, 2, 2);
    g.setcolor(15);
    g.outtextxy(329, 299, "617472");
    g.setcolor(11);
    g.outtextxy(333, 309, "Bytes");

    // Legend and columns index the same table, so a column carries the fill of its legend box.
    const int boxes[3][2] = {{SOLID_FILL, 14}, {HATCH_FILL, 2}, {INTERLEAVE_FILL, 4}};
    const char* legend[3] = {"700K FREE", "1300K USED", "2000K TOTAL"};
    g.settextstyle(TRIPLEX_FONT, HORIZ_DIR, 0);
    g.setusercharsize(5, 5, 4, 5);
    for (int i = 0; i < 3; ++i) {
        g.setfillstyle(boxes[i][0], boxes[i][1]);
        g.bar(339, 79 + 40 * i, 369, 109 + 40 * i);
        g.setcolor(11);
        g.outtextxy(399, 79 + 40 * i, legend[i]);
    }
    // Heights above the base line at 459 are 70, 130 and 200 pixels, one for every 10K of the
    // legend's 700K, 1300K and 2000K.
    const int tops[3] = {389, 329, 259};
    g.setcolor(11);
    for (int i = 0; i < 3; ++i) {
        g.setfillstyle(boxes[i][0], boxes[i][1]);
        g.bar3d(399 + 80 * i, tops[i], 439 + 80 * i, 459, 15, 1);
    }
    g.settextstyle(SMALL_FONT, HORIZ_DIR, 0);
    g.setusercharsize(3, 2, 3, 2);
    g.outtextxy(79, 364, "716800 Bytes Free");
    g.settextstyle(SMALL_FONT, VERT_DIR, 0);
    g.setusercharsize(9, 2, 3, 2);
    g.setcolor(9);
    g.outtextxy(409, 319, "FREE");
    g.setcolor(15);
    g.outtextxy(489, 319, "USED");
    g.outtextxy(569, 304, "TOTAL");
    g.settextstyle(TRIPLEX_FONT, HORIZ_DIR, 0);
    g.setusercharsize(4, 2, 3, 2);
    // outtext advances the current position, so the second piece follows the first in another
    // colour without its width being computed.
    g.moveto(169, 19);
    g.setcolor(11);
    g.outtext("35%");
    g.setcolor(10);
    g.outtext(" Free");

    g.setfillstyle(SOLID_FILL, 1);
    // Painted after the columns, whose feet reach down to 459, so the bar covers them from 449 on.
    g.bar(0, 449, 639, 479);
    g.bar(10, 419, 199, 449);
    g.settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
    g.setcolor(15);
    g.outtextxy(20, 460, "Sun Jan 02 09:05:07 1994");
}

void BM_DrawDashboard(benchmark::State& state) {
    BenchScreen s;
    for (auto _ : state) {
        drawDashboard(s.gfx);
        benchmark::DoNotOptimize(s.gfx.screen().pixels.data());
    }
}
BENCHMARK(BM_DrawDashboard)->Unit(benchmark::kMicrosecond);

void BM_OpenScreen(benchmark::State& state) {
    BenchScreen s;
    for (auto _ : state) {
        // The constructor has already opened the screen, so each timed call is a reopening.
        s.open();
        benchmark::DoNotOptimize(s.gfx.screen().pixels.data());
    }
}
BENCHMARK(BM_OpenScreen)->Unit(benchmark::kMicrosecond);

void BM_WritePng(benchmark::State& state) {
    BenchScreen s;
    // Drawn once, outside the timing, so that a full picture is encoded and not a blank one.
    drawDashboard(s.gfx);
    const std::string path = "graphics_bench.png";
    std::string error;
    for (auto _ : state)
        if (!writePng(s.gfx.screen(), path, error)) state.SkipWithError(error.c_str());
    std::remove(path.c_str());
}
BENCHMARK(BM_WritePng)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace orb
