#include "display/terminal/text_layout.h"

#include <gtest/gtest.h>

#include "dashboard/capacity_charts.h"
#include "dashboard/clock_line.h"
#include "dashboard/info_panel.h"
#include "display/terminal/text_picture.h"
#include "tests/canvas.h"
#include "tests/dashboard_rig.h"

namespace orb {
namespace {

// The typical dashboard with a mouse, its clock at 00:00:00 on 1 January 1970.
Framebuffer dashboardFrame() {
    DashboardRig rig;
    rig.view.mousePresent = 1;
    drawCapacityCharts(rig.gfx, rig.machine, typicalReport(), typicalProfile(), rig.view);
    drawInfoPanel(rig.gfx, typicalReport(), typicalProfile(), rig.view);
    drawClockLine(rig.gfx, rig.machine, 0, rig.view);
    return rig.machine.screen();
}

// The line of characters the grid shows on `row` (printable ASCII only, block symbols as '#').
std::string gridLine(const std::vector<Cell>& cells, int columns, int row) {
    std::string line;
    for (int x = 0; x < columns; ++x) {
        const char32_t c = cells[static_cast<size_t>(row) * columns + x].symbol;
        line += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '#';
    }
    return line;
}

void open(Canvas& canvas) {
    canvas.gfx.registerbgidriver(EGAVGA_driver);
    int16_t driver = DETECT, mode = 0;
    canvas.gfx.initgraph(driver, mode, " ");
}

const PlacedText* findText(const std::vector<PlacedText>& placed, const std::string& text) {
    for (const PlacedText& p : placed)
        if (p.text == text) return &p;
    return nullptr;
}

struct Where {
    const char* text;
    int row80, column80;   // at 80 x 25
    int row160, column160; // at 160 x 50
};

// Where the dashboard's texts land; the pieces of one outtext line go on from each other.
constexpr Where kDashboard[] = {
    {"DRIVE C", 10, 7, 21, 15},
    {"38", 4, 50, 9, 100},
    {"M FREE", 4, 52, 9, 102},
    {"1536", 6, 50, 13, 100},
    {"K USED", 6, 54, 13, 104},
    {"M TOTAL", 9, 52, 18, 102},
    {"40370176", 19, 10, 38, 20},
    {" Bytes Free", 19, 18, 38, 28},
    {"96", 2, 21, 4, 42},
    {"%", 2, 23, 4, 44},
    {" Free", 2, 24, 4, 45},
    {"598", 10, 50, 21, 100},
    {"K Low memory", 10, 53, 21, 103},
    {"Thu", 20, 5, 41, 10},
    {"Jan 01", 20, 9, 41, 14},
    {"1970", 20, 16, 41, 21},
    {"USED", 19, 60, 38, 122},
    {"TOTAL", 18, 70, 37, 142},
    // The two status lines stand 12 pixels apart: one cell row at 80 x 25, so the later moves
    // to the row above; at 160 x 50 they have a row each.
    {"Mouse: Left = Next Drive  Right = Exit", 24, 3, 48, 5},
    {"ORB V3.4 Enter Drive Letter,F1 for Help, any other key EXITS", 23, 3, 49, 5},
};

TEST(TextLayout, DashboardTextsLandNearWhereTheyStand) {
    const Framebuffer frame = dashboardFrame();
    for (auto [columns, rows] : {std::pair{80, 25}, std::pair{160, 50}}) {
        const std::vector<PlacedText> placed = placeTexts(frame, columns, rows);
        for (const Where& w : kDashboard) {
            SCOPED_TRACE(std::string(w.text) + " at " + std::to_string(columns));
            const PlacedText* p = findText(placed, w.text);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->row, columns == 80 ? w.row80 : w.row160);
            EXPECT_EQ(p->column, columns == 80 ? w.column80 : w.column160);
        }
        // Every text whole: no two share a cell, none runs past the right side.
        std::vector<int> owner(static_cast<size_t>(columns) * rows, -1);
        for (size_t i = 0; i < placed.size(); ++i) {
            const PlacedText& p = placed[i];
            EXPECT_LE(p.column + static_cast<int>(p.text.size()), columns) << p.text;
            for (size_t k = 0; k < p.text.size(); ++k) {
                int& cell = owner[static_cast<size_t>(p.row) * columns + p.column + k];
                EXPECT_EQ(cell, -1) << p.text << " over " << placed[static_cast<size_t>(cell)].text;
                cell = static_cast<int>(i);
            }
        }
    }
}

TEST(TextLayout, TheGridShowsTheTextsAsCharacters) {
    const Framebuffer frame = dashboardFrame();
    TextPicture picture(Symbols::Quadrants);
    const std::vector<Cell>& cells = picture.draw(frame, 80, 25);
    EXPECT_NE(gridLine(cells, 80, 22).find("00:00:00"), std::string::npos)
        << gridLine(cells, 80, 22);
    EXPECT_NE(gridLine(cells, 80, 2).find("96% Free"), std::string::npos) << gridLine(cells, 80, 2);
    const Cell& title = cells[10 * 80 + 7];
    EXPECT_EQ(title.symbol, U'D');
    EXPECT_EQ(title.foreground, LIGHTRED);
}

TEST(TextLayout, AHatchedFillShowsInItsColourNotBlack) {
    // The fills of the dashboard's used part and columns: thin lines of a colour on black.
    struct Fill {
        int pattern, colour;
    };
    for (Fill fill :
         {Fill{HATCH_FILL, GREEN}, Fill{INTERLEAVE_FILL, RED}, Fill{XHATCH_FILL, BLUE}}) {
        Canvas canvas;
        open(canvas);
        canvas.gfx.setfillstyle(fill.pattern, fill.colour);
        canvas.gfx.bar(160, 96, 480, 384);
        TextPicture picture(Symbols::Quadrants);
        const std::vector<Cell>& cells = picture.draw(canvas.screen, 80, 25);
        // A cell well inside the bar shows the fill's colour, in one of its two colours.
        const Cell& inside = cells[12 * 80 + 40];
        EXPECT_TRUE(inside.foreground == fill.colour || inside.background == fill.colour)
            << "pattern " << fill.pattern << ": " << int{inside.foreground} << " on "
            << int{inside.background};
        // Outside it, black stays black.
        EXPECT_EQ(cells[2 * 80 + 2].background, BLACK);
    }
}

TEST(TextLayout, ALaterTextWinsTheCellsItShares) {
    Canvas canvas;
    open(canvas);
    canvas.gfx.setcolor(WHITE);
    canvas.gfx.outtextxy(80, 100, "OLD TEXT");
    canvas.gfx.setcolor(YELLOW);
    canvas.gfx.outtextxy(88, 100, "NEW");
    for (auto [columns, rows] : {std::pair{80, 25}, std::pair{160, 50}}) {
        TextPicture picture(Symbols::Quadrants);
        const std::vector<Cell>& cells = picture.draw(canvas.screen, columns, rows);
        const int row = 104 * rows / 480, column = 80 * columns / 640;
        const std::string line = gridLine(cells, columns, row);
        // At 80 columns NEW (at pixel 88) starts one cell in; at 160 two cells in.
        EXPECT_EQ(line.substr(static_cast<size_t>(column), 8),
                  columns == 80 ? "ONEWTEXT" : "OLNEWEXT");
        EXPECT_EQ(cells[static_cast<size_t>(row) * columns + column + columns / 80 + 1].foreground,
                  YELLOW);
    }
}

TEST(TextLayout, TextsDrawnOverOrReplacedAreGone) {
    Canvas canvas;
    open(canvas);
    canvas.gfx.outtextxy(100, 100, "12:00:01");
    canvas.gfx.outtextxy(100, 100, "12:00:02"); // the next second, where the last one started
    canvas.gfx.outtextxy(300, 300, "HIDDEN");
    canvas.gfx.setfillstyle(SOLID_FILL, BLUE);
    canvas.gfx.bar(290, 290, 400, 320); // over the whole of it
    canvas.gfx.outtextxy(500, 400, "STROKES");
    canvas.gfx.setfillstyle(SOLID_FILL, BLACK);
    canvas.gfx.bar(500, 400, 530, 407); // over parts of it, until no pixel of it is left
    canvas.gfx.bar(531, 400, 620, 403);
    canvas.gfx.bar(531, 404, 620, 407);
    const std::vector<PlacedText> placed = placeTexts(canvas.screen, 80, 25);
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0].text, "12:00:02");
}

TEST(TextLayout, AFrameOf350RowsMapsToTheSameRows) {
    Canvas canvas(Adapter::EGA);
    open(canvas);
    ASSERT_EQ(canvas.screen.height, 350);
    canvas.gfx.outtextxy(20, 340, "BOTTOM");
    const std::vector<PlacedText> placed = placeTexts(canvas.screen, 80, 25);
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0].row, 24);
}

} // namespace
} // namespace orb
