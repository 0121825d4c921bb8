#pragma once
#include <memory>
#include <optional>

#include "app/options.h"
#include "machine/fleet/node_source.h"

namespace orb {

// The machines --from names, read once and waited for, and the one --host asks for (else the
// first). nullopt after one line on standard error, with `status` 2 for a URL that is not taken
// and 1 for a fleet that cannot be read (no such host, refused, no answer in 2 s, not
// node_exporter or Prometheus, no node_exporter series, no machine of that name).
struct RemoteFleet {
    OpenedFleet fleet;
    FetchSettings settings;
    size_t chosen = 0;
};
std::optional<RemoteFleet> openRemoteFleet(const Options& options, int& status);

// The figures of machine `index`, fetched again as the dashboard asks.
std::unique_ptr<NodeSource> remoteSource(const RemoteFleet& remote, size_t index);

} // namespace orb
