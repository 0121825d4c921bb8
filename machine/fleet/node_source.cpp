/*
 * Turns a URL into a fetch address, reads the fetched body into machines and keeps one machine's
 * figures fresh without blocking. openFleet does the first reading and waits for it; after that
 * NodeSource runs a cycle in which space() starts a fetch, pump() moves it on and take() puts the
 * result in place. Both readings go through readFleetAnswer, so a node_exporter page and a
 * Prometheus answer follow the same path. The drives, space and memory are answered from figures_,
 * which take() and step() replace only when they hold new figures, so a failed fetch leaves the
 * old ones readable.
 */
#include "machine/fleet/node_source.h"

#include <utility>

#include "os/clock.h"

namespace orb {

namespace {

// The figures are asked for again at most this often: the dashboard's pass.
constexpr uint64_t kFetchEveryNs = 1'000'000'000;
// While a fetch is under way the machine's waits block at most this long at a time, so that the
// fetch moves on and a key is still answered at once.
constexpr int kFetchStepMs = 5;

// The size test must come first: with a text shorter than `end` the subtraction would wrap to a
// huge position and compare would throw.
bool endsWith(const std::string& text, std::string_view end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

} // namespace

std::optional<NodeFigures> readNodeText(std::string_view text, std::string& error) {
    std::optional<std::vector<Sample>> samples = parseExposition(text, nodeMetricWanted, error);
    if (!samples) {
        error = "not node_exporter's metrics (" + error + ")";
        return std::nullopt;
    }
    // Text that parses may still lack node_uname_info; nodeFigures then writes `error` itself,
    // without the wrapping given to a parser error above.
    return nodeFigures(*samples, error);
}

std::optional<FleetAddress> fleetAddress(const std::string& url, std::string& error) {
    FleetAddress a;
    a.shown = checkedUrl(url, error);
    if (a.shown.empty()) return std::nullopt;
    // The ending is tested on the shown form, but a metrics page is fetched with the URL exactly
    // as it was given.
    a.prometheus = !endsWith(a.shown, "/metrics");
    if (!a.prometheus) {
        a.fetchUrl = url;
        return a;
    }
    std::string base = a.shown;
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    a.fetchUrl = base + "/api/v1/query?query=" + urlEscaped(fleetQuery());
    return a;
}

std::optional<std::vector<FleetMachine>>
readFleetAnswer(const FleetAddress& address, std::string_view body, std::string& error) {
    if (address.prometheus) return readPrometheusAnswer(body, error);
    std::optional<NodeFigures> figures = readNodeText(body, error);
    if (!figures) return std::nullopt;
    return std::vector<FleetMachine>{{"", true, std::move(figures)}};
}

// The start time is set to now because `first` counts as just fetched: space() asks again no
// sooner than a second later.
NodeSource::NodeSource(FleetAddress address, FetchSettings settings, std::string instance,
                       NodeFigures first)
    : address_(std::move(address)), fetch_(std::move(settings)), instance_(std::move(instance)),
      figures_(std::move(first)), lastStartNs_(monotonicNs()) {}

// The chosen machine is copied out for the delegated constructor before the body moves the list
// away. An index past the end throws from at(), and a machine without figures starts with empty
// ones.
NodeSource::NodeSource(FleetAddress address, FetchSettings settings,
                       std::vector<FleetMachine> machines, size_t shown)
    : NodeSource(std::move(address), std::move(settings), machines.at(shown).instance,
                 machines.at(shown).figures.value_or(NodeFigures{})) {
    machines_ = std::move(machines);
}

bool NodeSource::step(int direction) {
    const size_t n = machines_.size();
    size_t at = 0;
    while (at < n && machines_[at].instance != instance_)
        ++at;
    for (size_t k = 1; k < n; ++k) {
        // Adding n - k steps back by k without going below zero. With four machines and the first
        // shown, a step back tries (0 + 4 + 3) % 4 = 3, the last one. Since k stays below n, the
        // shown machine itself is not tried, and a list of one or none returns false.
        const size_t i = (at + n + (direction > 0 ? k : n - k)) % n;
        const FleetMachine& m = machines_[i];
        if (!m.figures) continue;
        instance_ = m.instance;
        figures_ = *m.figures;
        stale_ = !m.up;
        drivesChanged_ = true;
        lastStartNs_ = 0; // its figures are fetched again at the next pass
        return true;
    }
    return false;
}

// Reading the flag clears it, so one change is reported once; a second caller would not see it.
bool NodeSource::drivesMayHaveChanged() {
    return std::exchange(drivesChanged_, false);
}

std::optional<FilesystemSpace> NodeSource::space(const HostDrive& drive) {
    // The dashboard asks at each pass: the moment to fetch again. The answer of this pass is the
    // last one fetched.
    uint64_t now = monotonicNs();
    // A running fetch is never restarted, however long it takes. The interval counts from the
    // start of the last fetch, not from its end.
    if (!address_.fetchUrl.empty() && !fetch_.running() && now - lastStartNs_ >= kFetchEveryNs) {
        fetch_.start(address_.fetchUrl);
        lastStartNs_ = now;
    }
    return nodeSpace(figures_, drive);
}

void NodeSource::pump(int& timeoutMs) {
    if (!fetch_.running()) return;
    FetchResult result;
    if (!fetch_.advance(result)) {
        // The wait is only ever shortened, so a caller that asked for less than the step keeps its
        // own time-out.
        if (timeoutMs > kFetchStepMs) timeoutMs = kFetchStepMs;
        return;
    }
    take(result);
}

void NodeSource::take(const FetchResult& result) {
    std::string error = result.error;
    std::optional<std::vector<FleetMachine>> machines;
    if (result.ok) machines = readFleetAnswer(address_, result.body, error);
    // The other machines keep the figures of this answer for when they are stepped to.
    if (machines)
        for (FleetMachine& kept : machines_)
            for (const FleetMachine& m : *machines)
                if (m.instance == kept.instance && m.figures) kept = m;
    // Looked up by instance_ as it is now, not as it was when the fetch began, so a step() made
    // meanwhile gets the right machine's figures.
    const FleetMachine* machine = nullptr;
    if (machines)
        for (const FleetMachine& m : *machines)
            if (m.instance == instance_) machine = &m;
    if (!machine || !machine->up || !machine->figures) {
        stale_ = true;
        lastError_ = machines ? "the machine is not up" : error;
        return;
    }
    const NodeFigures& fresh = *machine->figures;
    stale_ = false;
    lastError_.clear();
    // Only what the drive letters are made from is compared; changed sizes alone do not call for a
    // new table. The flag is set but not cleared here, so an unread change survives the next
    // answer.
    if (fresh.filesystems.size() != figures_.filesystems.size())
        drivesChanged_ = true;
    else
        for (size_t i = 0; i < fresh.filesystems.size(); ++i)
            if (fresh.filesystems[i].mountPoint != figures_.filesystems[i].mountPoint ||
                fresh.filesystems[i].device != figures_.filesystems[i].device ||
                fresh.filesystems[i].fsType != figures_.filesystems[i].fsType)
                drivesChanged_ = true;
    figures_ = fresh;
}

std::optional<OpenedFleet> openFleet(const std::string& url, const FetchSettings& settings,
                                     std::string& error) {
    std::optional<FleetAddress> address = fleetAddress(url, error);
    if (!address) return std::nullopt;
    FetchResult result = fetchNow(address->fetchUrl, settings);
    std::optional<std::vector<FleetMachine>> machines;
    if (result.ok) machines = readFleetAnswer(*address, result.body, result.error);
    if (machines && machines->empty()) result.error = "a Prometheus without node_exporter series";
    // The hint is added only when the fetch itself failed with an HTTP status; a body that arrived
    // but could not be read keeps the reader's own reason.
    if (!result.ok && address->prometheus && result.error.rfind("HTTP status", 0) == 0)
        result.error += " from /api/v1/query: not a Prometheus server";
    if (!machines || machines->empty()) {
        error = address->shown + ": " + result.error;
        return std::nullopt;
    }
    return OpenedFleet{std::move(*address), std::move(*machines)};
}

} // namespace orb
