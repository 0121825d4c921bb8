#include "app/live_figures.h"

#include "app/main_loop.h"
#include "core/helpers.h"
#include "dashboard/capacity_charts.h"
#include "dashboard/drive_stats.h"
#include "dashboard/info_panel.h"
#include "machine/runtime.h"
#include "probes/dexist.h"
#include "probes/memory.h"

namespace orb {

namespace {

// What the dashboard shows of the figures; the rest of it never changes while it is shown.
struct ShownFigures {
    ChartFigures charts;
    int titleColour = 0;
    bool operator==(const ShownFigures&) const = default;
};

ShownFigures shownFigures(const DriveReport& report, const SystemProfile& profile,
                          int64_t baseMemoryK, const ViewState& view) {
    // Only a machine whose figures follow the system comes here: the share is held to its base.
    return {chartFigures(report, profile, baseMemoryK, view.maxY, true), driveTitleColour(report)};
}

} // namespace

std::optional<Step> followFigures(Program& program) {
    Machine& machine = program.machine;
    ViewState& view = program.view;
    if (!machine.liveFigures()) return std::nullopt;

    // A drive DOS no longer knows went away; one it knows that did not answer (a network drive
    // past its time limit) keeps the figures it last gave.
    DriveReport report = program.report;
    const DiskFree record = askDiskFree(machine, view.driveNumber);
    if (record.sectorsPerCluster != kDriveRefused) {
        computeDriveReport(record, report);
    } else if (dexist(machine, letterOf(view.driveNumber)) <= 0) {
        view.driveLetter = letterOf(view.driveNumber);
        return Step::SelectDrive;
    }
    SystemProfile profile = program.profile;
    measureMemory(machine, profile);
    const int64_t baseMemoryK = biosmemory(machine);

    const bool same =
        shownFigures(report, profile, baseMemoryK, view) ==
            shownFigures(program.report, program.profile, view.baseMemoryShownK, view) &&
        machine.machineName() == view.machineShown && machine.figuresStale() == view.staleShown;
    // Figures that draw the same as those shown are kept all the same: what is on the screen is
    // always what the records draw.
    program.report = std::move(report);
    program.profile = std::move(profile);
    view.baseMemoryShownK = baseMemoryK;
    if (same) return std::nullopt;
    if (!drawDashboard(program)) return Step::GraphicsFailure;
    // The figures were measured just now, whatever the time the program's clock has reached.
    machine.drawnNow();
    return std::nullopt;
}

} // namespace orb
