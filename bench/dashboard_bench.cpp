// Cost of drawing one dashboard: the charts, the panel and the clock line on an open 640x480
// screen of a described machine, without a recorder.
#include <benchmark/benchmark.h>

#include "dashboard/capacity_charts.h"
#include "dashboard/clock_line.h"
#include "dashboard/info_panel.h"
#include "platform/sim/sim_machine.h"

namespace orb {
namespace {

DriveReport benchReport() {
    DriveReport r;
    r.driveKind = 1;
    r.freeK = 700;
    r.totalK = 1423.5;
    r.usedK = 723.5;
    r.usedAngle = 723.5 * 360 / 1423.5;
    r.freePercent = 49;
    r.freeBytesText = "716800";
    r.freePercentText = "49";
    r.freeFigureText = "700";
    r.usedFigureText = "723";
    r.totalFigureText = "1423";
    return r;
}

SystemProfile benchProfile() {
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

void BM_DrawDashboard(benchmark::State& state) {
    SimMachine machine(MachineDescription{}, {});
    Graphics gfx(machine);
    gfx.registerbgidriver(EGAVGA_driver);
    int16_t driver = DETECT, mode = 0;
    gfx.initgraph(driver, mode, " ");
    ViewState view;
    view.mousePresent = 1;
    const DriveReport report = benchReport();
    const SystemProfile profile = benchProfile();
    const int64_t seconds = machine.time();
    for (auto _ : state) {
        drawCapacityCharts(gfx, machine, report, profile, view);
        drawInfoPanel(gfx, report, profile, view);
        drawClockLine(gfx, machine, seconds, view);
        benchmark::DoNotOptimize(machine.screen().pixels.data());
    }
}
BENCHMARK(BM_DrawDashboard)->Unit(benchmark::kMicrosecond);

// The idle cycle's share: the clock line alone, drawn once per pass.
void BM_DrawClockLine(benchmark::State& state) {
    SimMachine machine(MachineDescription{}, {});
    Graphics gfx(machine);
    gfx.registerbgidriver(EGAVGA_driver);
    int16_t driver = DETECT, mode = 0;
    gfx.initgraph(driver, mode, " ");
    ViewState view;
    const int64_t seconds = machine.time();
    for (auto _ : state) {
        drawClockLine(gfx, machine, seconds, view);
        benchmark::DoNotOptimize(machine.screen().pixels.data());
    }
}
BENCHMARK(BM_DrawClockLine)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace orb
