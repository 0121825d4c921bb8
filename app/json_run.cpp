/*
 * Turns the arguments of a JSON run into one document on standard output and an exit status.
 * Letters are checked before a machine is built, either from a description or over the Linux host,
 * without a display. collectReport then fills the document, and only a report of the host gets its
 * mount places added before writing.
 */
#include "app/json_run.h"

#include <cstdio>
#include <memory>

#include "app/collect_report.h"
#include "machine/linux/host_drives.h"
#include "machine/linux/machine.h"
#include "machine/linux/mount_table.h"
#include "machine/sim/machine.h"
#include "os/quit_signals.h"
#include "output/printable_text.h"
#include "output/standard_output.h"

namespace orb {

// Where each drive of the host lives, from the same mount table the machine reads.
void addHostPlaces(ReportDocument& document) {
    const std::vector<HostDrive> drives = hostDrives();
    // A drive whose letter matches no host drive is left as it was.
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
                     printableText(bad).c_str());
        return 2;
    }
    // No window and no classic arguments: the machine only answers the probes.
    std::unique_ptr<Machine> machine;
    if (options.machineFile) {
        std::string error;
        std::optional<MachineDescription> description =
            loadMachineDescription(*options.machineFile, error);
        // This comes before the general failure below, so that a read ended by a quit signal gives
        // the signal's status and no error message.
        if (!description && quitSignal()) return interruptedStatus(quitSignal());
        if (!description) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 2;
        }
        machine = std::make_unique<SimMachine>(std::move(*description), std::vector<std::string>{},
                                               nullptr);
    } else {
        machine = std::make_unique<LinuxMachine>(argv0, std::vector<std::string>{}, nullptr);
    }
    // The graphics and the program use the machine, so it is declared before them and destroyed
    // after them.
    Graphics gfx(machine->screen(), machine->tracer());
    Program program{*machine, gfx, {}, {}, {}};
    ReportDocument document;
    // Taken from the options, since the description itself was moved into the machine.
    document.described = options.machineFile.has_value();
    if (!collectReport(program, letters, document)) return 1;
    if (!document.described) addHostPlaces(document);
    writeStandardOutput(reportJson(document));
    return 0;
}

} // namespace orb
