/*
 * Draws the dashboard's info panel on a recording rig and compares the resulting text items, each
 * a string with text, font and colour and, where it has one, a position. panelProfile and
 * panelReport supply the base input, drawPanel runs drawInfoPanel on it, and the tests change a
 * few fields to find where a letter, colour, suffix or line changes. The rig's view is input as
 * well, so drive number and mouse flag must be set before drawPanel is called.
 */
#include <algorithm>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "dashboard/info_panel.h"
#include "tests/dashboard_rig.h"

namespace orb {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

const char* const kPrompt = "ORB V3.4 Enter Drive Letter,F1 for Help, any other key EXITS";

// These base values bring out optional parts of the panel: class 4 with kind 0 draws "SX", mode 2
// the Windows 3.1 label, and a loaded CD-ROM at drive 5 the line ending in E.
SystemProfile panelProfile() {
    SystemProfile p;
    p.cpuClass = 4;
    p.fpuKind = 0;
    p.cpuName = "486";
    p.speedWholeText = "33";
    p.speedHundredthsText = "07";
    p.windowsMode = 2;
    p.dosMajorText = "6";
    p.dosMinorText = "22";
    p.CDRomLoaded = 1;
    p.CDRomDrive = 5;
    return p;
}

DriveReport panelReport(int16_t freePercent, int16_t driveKind) {
    DriveReport r;
    r.freePercent = freePercent;
    r.driveKind = driveKind;
    return r;
}

std::vector<std::string> drawPanel(DashboardRig& rig, const DriveReport& report,
                                   const SystemProfile& profile) {
    drawInfoPanel(rig.gfx, report, profile, rig.view);
    return drawnItems(rig.rec);
}

TEST(DashboardPanel, DrawsEveryLineInOrderWithItsStyleOn640x480) {
    DashboardRig rig;
    rig.view.driveNumber = 4;
    rig.view.mousePresent = 1;
    const auto items = drawPanel(rig, panelReport(49, 2), panelProfile());
    const std::string font0 = "font 0 size 1 colour ";
    // The match is exact in number and order. Items marked "then" have no position of their own
    // and continue where the previous outtext ended, so one out of turn would shift the rest of
    // its line.
    EXPECT_THAT(items,
                ElementsAreArray<std::string>({
                    "outtextxy 59 179 \"DRIVE D\" font 1 ratio 5/3 5/3 colour 15",
                    "outtextxy 64 269 \" REMOTE DRIVE\" font 2 ratio 5/2 3/2 colour 15",
                    "outtextxy 20 457 \"Mouse: Left = Next Drive  Right = Exit\" font 2 ratio "
                    "2/2 2/2 colour 10",
                    std::string("outtextxy 20 469 \"") + kPrompt + "\" " + font0 + "12",
                    "outtext \"486\" at 5 49 font 0 size 2 colour 12",
                    "outtext \"SX\" then " + font0 + "12",
                    "outtext \"Speed tested \" at 5 74 " + font0 + "14",
                    "outtext \"33\" then " + font0 + "12",
                    "outtext \".\" then " + font0 + "12",
                    "outtext \"07\" then " + font0 + "12",
                    "outtext \" Mhz\" then " + font0 + "12",
                    "outtext \"Windows 3.1 Dos \" at 5 84 " + font0 + "14",
                    "outtext \"6\" then " + font0 + "14",
                    "outtext \".\" then " + font0 + "14",
                    "outtext \"22\" then " + font0 + "14",
                    "outtext \" \" then " + font0 + "14",
                    "outtext \"CD-ROM detected Drive \" at 5 93 font 2 ratio 7/5 7/6 colour 12",
                    "outtext \"E\" then font 2 ratio 7/5 7/6 colour 12",
                }));
}

TEST(DashboardPanel, TitleLetterAndColourFollowTheDriveAndItsFreeShare) {
    struct Case {
        int16_t driveNumber, freePercent, driveKind;
        std::vector<std::string> expected;
    };
    // Letters count from A = 1, so 3 gives C and 26 gives Z. The pairs at 49 and 50 pin the colour
    // change: below 50 the title has colour 15, from 50 on 12, and the remote line of kind 2 takes
    // the same colour.
    const Case cases[] = {
        {3, 49, 1, {"outtextxy 59 179 \"DRIVE C\" font 1 ratio 5/3 5/3 colour 15"}},
        {3, 50, 1, {"outtextxy 59 179 \"DRIVE C\" font 1 ratio 5/3 5/3 colour 12"}},
        {1, 100, 1, {"outtextxy 59 179 \"DRIVE A\" font 1 ratio 5/3 5/3 colour 12"}},
        {26, 0, 1, {"outtextxy 59 179 \"DRIVE Z\" font 1 ratio 5/3 5/3 colour 15"}},
        {4,
         49,
         2,
         {"outtextxy 59 179 \"DRIVE D\" font 1 ratio 5/3 5/3 colour 15",
          "outtextxy 64 269 \" REMOTE DRIVE\" font 2 ratio 5/2 3/2 colour 15"}},
        {4,
         50,
         2,
         {"outtextxy 59 179 \"DRIVE D\" font 1 ratio 5/3 5/3 colour 12",
          "outtextxy 64 269 \" REMOTE DRIVE\" font 2 ratio 5/2 3/2 colour 12"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "drive " << c.driveNumber << " free " << c.freePercent
                                        << " kind " << c.driveKind);
        DashboardRig rig;
        rig.view.driveNumber = c.driveNumber;
        const auto items = drawPanel(rig, panelReport(c.freePercent, c.driveKind), panelProfile());
        auto title = itemsStartingWith(items, "outtextxy 59 179");
        const auto remote = itemsStartingWith(items, "outtextxy 64 269");
        // With the remote line joined to the title, the one comparison also fails when a drive of
        // kind 1 gets such a line.
        title.insert(title.end(), remote.begin(), remote.end());
        EXPECT_EQ(title, c.expected);
    }
}

TEST(DashboardPanel, CoprocessorSuffixByClassAndKind) {
    struct Case {
        int16_t cpuClass, fpuKind;
        const char* suffix; // nullptr: nothing drawn after the name
    };
    // The same kind reads differently by class: 1 gives "+ copr" for class 2 but "DX" for class 4,
    // while class 3 shows "DX" for 2 and 3. Kind 0 adds text only for class 4, and -1 adds none.
    const Case cases[] = {
        {0, 0, nullptr}, {0, 1, nullptr}, {1, 0, nullptr},  {2, 0, nullptr},  {2, 1, "+ copr"},
        {3, 0, nullptr}, {3, 2, "DX"},    {3, 3, "DX"},     {4, 0, "SX"},     {4, 1, "DX"},
        {5, 1, nullptr}, {6, 1, nullptr}, {2, -1, nullptr}, {3, -1, nullptr}, {4, -1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "class " << c.cpuClass << " kind " << c.fpuKind);
        DashboardRig rig;
        SystemProfile profile = panelProfile();
        profile.cpuClass = c.cpuClass;
        profile.fpuKind = c.fpuKind;
        profile.cpuName = "NAME";
        const auto items = drawPanel(rig, panelReport(49, 1), profile);
        const auto name = itemsStartingWith(items, "outtext \"NAME\" at 5 49 font 0 size 2");
        ASSERT_EQ(name.size(), 1u);
        // The suffix has no position to search for, so it is taken as the item right after the
        // name. Where none is expected, the speed line must stand there instead, which shows that
        // nothing was drawn in between.
        const auto next = std::find(items.begin(), items.end(), name[0]) + 1;
        ASSERT_NE(next, items.end());
        if (c.suffix)
            EXPECT_EQ(*next,
                      "outtext \"" + std::string(c.suffix) + "\" then font 0 size 1 colour 12");
        else
            EXPECT_EQ(next->rfind("outtext \"Speed tested \" at 5 74", 0), 0u) << *next;
    }
}

TEST(DashboardPanel, CdRomLineOnlyForOneLetterPastA) {
    struct Case {
        int16_t drive, loaded;
        const char* letter; // nullptr: no line
    };
    // The line needs CDRomLoaded to be exactly 1, as 2 is refused like 0, and a drive from 2 to
    // 26, B to Z. Drive 1 would be A and gets no line; 0 and 27 lie outside the letters.
    const Case cases[] = {
        {5, 1, "E"},     {2, 1, "B"},     {26, 1, "Z"},     {5, 2, nullptr},
        {5, 0, nullptr}, {1, 1, nullptr}, {27, 1, nullptr}, {0, 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "drive " << c.drive << " loaded " << c.loaded);
        DashboardRig rig;
        SystemProfile profile = panelProfile();
        profile.CDRomDrive = c.drive;
        profile.CDRomLoaded = c.loaded;
        const auto items = drawPanel(rig, panelReport(49, 1), profile);
        const auto line = itemsStartingWith(items, "outtext \"CD-ROM detected Drive \" at 5 93");
        if (!c.letter) {
            EXPECT_THAT(line, IsEmpty());
            continue;
        }
        ASSERT_EQ(line.size(), 1u);
        // The letter is also the last item of the whole panel, so the CD-ROM line must stay the
        // last one drawn.
        EXPECT_EQ(items.back(),
                  "outtext \"" + std::string(c.letter) + "\" then font 2 ratio 7/5 7/6 colour 12");
    }
}

TEST(DashboardPanel, EnvironmentLabelAndDosVersion) {
    // Indexed by windowsMode. Modes 1 and 4 share a label, as do 2 and 5.
    const char* const labels[7] = {"Dos ",
                                   "Windows/386 Dos ",
                                   "Windows 3.1 Dos ",
                                   "Windows 4.x Dos ",
                                   "Windows/386 Dos ",
                                   "Windows 3.1 Dos ",
                                   "Windows 3.0 Dos "};
    for (int16_t mode = 0; mode < 7; ++mode) {
        SCOPED_TRACE(mode);
        DashboardRig rig;
        SystemProfile profile = panelProfile();
        profile.windowsMode = mode;
        const auto items = drawPanel(rig, panelReport(49, 1), profile);
        // The prefix matches outtextxy items too, which does not matter because the check starts
        // from the label. The texts keep their quotes, so the label is quoted for the search.
        const auto texts = drawnTexts(itemsStartingWith(items, "outtext"));
        const auto at =
            std::find(texts.begin(), texts.end(), "\"" + std::string(labels[mode]) + "\"");
        ASSERT_NE(at, texts.end());
        EXPECT_THAT(std::vector<std::string>(at + 1, at + 5),
                    ElementsAre("\"6\"", "\".\"", "\"22\"", "\" \""));
    }
}

TEST(DashboardPanel, WithoutMouseOnlyThePromptLineIsDrawn) {
    DashboardRig rig;
    rig.view.mousePresent = 0;
    const auto items = drawPanel(rig, panelReport(49, 1), panelProfile());
    // The prefix would catch the mouse line at y 457 as well, so a single match proves its
    // absence. The prompt keeps its place at y 469.
    EXPECT_THAT(
        itemsStartingWith(items, "outtextxy 20 "),
        ElementsAre(std::string("outtextxy 20 469 \"") + kPrompt + "\" font 0 size 1 colour 12"));
}

TEST(DashboardPanel, SamePositionsOn640x350) {
    DashboardRig rig(Adapter::EGA);
    rig.view.mousePresent = 1;
    const auto items = drawPanel(rig, panelReport(49, 2), panelProfile());
    // The processor line lands at y -16, wholly above the top edge, and is clipped, not moved.
    EXPECT_THAT(itemsStartingWith(items, "outtext \"486\""),
                ElementsAre("outtext \"486\" at 5 -16 font 0 size 2 colour 12"));
    EXPECT_EQ(itemsStartingWith(items, "outtextxy 59 114 \"DRIVE C\"").size(), 1u);
    EXPECT_EQ(itemsStartingWith(items, "outtextxy 64 204 \" REMOTE DRIVE\"").size(), 1u);
    EXPECT_EQ(itemsStartingWith(items, "outtextxy 20 327 \"Mouse:").size(), 1u);
    EXPECT_EQ(itemsStartingWith(items, "outtextxy 20 339 \"ORB V3.4").size(), 1u);
    EXPECT_EQ(itemsStartingWith(items, "outtext \"Speed tested \" at 5 9 ").size(), 1u);
    EXPECT_EQ(itemsStartingWith(items, "outtext \"CD-ROM detected Drive \" at 5 28 ").size(), 1u);
}

} // namespace
} // namespace orb
