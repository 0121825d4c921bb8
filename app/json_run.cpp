#include "app/json_run.h"

#include <cstdio>
#include <memory>

#include "app/build_machine.h"
#include "app/collect_report.h"
#include "machine/linux/host_drives.h"
#include "machine/linux/mount_table.h"
#include "output/printable_text.h"
#include "output/standard_output.h"

namespace orb {

// Where each drive of the host lives, from the same mount table the machine reads.
void addHostPlaces(ReportDocument& document) {
    const std::vector<HostDrive> drives = hostDrives();
    for (ReportDrive& d : document.drives)
        for (const HostDrive& h : drives)
            if (h.letter == d.letter) {
                const bool mounted = driveMounted(h);
                d.host = ReportHostDrive{mounted ? h.mountPoint : "-", h.device, h.fsType};
            }
}

int runJson(const Options& options, const char* argv0) {
    std::string letters, bad;
    if (!reportLetters(options.classicArguments, letters, bad)) {
        std::fprintf(stderr,
                     "orb: --json takes drive letters, not '%s'; usage: orb --json [DRIVE]... "
                     "(see orb --help)\n",
                     quotedInput(bad).c_str());
        return 2;
    }
    // No window and no classic arguments: the machine only answers the probes.
    std::optional<MachineDescription> description;
    int status = 0;
    if (!readMachineFile(options, description, status)) return status;
    std::unique_ptr<Machine> machine = buildMachine(std::move(description), argv0, {}, nullptr);
    Graphics gfx(machine->screen(), machine->tracer());
    Program program{*machine, gfx, {}, {}, {}};
    ReportDocument document;
    document.described = options.machineFile.has_value();
    if (!collectReport(program, letters, document)) return 1;
    if (!document.described) addHostPlaces(document);
    writeStandardOutput(reportJson(document));
    return 0;
}

} // namespace orb
