// Cost of drawing one dashboard: the charts, the panel and the clock line on an open 640x480
// screen of a described machine, without a recorder.
#include <benchmark/benchmark.h>

#include "dashboard/capacity_charts.h"
#include "dashboard/clock_line.h"
#include "dashboard/info_panel.h"
#include "tests/dashboard_rig.h"

namespace orb {
namespace {

void BM_DrawDashboard(benchmark::State& state) {
    DashboardRig rig;
    rig.machine.setRecorder(nullptr); // the drawing alone, not the trace
    SimMachine& machine = rig.machine;
    Graphics& gfx = rig.gfx;
    ViewState& view = rig.view;
    view.mousePresent = 1;
    const DriveReport report = typicalReport();
    const SystemProfile profile = typicalProfile();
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
    DashboardRig rig;
    rig.machine.setRecorder(nullptr); // the drawing alone, not the trace
    SimMachine& machine = rig.machine;
    Graphics& gfx = rig.gfx;
    ViewState& view = rig.view;
    const int64_t seconds = machine.time();
    for (auto _ : state) {
        drawClockLine(gfx, machine, seconds, view);
        benchmark::DoNotOptimize(machine.screen().pixels.data());
    }
}
BENCHMARK(BM_DrawClockLine)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace orb
