// Start-up on this Linux host, headless: the whole of it up to the first frame (the dashboard of
// the first drive drawn), and each probe alone.
#include <benchmark/benchmark.h>

#include <string>

#include "app/main_loop.h"
#include "app/start_up.h"
#include "machine/linux/machine.h"
#include "probes/cdrom.h"
#include "probes/cpu.h"
#include "probes/iswin.h"
#include "probes/memory.h"
#include "probes/speed.h"

namespace orb {
namespace {

// Times everything from an empty process state to a drawn dashboard, so machine, graphics and
// program are all built, and torn down again, inside the timed loop. The machine is declared first
// because the graphics object is made from its screen and tracer, and so it is also destroyed
// last.
void BM_StartUpToFirstFrame(benchmark::State& state) {
    for (auto _ : state) {
        LinuxMachine machine("orb", {}, nullptr);
        Graphics gfx(machine.screen(), machine.tracer());
        Program program{machine, gfx, {}, {}, {}};
        if (startUp(program) != 0) state.SkipWithError("start-up failed");
        // selectDrive hands back the step to enter next. IdleCycle means a drive was shown;
        // another step, such as NoDrive, would mean the pass timed something shorter than a first
        // frame.
        Step next = selectDrive(program);
        if (next != Step::IdleCycle) state.SkipWithError("no dashboard drawn");
        benchmark::DoNotOptimize(machine.screen());
    }
}
// The count is fixed, so the library does not repeat whole start-ups until it has a run long
// enough for its own estimate.
BENCHMARK(BM_StartUpToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(10);

// The host measures its clock once per machine, so each run needs a machine of its own.
void BM_ProbeClock(benchmark::State& state) {
    // Declared outside the loop so that the last pass's reading survives for the label.
    std::string whole, hundredths;
    for (auto _ : state) {
        // The inner block confines the machine's lifetime to the untimed stretches: it is built
        // while the clock is stopped, and the clock stops again before the closing brace destroys
        // it. Timing then resumes so the next pass starts with the clock running.
        state.PauseTiming();
        {
            LinuxMachine machine("orb", {}, nullptr);
            state.ResumeTiming();
            measureCpuSpeed(machine, 6, whole, hundredths);
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    state.SetLabel(whole + "." + hundredths + " MHz");
}
BENCHMARK(BM_ProbeClock)->Unit(benchmark::kMillisecond)->Iterations(10);

// One machine serves all passes here and in the probes below, so its construction stays out of the
// figure and only the repeated call is timed.
void BM_ProbeProcessor(benchmark::State& state) {
    LinuxMachine machine("orb", {}, nullptr);
    for (auto _ : state)
        benchmark::DoNotOptimize(cputype(machine));
}
BENCHMARK(BM_ProbeProcessor)->Unit(benchmark::kMicrosecond);

void BM_ProbeFreeMemory(benchmark::State& state) {
    LinuxMachine machine("orb", {}, nullptr);
    for (auto _ : state)
        benchmark::DoNotOptimize(Get_Available_Memory(machine));
}
BENCHMARK(BM_ProbeFreeMemory)->Unit(benchmark::kMicrosecond);

void BM_ProbeExtendedMemory(benchmark::State& state) {
    LinuxMachine machine("orb", {}, nullptr);
    for (auto _ : state)
        benchmark::DoNotOptimize(getInstalledExtendedMemory(machine));
}
BENCHMARK(BM_ProbeExtendedMemory)->Unit(benchmark::kMicrosecond);

void BM_ProbeDosVersion(benchmark::State& state) {
    LinuxMachine machine("orb", {}, nullptr);
    int major = 0, minor = 0;
    for (auto _ : state) {
        dosVersion(machine, major, minor);
        // The sum makes both output arguments count as used, so the compiler has to keep the
        // results.
        benchmark::DoNotOptimize(major + minor);
    }
}
BENCHMARK(BM_ProbeDosVersion)->Unit(benchmark::kMicrosecond);

void BM_ProbeWindows(benchmark::State& state) {
    LinuxMachine machine("orb", {}, nullptr);
    for (auto _ : state)
        benchmark::DoNotOptimize(iswin(machine));
}
BENCHMARK(BM_ProbeWindows)->Unit(benchmark::kMicrosecond);

void BM_ProbeCdRom(benchmark::State& state) {
    LinuxMachine machine("orb", {}, nullptr);
    int16_t loaded = 0, drive = 0;
    for (auto _ : state) {
        CheckCD2F(machine, loaded, drive);
        benchmark::DoNotOptimize(loaded + drive);
    }
}
BENCHMARK(BM_ProbeCdRom)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace orb
