#pragma once
// Test support for the dashboard's drawing: a described machine with its screen open and a
// recorder attached, and a reading of the trace into the items drawn, each with the style that
// was in force when it was drawn (so a test does not depend on how often a style is set).
#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/records.h"
#include "graphics/graphics.h"
#include "machine/sim/machine.h"
#include "tests/memory_recorder.h"

namespace orb {

using namespace bgi;

inline MachineDescription dashboardMachine(Adapter adapter, uint64_t baseMemoryK) {
    MachineDescription d;
    d.adapter = adapter;
    d.memory.baseMemoryK = baseMemoryK;
    return d;
}

struct DashboardRig {
    explicit DashboardRig(Adapter adapter = Adapter::VGA, uint64_t baseMemoryK = 640)
        : machine(dashboardMachine(adapter, baseMemoryK), {}),
          gfx(machine.screen(), machine.tracer()) {
        gfx.registerbgidriver(EGAVGA_driver);
        int16_t driver = DETECT, mode = 0;
        gfx.initgraph(driver, mode, " ");
        view.maxX = static_cast<int16_t>(gfx.getmaxx());
        view.maxY = static_cast<int16_t>(gfx.getmaxy());
        view.midX = static_cast<int16_t>(view.maxX / 2);
        view.midY = static_cast<int16_t>(view.maxY / 2);
        machine.setRecorder(&rec);
    }
    SimMachine machine;
    Graphics gfx;
    MemoryRecorder rec;
    ViewState view;
};

// A typical dashboard's figures: a 40 M remote drive with mixed units, a 486 under Windows with
// a CD-ROM. Shared by the snapshot test and the drawing benchmark.
inline DriveReport typicalReport() {
    DriveReport r;
    r.driveKind = 2;
    r.freeK = 39424;
    r.totalK = 40960;
    r.usedK = 1536;
    r.usedAngle = 1536.0 * 360 / 40960;
    r.freePercent = 96;
    r.freeBytesText = "40370176";
    r.freePercentText = "96";
    r.freeFigureText = "38";
    r.usedFigureText = "1536";
    r.totalFigureText = "40";
    r.freeLabel = "M FREE";
    r.usedLabel = "K USED";
    r.totalLabel = "M TOTAL";
    return r;
}

inline SystemProfile typicalProfile() {
    SystemProfile p;
    p.cpuClass = 4;
    p.fpuKind = 1;
    p.cpuName = "486";
    p.speedWholeText = "66";
    p.speedHundredthsText = "02";
    p.freeMemoryK = 598;
    p.freeMemoryBytes = 612480;
    p.extendedMemoryText = "7168";
    p.windowsMode = 2;
    p.dosMajorText = "6";
    p.dosMinorText = "22";
    p.CDRomLoaded = 1;
    p.CDRomDrive = 5;
    return p;
}

// The state of the surface's settings while the trace is read.
struct TraceStyle {
    int colour = 15, fillPattern = SOLID_FILL, fillColour = 15;
    int font = DEFAULT_FONT, direction = HORIZ_DIR, size = 1;
    int multx = 1, divx = 1, multy = 1, divy = 1;
};

inline std::string textStyle(const TraceStyle& s) {
    std::ostringstream out;
    out << "font " << s.font;
    if (s.direction == VERT_DIR) out << " vertical";
    if (s.font != DEFAULT_FONT && s.size == 0)
        out << " ratio " << s.multx << '/' << s.divx << ' ' << s.multy << '/' << s.divy;
    else
        out << " size " << s.size;
    out << " colour " << s.colour;
    return out.str();
}

// Applies a settings line to the style; false when the line is not a setting.
inline bool applySetting(const std::string& line, TraceStyle& s) {
    std::istringstream in(line);
    std::string op;
    in >> op;
    if (op == "setcolor") {
        in >> s.colour;
        s.colour &= 15;
    } else if (op == "setfillstyle") {
        int pattern = 0, colour = 0;
        in >> pattern >> colour;
        if (pattern >= EMPTY_FILL && pattern <= CLOSE_DOT_FILL) {
            s.fillPattern = pattern;
            s.fillColour = colour & 15;
        }
    } else if (op == "settextstyle") {
        in >> s.font >> s.direction >> s.size;
    } else if (op == "setusercharsize") {
        in >> s.multx >> s.divx >> s.multy >> s.divy;
    } else {
        return false;
    }
    return true;
}

// One line per item drawn:
//   pieslice 159 239 0 182 119 fill 7/2 colour 15
//   bar 339 79 369 109 fill 1/14
//   outtext "700" at 399 79 font 1 ratio 5/5 4/5 colour 11   (first text after a moveto)
//   outtext "K FREE" then font 1 ratio 5/5 4/5 colour 11     (where the previous text left off)
//   outtextxy 59 179 "DRIVE C" font 1 ratio 5/3 5/3 colour 15
inline std::vector<std::string> drawnItems(const MemoryRecorder& rec) {
    std::vector<std::string> items;
    TraceStyle s;
    std::string at = "then";
    for (const auto& entry : rec.entries) {
        const std::string& line = entry.line;
        if (applySetting(line, s)) continue;
        const std::string op = line.substr(0, line.find(' '));
        const std::string fill =
            " fill " + std::to_string(s.fillPattern) + "/" + std::to_string(s.fillColour);
        if (op == "moveto") {
            at = "at" + line.substr(op.size());
        } else if (op == "outtext") {
            items.push_back(line + " " + at + " " + textStyle(s));
            at = "then";
        } else if (op == "outtextxy") {
            items.push_back(line + " " + textStyle(s));
        } else if (op == "pieslice" || op == "bar3d") {
            items.push_back(line + fill + " colour " + std::to_string(s.colour));
        } else if (op == "bar") {
            items.push_back(line + fill);
        }
    }
    return items;
}

// The drawn items that begin with `prefix`.
inline std::vector<std::string> itemsStartingWith(const std::vector<std::string>& items,
                                                  const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& item : items)
        if (item.rfind(prefix, 0) == 0) out.push_back(item);
    return out;
}

// The texts of the outtext and outtextxy items, in order, quoted as the trace has them.
inline std::vector<std::string> drawnTexts(const std::vector<std::string>& items) {
    std::vector<std::string> texts;
    for (const auto& item : items) {
        size_t open = item.find('"');
        if (open == std::string::npos) continue;
        size_t close = item.find('"', open + 1);
        while (close != std::string::npos && item[close - 1] == '\\')
            close = item.find('"', close + 1);
        texts.push_back(item.substr(open, close - open + 1));
    }
    return texts;
}

} // namespace orb
