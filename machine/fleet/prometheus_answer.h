#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/fleet/node_figures.h"

namespace orb {

// One machine of a Prometheus server's answer: the instance it scrapes, whether its last scrape
// succeeded (`up`), and its figures where it has node_exporter's series.
struct FleetMachine {
    std::string instance; // "nas:9100"
    bool up = true;
    std::optional<NodeFigures> figures;
};

// The query that asks a Prometheus server for every series the figures are made of, and `up`.
std::string fleetQuery();

// Reads the answer of /api/v1/query to fleetQuery(): the machines that have node_uname_info (and
// after them those only `up` tells of), ordered by node name, then instance. nullopt, with one line
// in `error`, when the text is not such an answer or the server answered with an error.
std::optional<std::vector<FleetMachine>> readPrometheusAnswer(std::string_view text,
                                                              std::string& error);

} // namespace orb
