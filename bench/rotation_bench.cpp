// CPU cost of the interlude and the saver rotation in virtual time: the drawing alone, since the
// described machine's waits take no real time.
#include <benchmark/benchmark.h>

#include "graphics/graphics.h"
#include "machine/runtime.h"
#include "machine/sim/machine.h"
#include "savers/savers.h"
#include "tests/saver_rig.h"

namespace {

using namespace orb;

constexpr uint64_t kTurnMs = 210000 + 12000 + 49500 + 97800 + 77400;

// One whole turn of the five savers; a key during the last ellipse pass stops the next bars
// saver at its first test.
void BM_FullRotation(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        SaverRig rig({{kTurnMs - 100, 0x011B}});
        state.ResumeTiming();
        benchmark::DoNotOptimize(runSaverRotation(rig.machine, rig.gfx, rig.view));
        if (rig.machine.nowMs() != kTurnMs) state.SkipWithError("the turn did not run in full");
    }
}
BENCHMARK(BM_FullRotation)->Unit(benchmark::kMillisecond);

// One course of each saver alone: 0 bars, 1 pies, 2 starfield, 3 polygons, 4 ellipses.
void BM_SaverCourse(benchmark::State& state) {
    using Saver = SaverResult (*)(Machine&, Graphics&, ViewState&, int16_t&);
    const Saver savers[] = {runBarsSaver, runPieSaver, runStarfieldSaver, runPolygonSaver,
                            runEllipseSaver};
    const Saver saver = savers[state.range(0)];
    for (auto _ : state) {
        state.PauseTiming();
        SaverRig rig;
        int16_t colour = 2;
        state.ResumeTiming();
        benchmark::DoNotOptimize(saver(rig.machine, rig.gfx, rig.view, colour));
    }
}
BENCHMARK(BM_SaverCourse)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

void BM_Interlude(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        SaverRig rig;
        state.ResumeTiming();
        benchmark::DoNotOptimize(runInterlude(rig.machine, rig.gfx, rig.view));
    }
}
BENCHMARK(BM_Interlude)->Unit(benchmark::kMillisecond);

} // namespace
