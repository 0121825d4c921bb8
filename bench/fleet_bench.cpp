// Reading another machine's node_exporter page: a 1 MB page parsed and mapped onto the figures
// (the goal is 10 ms at most on this machine's class), as at every pass of a remote dashboard.
#include <benchmark/benchmark.h>

#include <string>

#include "machine/fleet/node_source.h"

namespace orb {
namespace {

// A page of about `bytes`: the uname line, memory, then filesystems and the many metrics a real
// exporter serves that ORB reads past (cpu seconds, network counters).
std::string exposition(size_t bytes) {
    std::string text = "# HELP node_uname_info Labeled system information.\n"
                       "# TYPE node_uname_info gauge\n"
                       "node_uname_info{domainname=\"(none)\",machine=\"x86_64\",nodename=\"big\","
                       "release=\"6.1.0-18-amd64\",sysname=\"Linux\",version=\"#1 SMP\"} 1\n"
                       "node_memory_MemTotal_bytes 3.3567408128e+10\n"
                       "node_memory_MemAvailable_bytes 2.1264384e+10\n";
    for (int i = 0; i < 40; ++i)
        for (const char* what : {"avail", "free", "size"})
            text += std::string("node_filesystem_") + what + "_bytes{device=\"/dev/sd" +
                    std::to_string(i) + "\",fstype=\"ext4\",mountpoint=\"/srv/d" +
                    std::to_string(i) + "\"} 1.073741824e+10\n";
    for (int i = 0; text.size() < bytes; ++i)
        text += "node_cpu_seconds_total{cpu=\"" + std::to_string(i % 64) + "\",mode=\"user\"} " +
                std::to_string(i) + ".25\n";
    return text;
}

void BM_ReadOneMegabytePage(benchmark::State& state) {
    const std::string text = exposition(1u << 20);
    for (auto _ : state) {
        std::string error;
        std::optional<NodeFigures> figures = readNodeText(text, error);
        if (!figures) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(nodeDriveTable(*figures));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadOneMegabytePage)->Unit(benchmark::kMillisecond);

// A Prometheus server's answer for a fleet of `count` machines, each with a root and three other
// filesystems.
std::string prometheusAnswer(int count) {
    std::string result;
    auto sample = [&result](const std::string& name, const std::string& instance,
                            const std::string& labels, const char* value) {
        if (!result.empty()) result += ",";
        result += "{\"metric\":{\"__name__\":\"" + name + "\",\"instance\":\"" + instance +
                  "\",\"job\":\"node\"" + labels + "},\"value\":[1766066400.123,\"" + value +
                  "\"]}";
    };
    for (int i = 0; i < count; ++i) {
        const std::string instance =
            "10.0." + std::to_string(i / 250) + "." + std::to_string(i % 250) + ":9100";
        sample("up", instance, "", "1");
        sample("node_uname_info", instance,
               ",\"nodename\":\"host" + std::to_string(i) + "\",\"release\":\"6.1.0-18-amd64\"",
               "1");
        sample("node_memory_MemTotal_bytes", instance, "", "34359738368");
        sample("node_memory_MemAvailable_bytes", instance, "", "17179869184");
        for (const char* mount : {"/", "/home", "/srv", "/var"})
            for (const char* what : {"avail", "free", "size"})
                sample(std::string("node_filesystem_") + what + "_bytes", instance,
                       std::string(",\"device\":\"/dev/sda") + mount +
                           "\",\"fstype\":\"ext4\",\"mountpoint\":\"" + mount + "\"",
                       "107374182400");
    }
    return "{\"status\":\"success\",\"data\":{\"resultType\":\"vector\",\"result\":[" + result +
           "]}}";
}

void BM_ReadFleetOf200(benchmark::State& state) {
    const std::string text = prometheusAnswer(200);
    for (auto _ : state) {
        std::string error;
        auto machines = readPrometheusAnswer(text, error);
        if (!machines || machines->size() != 200) state.SkipWithError("not 200 machines");
        benchmark::DoNotOptimize(machines);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadFleetOf200)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace orb
