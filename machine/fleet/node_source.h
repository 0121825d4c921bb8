#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "machine/fleet/http_fetch.h"
#include "machine/fleet/node_figures.h"
#include "machine/fleet/prometheus_answer.h"
#include "machine/linux/host_figures.h"

namespace orb {

// Reads one machine's node_exporter text: its figures, or nullopt with one line in `error`.
std::optional<NodeFigures> readNodeText(std::string_view text, std::string& error);

// Where a fleet is read: a node_exporter's page (a URL whose path ends in /metrics, one machine)
// or a Prometheus server (any other URL: its /api/v1/query, every machine it scrapes).
struct FleetAddress {
    std::string shown;    // scheme://host:port/path, for messages and the report
    std::string fetchUrl; // what is fetched
    bool prometheus = false;
};
// nullopt, with one line in `error`, for a URL that is not taken (not http or https, credentials
// in it).
std::optional<FleetAddress> fleetAddress(const std::string& url, std::string& error);

// The machines of an answer from that address (a node_exporter's: one, with no instance).
std::optional<std::vector<FleetMachine>> readFleetAnswer(const FleetAddress& address,
                                                         std::string_view body, std::string& error);

// One machine's figures, read from its node_exporter or from a Prometheus server (`instance`).
// Each time the drives are asked a second or more after the last fetch, they are fetched again
// without waiting (pump moves the fetch on from the machine's waits); until the answer comes, and
// while the machine does not answer, the last figures stand, marked stale after a failed fetch or
// a Prometheus `up` of 0. With an empty fetch URL the first figures stand for good.
class NodeSource : public HostFigures {
  public:
    NodeSource(FleetAddress address, FetchSettings settings, std::string instance,
               NodeFigures first);
    // Every machine of a Prometheus server's answer, `shown` the one shown first; PgDn and PgUp
    // step through those that have figures.
    NodeSource(FleetAddress address, FetchSettings settings, std::vector<FleetMachine> machines,
               size_t shown);

    bool drivesMayHaveChanged() override;
    HostDriveTable readDrives() override { return nodeDriveTable(figures_); }
    std::optional<FilesystemSpace> space(const HostDrive& drive) override;
    MemoryFigures memory() override { return nodeMemory(figures_); }
    KernelVersion version() override { return parseKernelRelease(figures_.release); }
    bool insideWindows() override { return false; }
    const ToldProcessor* toldProcessor() override { return &figures_.processor; }
    std::string name() override { return figures_.nodename; }
    bool stale() override { return stale_; }
    void pump(int& timeoutMs) override;
    bool step(int direction) override;

    const NodeFigures& figures() const { return figures_; }
    // The line of the last failed fetch ("" after a good one).
    const std::string& lastError() const { return lastError_; }

  private:
    void take(const FetchResult& result);

    FleetAddress address_;
    HttpFetch fetch_;
    std::vector<FleetMachine> machines_; // the fleet's, as last read
    std::string instance_;
    NodeFigures figures_;
    bool stale_ = false, drivesChanged_ = false;
    uint64_t lastStartNs_ = 0;
    std::string lastError_;
};

// The first reading of a fleet, waited for (at most the time-out): its machines, or nullopt with
// one line in `error` ("http://host:9100/metrics: connection refused").
struct OpenedFleet {
    FleetAddress address;
    std::vector<FleetMachine> machines;
};
std::optional<OpenedFleet> openFleet(const std::string& url, const FetchSettings& settings,
                                     std::string& error);

} // namespace orb
