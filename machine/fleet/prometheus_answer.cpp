/*
 * Builds the query sent to a Prometheus server and turns its JSON answer into a sorted list of
 * machines. The samples are first grouped by their `instance` label, with `up` kept apart, and
 * each group then goes through nodeFigures, as a single node_exporter page does. A missing field
 * or wrong shape is thrown as a Shape and becomes one error line, so a broken sample rejects the
 * whole answer rather than leaving a partial list.
 */
#include "machine/fleet/prometheus_answer.h"

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>

namespace orb {

using json = nlohmann::json;

// Prometheus matches the pattern against the whole name, so `up` does not pick up longer names
// containing it. The text is raw and must be URL-escaped before it goes into an address, as
// fleetAddress does.
std::string fleetQuery() {
    return "{__name__=~\"node_uname_info|node_memory_MemTotal_bytes|node_memory_MemAvailable_bytes"
           "|node_filesystem_(size|free|avail)_bytes|node_filesystem_device_error|node_cpu_info"
           "|node_cpu_frequency_max_hertz|up\"}";
}

namespace {

// The part of the answer that is no JSON of the expected shape, in a few words.
struct Shape {
    std::string why;
};

// The presence test is needed because operator[] on a const json has undefined behaviour for a
// missing key. The reference points into `object` and lives no longer than it.
const json& field(const json& object, const char* key) {
    if (!object.is_object() || !object.contains(key)) throw Shape{std::string("no ") + key};
    return object[key];
}

} // namespace

std::optional<std::vector<FleetMachine>> readPrometheusAnswer(std::string_view text,
                                                              std::string& error) {
    // With exceptions turned off, bad JSON comes back as a discarded value, which is tested next.
    json answer = json::parse(text, nullptr, false);
    if (answer.is_discarded() || !answer.is_object()) {
        error = "not a Prometheus server's answer (no JSON object)";
        return std::nullopt;
    }
    std::map<std::string, std::vector<Sample>> byInstance;
    std::map<std::string, bool> up;
    try {
        const json& status = field(answer, "status");
        if (status != "success") {
            std::string said = answer.value("error", std::string("no reason given"));
            error = "Prometheus answered with an error: " + said.substr(0, 200);
            return std::nullopt;
        }
        const json& data = field(answer, "data");
        if (field(data, "resultType") != "vector") throw Shape{"not a vector"};
        const json& result = field(data, "result");
        if (!result.is_array()) throw Shape{"no result list"};
        for (const json& item : result) {
            const json& metric = field(item, "metric");
            const json& value = field(item, "value");
            // A sample's value is a pair of a time and the number written as text, such as
            // [1700000000, "42"]; only the text is used.
            if (!metric.is_object() || !value.is_array() || value.size() != 2 ||
                !value[1].is_string())
                throw Shape{"a broken sample"};
            Sample s;
            for (const auto& [key, label] : metric.items()) {
                if (!label.is_string()) throw Shape{"a label that is not text"};
                if (key == "__name__")
                    s.name = label.get<std::string>();
                else
                    s.labels.emplace_back(key, label.get<std::string>());
            }
            if (!parseSampleValue(value[1].get<std::string>(), s.value))
                throw Shape{"a value that is not a number"};
            // An owned copy, made before `s` is moved into its group.
            const std::string instance(s.label("instance"));
            if (s.name == "up")
                up[instance] = s.value == 1;
            else
                byInstance[instance].push_back(std::move(s));
        }
    } catch (const Shape& shape) {
        error = "not a Prometheus server's answer (" + shape.why + ")";
        return std::nullopt;
    }
    std::vector<FleetMachine> machines;
    for (auto& [instance, samples] : byInstance) {
        FleetMachine m;
        m.instance = instance;
        auto u = up.find(instance);
        // An instance with no `up` series counts as up: it did deliver samples.
        m.up = u == up.end() || u->second;
        std::string unused;
        m.figures = nodeFigures(samples, unused);
        // Without node_uname_info there are no figures and the instance is dropped. The loop below
        // does not bring it back, since it takes only instances with no samples at all.
        if (m.figures) machines.push_back(std::move(m));
    }
    // An instance whose scrape failed has no series now, only its `up` of 0.
    for (const auto& [instance, isUp] : up)
        if (!isUp && !byInstance.count(instance)) machines.push_back({instance, false, {}});
    // By name; those only `up` tells of (no name) after them, by instance.
    std::stable_sort(machines.begin(), machines.end(),
                     [](const FleetMachine& a, const FleetMachine& b) {
                         // Machines with figures sort first; the later tests then compare like
                         // with like. Two machines both named "nas" fall through to their
                         // instances, so "a:9100" precedes "b:9100".
                         if (a.figures.has_value() != b.figures.has_value())
                             return a.figures.has_value();
                         if (a.figures && a.figures->nodename != b.figures->nodename)
                             return a.figures->nodename < b.figures->nodename;
                         return a.instance < b.instance;
                     });
    return machines;
}

} // namespace orb
