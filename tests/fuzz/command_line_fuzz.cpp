// The command line: the orb binary's own options, then the classic arguments as the program reads
// them. The input is the argument list, arguments separated by zero bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/options.h"
#include "app/program.h"
#include "machine/sim/machine.h"
#include "tests/fuzz/fuzz_checks.h"

using namespace orb;

namespace {

// A described machine that keeps where the console switch was set.
struct SwitchMachine : SimMachine {
    SwitchMachine() : SimMachine(MachineDescription{}, {}) {}
    void setDirectVideo(int on) override { directVideo = on; }
    int directVideo = -1;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            args.emplace_back();
        else
            args.back() += static_cast<char>(data[i]);
    }
    std::string error;
    std::optional<Options> options = parseOptions(args, error);
    if (!options) {
        requireOneLine(error, "orb: ");
        return 0;
    }
    require(!options->quitAfterMs || *options->quitAfterMs <= kMaxTimeMs, "--quit-after range");
    const bool answered = options->help || options->version; // nothing else is looked at
    require(answered || !(options->headless && options->window), "--headless with --window");
    require(answered || !(options->json && options->drives), "--json with --drives");
    // A dash means an option unless "--" came first: no typo reaches the program as a drive.
    bool ended = false;
    for (size_t i = 0; i < args.size() && !ended; ++i)
        ended = args[i] == "--";
    if (!ended)
        for (const std::string& arg : options->classicArguments)
            require(arg.empty() || arg[0] != '-', "a dash taken as a drive");

    // One machine for every run (a new one costs a screen): only its console switch is touched.
    static SwitchMachine machine;
    machine.setDirectVideo(1);
    std::vector<std::string> classic{MachineDescription{}.programPath};
    classic.insert(classic.end(), options->classicArguments.begin(),
                   options->classicArguments.end());
    ViewState view;
    readCommandLine(classic, view, machine);
    require(view.scanCounter == 0 || view.scanCounter == 99, "scan counter");
    require(machine.directVideo == 0 || machine.directVideo == 1, "directvideo");
    return 0;
}
