/*
 * Settles which machine a run works on. readMachineFile fills the optional description, and
 * buildMachine branches on whether it holds a value, so the file has to be read first.
 */
#include "app/build_machine.h"

#include <cstdio>

#include "machine/linux/machine.h"
#include "machine/sim/machine.h"
#include "os/quit_signals.h"

namespace orb {

bool readMachineFile(const Options& options, std::optional<MachineDescription>& description,
                     int& status) {
    // Success with `description` left as it came: an empty one makes buildMachine choose the Linux
    // host.
    if (!options.machineFile) return true;
    std::string error;
    description = loadMachineDescription(*options.machineFile, error);
    if (description) return true;
    if (quitSignal()) {
        status = interruptedStatus(quitSignal());
    } else {
        std::fprintf(stderr, "%s\n", error.c_str());
        status = 2;
    }
    return false;
}

std::unique_ptr<Machine> buildMachine(std::optional<MachineDescription> description,
                                      const char* argv0, std::vector<std::string> classicArguments,
                                      std::unique_ptr<Display> display,
                                      std::unique_ptr<HostFigures> figures) {
    // A described machine takes neither `argv0` nor `figures`; figures passed along with a
    // description are dropped unused when this returns.
    if (description)
        return std::make_unique<SimMachine>(std::move(*description), std::move(classicArguments),
                                            std::move(display));
    return std::make_unique<LinuxMachine>(argv0, std::move(classicArguments), std::move(display),
                                          nullptr, nullptr, std::move(figures));
}

} // namespace orb
