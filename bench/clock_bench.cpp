// The Linux machine's clock measurement (its cost, and how far it lies from an independent figure
// of the core clock taken around it) and the pace of its waits (wall-clock time against the
// nominal time, and the CPU time they cost).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "machine/linux/machine.h"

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
// without one, for perf): a chain of dependent 64-bit multiplications, which take three cycles each
// on every x86-64 core of the last fifteen years, timed by the best of many short runs.
double multiplyChainMHz(int runs = 200) {
#if defined(__x86_64__)
    constexpr uint64_t kIterations = 2'000; // 600,000 cycles, about 0.2 ms at 3 GHz
    double best = 1e9;
    for (int run = 0; run < runs; ++run) {
        uint64_t product = 3, factor = 5, n = kIterations;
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
    return kIterations * 100.0 * 3 / best / 1e6;
#else
    (void)runs;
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

// The measurement against the multiplication chain taken right before and right after it, 30
// times in turn: prints every round, the spread of each side and the worst deviation (from the
// mean of the two references around it). Run by hand, on a machine as quiet as can be had:
// orb_bench --benchmark_filter=ClockAgainstReference
void BM_ClockAgainstReference(benchmark::State& state) {
    constexpr int kRounds = 30;
    for (auto _ : state) {
        std::vector<double> measured, references, deviations, costMs, cpuMs;
        // The processor time it took is close to its wall-clock time on a quiet machine.
        std::printf("%5s %12s %12s %12s %10s %10s %10s\n", "round", "before MHz", "measured",
                    "after MHz", "off %", "took ms", "cpu ms");
        for (int round = 1; round <= kRounds; ++round) {
            double before = multiplyChainMHz();
            LinuxMachine machine("orb", {}, nullptr); // a fresh machine measures again
            auto start = std::chrono::steady_clock::now();
            std::clock_t startCpu = std::clock();
            std::optional<uint64_t> hz = machine.measuredClockHz();
            double took = secondsSince(start) * 1e3;
            double cpu = static_cast<double>(std::clock() - startCpu) * 1e3 / CLOCKS_PER_SEC;
            double after = multiplyChainMHz();
            if (!hz || before <= 0) {
                state.SkipWithError("no clock figure on this host");
                return;
            }
            double mhz = static_cast<double>(*hz) / 1e6;
            double off = (mhz / ((before + after) / 2) - 1) * 100;
            std::printf("%5d %12.1f %12.1f %12.1f %+10.2f %10.2f %10.2f\n", round, before, mhz,
                        after, off, took, cpu);
            measured.push_back(mhz);
            references.insert(references.end(), {before, after});
            deviations.push_back(off);
            costMs.push_back(took);
            cpuMs.push_back(cpu);
        }
        auto spreadPct = [](std::vector<double> v) {
            auto [low, high] = std::minmax_element(v.begin(), v.end());
            return (*high - *low) / *low * 100;
        };
        auto median = [](std::vector<double> v) {
            std::sort(v.begin(), v.end());
            return v[v.size() / 2];
        };
        double worst = 0;
        for (double off : deviations)
            if (std::fabs(off) > std::fabs(worst)) worst = off;
        std::printf("measured spread %.2f %%, reference spread %.2f %%, median deviation %+.2f %%, "
                    "worst deviation %+.2f %%\nmeasurement median %.2f ms (%.2f ms of processor "
                    "time), shortest %.2f ms, longest %.2f ms\n",
                    spreadPct(measured), spreadPct(references), median(deviations), worst,
                    median(costMs), median(cpuMs), *std::min_element(costMs.begin(), costMs.end()),
                    *std::max_element(costMs.begin(), costMs.end()));
        state.counters["worst_off_pct"] = worst;
        state.counters["median_off_pct"] = median(deviations);
        state.counters["measured_spread_pct"] = spreadPct(measured);
        state.counters["reference_spread_pct"] = spreadPct(references);
        state.counters["median_ms"] = median(costMs);
        state.counters["median_cpu_ms"] = median(cpuMs);
    }
}
BENCHMARK(BM_ClockAgainstReference)->Unit(benchmark::kMillisecond)->Iterations(1);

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
