// A Prometheus server's answer: any text is read or refused with one line; what is read gives
// machines ordered by name, each with figures or not up.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "machine/fleet/prometheus_answer.h"
#include "tests/fuzz/fuzz_checks.h"

using namespace orb;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto machines = readPrometheusAnswer(text, error);
    if (!machines) {
        require(!error.empty() && error.find('\n') == std::string::npos, "one-line error", error);
        return 0;
    }
    for (const FleetMachine& m : *machines) {
        require(m.figures || !m.up, "a machine without figures is one not up", m.instance);
        if (m.figures) nodeDriveTable(*m.figures);
    }
    return 0;
}
