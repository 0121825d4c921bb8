#include "app/json_run.h"

#include <cstdio>
#include <memory>

#include "app/build_machine.h"
#include "app/collect_report.h"
#include "app/remote_source.h"
#include "machine/linux/host_drives.h"
#include "machine/linux/machine.h"
#include "machine/linux/mount_table.h"
#include "output/printable_text.h"
#include "output/standard_output.h"

namespace orb {

// Where each drive of the host lives, from the same mount table the machine reads.
void addHostPlaces(ReportDocument& document, const std::vector<HostDrive>& drives) {
    for (ReportDrive& d : document.drives)
        for (const HostDrive& h : drives)
            if (h.letter == d.letter) {
                const bool mounted = driveMounted(h);
                d.host = ReportHostDrive{mounted ? h.mountPoint : "-", h.device, h.fsType};
            }
}

namespace {

// The report of one machine as JSON text; nullopt when its start-up failed.
std::optional<std::string> machineReport(Machine& machine, const std::string& letters,
                                         bool described, std::optional<ReportRemote> remote,
                                         const std::vector<HostDrive>* places) {
    Graphics gfx(machine.screen(), machine.tracer());
    Program program{machine, gfx, {}, {}, {}};
    ReportDocument document;
    document.described = described;
    document.remote = std::move(remote);
    if (!collectReport(program, letters, document)) return std::nullopt;
    if (places) addHostPlaces(document, *places);
    return reportJson(document);
}

// The report of each machine of the fleet --from names (of the one --host names): one document
// for a node_exporter, a list of them for a Prometheus server.
int remoteJson(const Options& options, const char* argv0, const std::string& letters) {
    int status = 0;
    std::optional<RemoteFleet> remote = openRemoteFleet(options, status);
    if (!remote) return status;
    std::vector<std::string> documents;
    for (size_t i = 0; i < remote->fleet.machines.size(); ++i) {
        const FleetMachine& m = remote->fleet.machines[i];
        if (!m.figures || (options.host && i != remote->chosen)) continue;
        const std::vector<HostDrive> places = nodeDriveTable(*m.figures).drives;
        LinuxMachine machine(argv0, {}, nullptr, nullptr, nullptr, remoteSource(*remote, i));
        std::optional<std::string> text =
            machineReport(machine, letters, false,
                          ReportRemote{m.figures->nodename, remote->fleet.address.shown}, &places);
        if (!text) return 1;
        documents.push_back(std::move(*text));
    }
    if (!remote->fleet.address.prometheus) {
        writeStandardOutput(documents.at(0));
        return 0;
    }
    std::string list = "[\n";
    for (size_t i = 0; i < documents.size(); ++i) {
        if (i > 0) list += ",\n";
        list += documents[i].substr(0, documents[i].size() - 1); // without its line end
    }
    writeStandardOutput(list + "\n]\n");
    return 0;
}

} // namespace

int runJson(const Options& options, const char* argv0) {
    std::string letters, bad;
    if (!reportLetters(options.classicArguments, letters, bad)) {
        std::fprintf(stderr,
                     "orb: --json takes drive letters, not '%s'; usage: orb --json [DRIVE]... "
                     "(see orb --help)\n",
                     quotedInput(bad).c_str());
        return 2;
    }
    if (options.fromUrl) return remoteJson(options, argv0, letters);
    // No window and no classic arguments: the machine only answers the probes.
    std::optional<MachineDescription> description;
    int status = 0;
    if (!readMachineFile(options, description, status)) return status;
    const bool described = description.has_value();
    // Where the drives live, from the same mount table the machine reads.
    const std::vector<HostDrive> places = described ? std::vector<HostDrive>{} : hostDrives();
    std::unique_ptr<Machine> machine = buildMachine(std::move(description), argv0, {}, nullptr);
    std::optional<std::string> text =
        machineReport(*machine, letters, described, std::nullopt, described ? nullptr : &places);
    if (!text) return 1;
    writeStandardOutput(*text);
    return 0;
}

} // namespace orb
