// The Linux machine's clock measurement (its cost and how far it lies from the clock the kernel
// reports) and the pace of its waits (wall-clock time against the nominal time, and the CPU time
// they cost).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/linux/linux_machine.h"

namespace orb {
namespace {

// "cpu MHz" of the first processor in /proc/cpuinfo (on many hosts the nominal clock), or 0.
double cpuinfoMHz() {
    std::ifstream in("/proc/cpuinfo");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("cpu MHz", 0) != 0) continue;
        return std::stod(line.substr(line.find(':') + 1));
    }
    return 0;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// An independent figure of the core clock where no cycle counter can be read (a virtual machine
// without one, for perf): a chain of dependent multiplications, which take three cycles each on
// every x86-64 core of the last fifteen years, timed by the best of many runs.
double multiplyChainMHz() {
#if defined(__x86_64__)
    double best = 1e9;
    for (int run = 0; run < 200; ++run) {
        uint64_t product = 3, factor = 5, n = 10'000;
        auto start = std::chrono::steady_clock::now();
        asm volatile("1:\n\t"
                     ".rept 100\n\t"
                     "imul %[factor], %[product]\n\t"
                     ".endr\n\t"
                     "dec %[n]\n\t"
                     "jnz 1b"
                     : [product] "+r"(product), [n] "+r"(n)
                     : [factor] "r"(factor)
                     : "cc");
        best = std::min(best, secondsSince(start));
    }
    return 10'000.0 * 100 * 3 / best / 1e6;
#else
    return 0;
#endif
}

void BM_MeasureClock(benchmark::State& state) {
    std::vector<double> measured;
    for (auto _ : state) {
        LinuxMachine machine("orb", {}, nullptr); // a fresh machine measures again
        std::optional<uint64_t> hz = machine.measuredClockHz();
        if (hz) measured.push_back(static_cast<double>(*hz) / 1e6);
    }
    double reference = multiplyChainMHz();
    if (measured.empty() || reference <= 0) return;
    std::sort(measured.begin(), measured.end());
    state.counters["median_MHz"] = measured[measured.size() / 2];
    state.counters["low_MHz"] = measured.front();
    state.counters["high_MHz"] = measured.back();
    state.counters["multiply_chain_MHz"] = reference;
    state.counters["cpuinfo_MHz"] = cpuinfoMHz();
    state.counters["median_off_pct"] =
        (measured[measured.size() / 2] - reference) / reference * 100;
}
BENCHMARK(BM_MeasureClock)->Unit(benchmark::kMillisecond)->Iterations(20);

// 1000 waits of 1 ms, as the idle cycle makes them: about one second of wall-clock time.
void BM_ThousandDelaysOfOneMs(benchmark::State& state) {
    LinuxMachine machine("orb", {}, nullptr);
    for (auto _ : state)
        for (int i = 0; i < 1000; ++i)
            machine.delay(1);
}
BENCHMARK(BM_ThousandDelaysOfOneMs)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Iterations(3);

// The mouse poll of one idle cycle: 5599 times a key poll and a wait of 1 ms.
void BM_IdleCycleMousePolls(benchmark::State& state) {
    LinuxMachine machine("orb", {}, nullptr);
    for (auto _ : state)
        for (int i = 1; i < 5600; ++i) {
            benchmark::DoNotOptimize(machine.bioskey(1));
            machine.delay(1);
        }
}
BENCHMARK(BM_IdleCycleMousePolls)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Iterations(1);

// Waits of 3 ms with 1 ms of work between them: the work adds, the waits keep their own pace.
void BM_WaitsWithWorkBetween(benchmark::State& state) {
    LinuxMachine machine("orb", {}, nullptr);
    for (auto _ : state)
        for (int i = 0; i < 200; ++i) {
            auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1);
            while (std::chrono::steady_clock::now() < until) {
            }
            machine.delay(3);
        }
}
BENCHMARK(BM_WaitsWithWorkBetween)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Iterations(3);

} // namespace
} // namespace orb
