/*
 * Writes the dashboard's texts in three passes: drive title, status lines, system lines. They are
 * placed from the middle and the bottom edge given in the view. Graphics keeps font and colour
 * between calls, so each pass sets its own before writing and doesn't rely on the one before it.
 * System lines are pieced together: moveto() sets the start and each outtext() continues from the
 * last.
 */
#include "dashboard/info_panel.h"

#include <string>

#include "core/helpers.h"
#include "core/labels.h"
#include "dashboard/stroked_style.h"

namespace orb {

using namespace bgi;

namespace {

void drawDriveTitle(Graphics& gfx, const DriveReport& report, const ViewState& view) {
    const int colour = driveTitleColour(report);
    std::string title = "DRIVE  ";
    // Overwrites the second of the two trailing spaces, so the string must keep its seven
    // characters; drive 3 gives 0x43, 'C'.
    title[6] = static_cast<char>(0x40 + view.driveNumber);
    strokedStyle(gfx, TRIPLEX_FONT, HORIZ_DIR, 5, 3, 5, 3, colour);
    gfx.outtextxy(view.midX - 260, view.midY - 60, title);
    if (report.driveKind == 2) {
        strokedStyle(gfx, SMALL_FONT, HORIZ_DIR, 5, 2, 3, 2, colour);
        gfx.outtextxy(view.midX - 255, view.midY + 30, " REMOTE DRIVE");
    }
}

void drawStatusLines(Graphics& gfx, const ViewState& view) {
    if (view.mousePresent == 1) {
        strokedStyle(gfx, SMALL_FONT, HORIZ_DIR, 2, 2, 2, 2, LIGHTGREEN);
        gfx.outtextxy(20, view.maxY - 22, "Mouse: Left = Next Drive  Right = Exit");
    }
    gfx.settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
    gfx.setcolor(LIGHTRED);
    gfx.outtextxy(20, view.maxY - 10,
                  "ORB V3.4 Enter Drive Letter,F1 for Help, any other key EXITS");
}

void drawSystemLines(Graphics& gfx, const SystemProfile& profile, const ViewState& view) {
    const int midY = view.midY;

    gfx.settextstyle(DEFAULT_FONT, HORIZ_DIR, 2);
    gfx.setcolor(LIGHTRED);
    gfx.moveto(5, midY - 190);
    gfx.outtext(profile.cpuName);
    gfx.settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
    const std::string suffix = coprocessorSuffix(profile.cpuClass, profile.fpuKind);
    if (!suffix.empty()) gfx.outtext(suffix);

    // Set again whether or not a suffix was written, so the lines below start from a known style.
    gfx.settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
    gfx.setcolor(YELLOW);
    gfx.moveto(5, midY - 165);
    gfx.outtext("Speed tested ");
    // Changing colour leaves the text position alone, so the figure follows its caption on the
    // same line.
    gfx.setcolor(LIGHTRED);
    gfx.outtext(profile.speedWholeText);
    gfx.outtext(".");
    gfx.outtext(profile.speedHundredthsText);
    gfx.outtext(" Mhz");

    gfx.setcolor(YELLOW);
    gfx.moveto(5, midY - 155);
    gfx.outtext(environmentLabel(profile.windowsMode));
    gfx.outtext(profile.dosMajorText);
    gfx.outtext(".");
    gfx.outtext(profile.dosMinorText);
    gfx.outtext(" ");

    if (cdromLineShown(profile)) {
        strokedStyle(gfx, SMALL_FONT, HORIZ_DIR, 7, 5, 7, 6, LIGHTRED);
        gfx.moveto(5, midY - 146);
        gfx.outtext("CD-ROM detected Drive ");
        gfx.outtext(std::string(1, uppercase(static_cast<char>(0x40 + profile.CDRomDrive))));
    }
}

} // namespace

bool cdromLineShown(const SystemProfile& profile) {
    // The range keeps 0x40 plus the number within the letters: 2 gives 'B', 26 gives 'Z'.
    return profile.CDRomDrive > 1 && profile.CDRomDrive < 27 && profile.CDRomLoaded == 1;
}

int driveTitleColour(const DriveReport& report) {
    // Exactly 50 already counts as light red.
    return report.freePercent >= 50 ? LIGHTRED : WHITE;
}

void drawInfoPanel(Graphics& gfx, const DriveReport& report, const SystemProfile& profile,
                   const ViewState& view) {
    drawDriveTitle(gfx, report, view);
    drawStatusLines(gfx, view);
    drawSystemLines(gfx, profile, view);
}

} // namespace orb
