#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orb {

// One sample of the text format that node_exporter and other Prometheus exporters serve:
// `name{label="value",...} value [timestamp]`.
struct Sample {
    std::string name;
    std::vector<std::pair<std::string, std::string>> labels;
    double value = 0;
    // The label's value, or "" where the sample has no such label.
    std::string_view label(std::string_view key) const;
};

// A sample's value as the format writes it: a decimal or exponent number, NaN, +Inf or -Inf.
bool parseSampleValue(std::string_view text, double& value);

// Reads the whole text; only the samples whose name `wanted` accepts are kept (each line is
// checked all the same). nullopt, with one line in `error`, when a line is not of the format: a
// text that is not an exporter's is refused whole, as Prometheus refuses such a scrape.
using WantedName = bool (*)(std::string_view name);
std::optional<std::vector<Sample>> parseExposition(std::string_view text, WantedName wanted,
                                                   std::string& error);

} // namespace orb
