#include "app/main_loop.h"

#include <algorithm>
#include <bitset>
#include <climits>
#include <cstdint>
#include <optional>

#include "app/drive_rule.h"
#include "app/live_figures.h"
#include "app/start_up.h"
#include "core/helpers.h"
#include "core/mouse.h"
#include "dashboard/capacity_charts.h"
#include "dashboard/clock_line.h"
#include "dashboard/info_panel.h"
#include "dashboard/machine_name.h"
#include "machine/runtime.h"
#include "probes/memory.h"

namespace orb {

using namespace bgi;

namespace {

constexpr int16_t kScanRequested = 99;
// How long the corner's SCAN ON / SCAN OFF stays on the screen before the next dashboard, where
// drawing that dashboard takes no time a person could see.
constexpr unsigned kCornerTextMs = 500;

// Drive numbers C to Z that could not be shown during one selection. When every one of them has
// failed, no letter or number can ever succeed, and the search would go round for ever.
using FailedDrives = std::bitset<27>;

bool allFailed(const FailedDrives& failed) {
    for (int number = 3; number <= 26; ++number)
        if (!failed[static_cast<size_t>(number)]) return false;
    return true;
}

void noteFailure(FailedDrives& failed, int number) {
    if (number >= 3 && number <= 26) failed.set(static_cast<size_t>(number));
}

// The drive to show, from driveLetter or the scan position: the first from there on that is not
// passed over and that the presence probe finds, wrapping from Z to C; 0 when none from C to Z
// answers.
int16_t chooseDrive(Program& program) {
    ViewState& view = program.view;
    FailedDrives failed;
    for (;;) {
        view.driveNumber =
            static_cast<int16_t>(static_cast<int8_t>(uppercase(view.driveLetter)) - 64);
        if (view.scanCounter > 0) {
            if (view.scanCounter == kScanRequested) {
                view.scanCounter = view.driveNumber;
            } else {
                view.driveNumber = view.scanCounter;
                view.scanCounter = static_cast<int16_t>(view.scanCounter + 1);
            }
        }
        if (view.driveNumber > 26 && view.scanCounter > 0 && program.machine.stepMachine(1)) {
            // A scan that has been past every letter of one machine of a fleet goes on with the
            // next machine, from its C: every drive of every machine in turn.
            measureMachineAgain(program);
            failed.reset();
            view.driveNumber = 3;
            view.scanCounter = 4;
        }
        if (view.driveNumber > 26 || view.driveNumber < 1) view.driveNumber = 3;

        if (passedOver(program.profile, view.driveNumber)) {
            noteFailure(failed, view.driveNumber);
        } else {
            view.driveLetter = letterOf(view.driveNumber);
            program.report.driveKind = static_cast<int16_t>(presence(program, view.driveNumber));
            if (program.report.driveKind > 0) return view.driveNumber;
            noteFailure(failed, view.driveNumber);
        }
        if (allFailed(failed)) return 0;
        view.driveLetter = letterOf(view.driveNumber + 1);
    }
}

// The black band over the time line, erased at the end of an idle pass so that the next pass
// draws the time afresh. Its right edge comes from midY, not midX.
void eraseTimeBand(Graphics& gfx, const ViewState& view) {
    gfx.setfillstyle(SOLID_FILL, BLACK);
    gfx.bar(10, view.midY + 180, view.midY - 40, view.maxY - 30);
}

// No second drawn yet: the next look at the clock draws it.
constexpr int64_t kNoSecond = INT64_MIN;

// Out of line: the check below runs at every poll, the drawing once a second.
[[gnu::noinline]] void drawNewSecond(Program& program, int64_t now) {
    eraseTimeBand(program.gfx, program.view);
    drawClockLine(program.gfx, program.machine, now, program.view);
}

// On a machine whose time line shows the current second: when the second differs from the one
// drawn, the band is erased and the clock line drawn again, as the end and the start of a pass
// do.
void followSecond(Program& program, int64_t& shown) {
    Machine& machine = program.machine;
    if (!machine.timeLineEverySecond()) return;
    int64_t now = machine.time();
    if (now == shown) return;
    shown = now;
    drawNewSecond(program, now);
}

// Of the `left` polls still to come, each followed by a wait of `stepMs`, those the machine is
// sure would find nothing new (no input, the same second, nothing to show) pass as one wait of
// their length. Returns how many passed; a machine that traces every call passes none.
// A key that would leave a dashboard that stays is passed over: the idle cycle begins again, on
// an empty time field as after every cycle.
Step keepDashboard(Program& program) {
    eraseTimeBand(program.gfx, program.view);
    return Step::IdleCycle;
}

int passQuietPolls(Machine& machine, unsigned stepMs, int left) {
    const uint64_t quiet = machine.quietMs() / stepMs;
    if (quiet == 0 || left <= 0) return 0;
    const int polls = static_cast<int>(std::min<uint64_t>(quiet, static_cast<uint64_t>(left)));
    machine.delay(static_cast<unsigned>(polls) * stepMs);
    return polls;
}

} // namespace

Step selectDrive(Program& program) {
    Machine& machine = program.machine;
    ViewState& view = program.view;

    if (chooseDrive(program) == 0) return Step::NoDrive;

    // A refused drive passes to the next number, straight to the query: driveLetter and
    // driveKind stay those of the drive the probe accepted.
    DiskFree record;
    FailedDrives refused;
    while (!takeFigures(program, view.driveNumber, record)) {
        noteFailure(refused, view.driveNumber);
        if (allFailed(refused)) return Step::NoDrive;
        view.driveNumber = static_cast<int16_t>(view.driveNumber + 1);
        if (view.driveNumber > 26) view.driveNumber = 3;
    }

    if (view.scanCounter > 0) view.scanCounter = view.driveNumber;
    // Memory that changes while shown is measured again for every drive, not only at start-up.
    if (machine.liveFigures()) measureMemory(machine, program.profile);

    if (!drawDashboard(program)) return Step::GraphicsFailure;

    view.idleCount = 0;
    return Step::IdleCycle;
}

bool drawDashboard(Program& program) {
    Machine& machine = program.machine;
    Graphics& gfx = program.gfx;
    ViewState& view = program.view;

    // Reopened for every drive, without closegraph: each opening clears the screen and resets
    // every setting, and reuses what the one before took.
    gfx.initgraph(view.graphDriver, view.graphMode, " ");
    if (gfx.graphresult() != grOk) return false;

    view.maxX = static_cast<int16_t>(gfx.getmaxx());
    view.maxY = static_cast<int16_t>(gfx.getmaxy());
    view.midX = static_cast<int16_t>(view.maxX / 2);
    view.midY = static_cast<int16_t>(view.maxY / 2);

    drawCapacityCharts(gfx, machine, program.report, program.profile, view);
    drawInfoPanel(gfx, program.report, program.profile, view);
    view.machineShown = machine.machineName();
    view.staleShown = machine.figuresStale();
    if (!view.machineShown.empty()) drawMachineName(gfx, view.machineShown, view.staleShown);
    view.baseMemoryShownK = biosmemory(machine);
    view.dateShown.clear();
    return true;
}

Step runIdleCycle(Program& program) {
    Machine& machine = program.machine;
    Graphics& gfx = program.gfx;
    ViewState& view = program.view;

    if (keyWaiting(machine)) return handleKey(program);

    if (view.mousePresent) {
        ActivMouse(machine);
        ShowMouse(machine);
    }

    if (std::optional<Step> next = followFigures(program)) return *next;

    int64_t now = machine.time();
    view.idleCount = static_cast<int16_t>(view.idleCount + 1);
    drawClockLine(gfx, machine, now, view);
    int64_t shown = now;

    if (view.mousePresent) {
        view.idleCount = static_cast<int16_t>(view.idleCount + 1);
        for (int poll = 1; poll < 5600; ++poll) {
            if (keyWaiting(machine)) return handleKey(program);
            int vertical = 0, horizontal = 0, buttons = 0;
            ReadMouse(machine, vertical, horizontal, buttons);
            followSecond(program, shown);
            machine.delay(1);
            if (buttons == 2) return Step::EndProgram;
            if (buttons == 1) return handleLeftClick(program, horizontal, vertical);
            poll += passQuietPolls(machine, 1, 5599 - poll);
        }
    }

    if (keyWaiting(machine)) return handleKey(program);

    // helpRequested is false here: the interlude leads on to the savers. A dashboard that stays
    // only counts again.
    if (view.idleCount > 20) {
        if (!view.dashboardStays) return Step::Interlude;
        view.idleCount = 0;
    }

    if (!view.mousePresent) {
        for (int tick = 1; tick < 3900; ++tick) {
            followSecond(program, shown);
            machine.delay(1);
            tick += passQuietPolls(machine, 1, 3899 - tick);
        }
        if (keyWaiting(machine)) return handleKey(program);
    }

    // Erase the time field for the next tick.
    eraseTimeBand(gfx, view);

    if (view.scanCounter > 0) {
        // A time line that follows the second comes back at once: the pause is no blank clock.
        shown = kNoSecond;
        for (int tick = 1; tick < 2200; ++tick) {
            followSecond(program, shown);
            machine.delay(2);
            tick += passQuietPolls(machine, 2, 2199 - tick);
        }
        if (keyWaiting(machine)) return handleKey(program);
        view.scanCounter = static_cast<int16_t>(view.scanCounter + 1);
        return Step::SelectDrive;
    }
    return Step::IdleCycle;
}

namespace {

// PgDn and Tab step to the next machine of a fleet, PgUp and Shift-Tab to the one before.
int fleetStep(int key) {
    if (key == 0x5100 || key == 0x0F09) return 1;
    if (key == 0x4900 || key == 0x0F00) return -1;
    return 0;
}

} // namespace

Step handleKey(Program& program) {
    ViewState& view = program.view;
    int key = program.machine.bioskey(0);

    // Where there is no other machine these keys do what they always did.
    if (const int step = fleetStep(key); step != 0 && program.machine.stepMachine(step)) {
        measureMachineAgain(program);
        view.scanCounter = 0;
        view.driveLetter = 'C';
        return Step::SelectDrive;
    }

    // F1, or the same character with no scan code; a semicolon from the main keyboard is not.
    if (key == 0x3B00 || key == 0x003B) {
        if (view.dashboardStays) return keepDashboard(program);
        view.helpRequested = true;
        return Step::Interlude;
    }

    auto c = static_cast<int8_t>(uppercase(static_cast<char>(key & 0xFF)));
    // Extended keys (character 0) and codes 128-255 go to the savers.
    if (c <= 0) return view.dashboardStays ? keepDashboard(program) : Step::Interlude;

    view.scanCounter = 0;
    view.driveLetter = static_cast<char>(c);
    if (c >= 'A' && c <= 'Z') return Step::SelectDrive;
    return Step::EndProgram;
}

Step handleLeftClick(Program& program, int horizontal, int vertical) {
    Machine& machine = program.machine;
    Graphics& gfx = program.gfx;
    ViewState& view = program.view;

    if (horizontal < 40 && vertical < 40) {
        gfx.moveto(10, 10);
        gfx.settextstyle(SMALL_FONT, HORIZ_DIR, 0);
        gfx.setusercharsize(4, 2, 3, 2);
        if (view.scanCounter != 0) {
            view.scanCounter = 0;
            gfx.setcolor(YELLOW);
            gfx.outtext("SCAN OFF");
            ResetMouse(machine);
            machine.holdFrame(kCornerTextMs);
            return Step::SelectDrive; // the drive on display again, without scan
        }
        view.scanCounter = kScanRequested;
        gfx.setcolor(GREEN);
        gfx.outtext(" SCAN ON ");
        ResetMouse(machine);
        machine.holdFrame(kCornerTextMs);
    } else {
        view.driveNumber = static_cast<int16_t>(view.driveNumber + 1);
    }

    ResetMouse(machine);
    if (view.driveNumber > 26) view.driveNumber = 3;
    view.driveLetter = letterOf(view.driveNumber);
    return Step::SelectDrive;
}

int endProgram(Program& program) {
    program.gfx.closegraph();
    program.machine.setdisk(program.view.startDrive);
    return 0;
}

} // namespace orb
