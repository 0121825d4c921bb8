/*
 * Opens the fleet behind --from, settles which of its machines to show, and makes the source that
 * supplies that machine's figures. openRemoteFleet passes a row of checks, each of which prints
 * one line, sets the exit status and gives up; its result then carries the address, settings and
 * machine list that remoteSource needs.
 */
#include "app/remote_source.h"

#include <cstdio>

#include "output/printable_text.h"

namespace orb {

// options.fromUrl must be set, as it is dereferenced without a test. status is written only on
// failure.
std::optional<RemoteFleet> openRemoteFleet(const Options& options, int& status) {
    std::string error;
    // Without the module that fetches, nothing can be read: a failure, not a bad command line.
    if (!fleetModuleLoads(error)) {
        std::fprintf(stderr, "orb: --from: %s\n", printableText(error).c_str());
        status = 1;
        return std::nullopt;
    }
    // The URL itself is never repeated as given: it may hold what only netrc should.
    if (!fleetAddress(*options.fromUrl, error)) {
        std::fprintf(stderr, "orb: --from: %s\n", error.c_str());
        status = 2;
        return std::nullopt;
    }
    RemoteFleet remote;
    remote.settings.netrcFile = options.netrcFile;
    std::optional<OpenedFleet> fleet = openFleet(*options.fromUrl, remote.settings, error);
    if (!fleet) {
        std::fprintf(stderr, "orb: %s\n", printableText(error).c_str());
        status = 1;
        return std::nullopt;
    }
    remote.fleet = std::move(*fleet);
    const std::vector<FleetMachine>& machines = remote.fleet.machines;
    if (options.host) {
        // The first match by node name or instance wins. A machine without figures can match by
        // instance alone, and is then turned down below.
        size_t i = 0;
        while (i < machines.size() &&
               !(machines[i].figures && machines[i].figures->nodename == *options.host) &&
               machines[i].instance != *options.host)
            ++i;
        if (i == machines.size()) {
            std::fprintf(stderr, "orb: --host: no machine named '%s' at %s\n",
                         printableText(*options.host).c_str(), remote.fleet.address.shown.c_str());
            status = 1;
            return std::nullopt;
        }
        remote.chosen = i;
    } else {
        // The first machine that has figures.
        while (remote.chosen + 1 < machines.size() && !machines[remote.chosen].figures)
            ++remote.chosen;
    }
    if (!machines[remote.chosen].figures) {
        std::fprintf(stderr, "orb: %s: the machine %s is not up\n",
                     remote.fleet.address.shown.c_str(),
                     printableText(machines[remote.chosen].instance).c_str());
        status = 1;
        return std::nullopt;
    }
    return remote;
}

// index counts into remote.fleet.machines, as chosen does, but may be another machine. The caller
// owns the result.
std::unique_ptr<NodeSource> remoteSource(const RemoteFleet& remote, size_t index) {
    return std::make_unique<NodeSource>(remote.fleet.address, remote.settings,
                                        remote.fleet.machines, index);
}

} // namespace orb
