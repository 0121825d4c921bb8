#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/options.h"
#include "display/display.h"
#include "machine/linux/host_figures.h"
#include "machine/machine.h"
#include "machine/sim/description.h"

namespace orb {

// Reads the machine file the options name, if any, into `description`. False after one line on
// standard error, with the status to end with in `status`: 2 for a file that cannot be read or
// described, 128 + the signal when a quit signal cut the reading short.
bool readMachineFile(const Options& options, std::optional<MachineDescription>& description,
                     int& status);

// The machine a run works on: the described one when there is a description, else this host.
// `classicArguments` are what the program reads as its command line; `display` may be null.
// `figures`: where this host's drives, memory, version and processor come from (null: the kernel;
// another machine's for --from).
std::unique_ptr<Machine> buildMachine(std::optional<MachineDescription> description,
                                      const char* argv0, std::vector<std::string> classicArguments,
                                      std::unique_ptr<Display> display,
                                      std::unique_ptr<HostFigures> figures = nullptr);

} // namespace orb
