// The `orb` binary: reads its own options, builds the machine (the Linux host, or a described one
// in virtual time), runs the program over it and writes the trace and the last frame.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/json_run.h"
#include "app/options.h"
#include "app/program.h"
#include "app/run_program.h"
#include "display/terminal/display.h"
#include "display/window/loader.h"
#include "machine/linux/host_drives.h"
#include "machine/linux/machine.h"
#include "machine/sim/machine.h"
#include "os/quit_signals.h"
#include "output/files.h"

namespace {

using namespace orb;

constexpr int kUsageError = 2;

// The time of the last scripted key or mouse state.
uint64_t lastScriptedInputMs(const MachineDescription& description) {
    uint64_t last = 0;
    for (const ScriptedKey& key : description.keys)
        last = std::max(last, key.atMs);
    for (const ScriptedMouse& mouse : description.mouseStates)
        last = std::max(last, mouse.atMs);
    return last;
}

// A window, or nullptr (with a warning) when none can be opened.
std::unique_ptr<Display> openWindowOrWarn() {
    std::string error;
    std::unique_ptr<Display> display = openWindowDisplay("ORB", error);
    if (!display) std::fprintf(stderr, "orb: no window (%s); running headless\n", error.c_str());
    return display;
}

// The display of the run: the terminal when asked for; on this host a window, else this terminal.
// False after a one-line message when the run cannot be shown and was not asked to run headless.
bool openDisplay(const Options& options, std::unique_ptr<Display>& display) {
    std::string error;
    if (options.terminal) {
        TerminalGraphics graphics = *options.terminal == "sixel"   ? TerminalGraphics::Sixel
                                    : *options.terminal == "kitty" ? TerminalGraphics::Kitty
                                                                   : TerminalGraphics::Ask;
        display = openTerminalDisplay(graphics, error);
    } else if (options.machineFile) {
        if (options.window) display = openWindowOrWarn();
        return true;
    } else if (options.headless) {
        return true;
    } else if (!(display = openWindowDisplay("ORB", error))) {
        if (!standardOutputIsTerminal()) {
            std::fprintf(stderr,
                         "orb: no window can be opened (%s) and standard output is not a "
                         "terminal; run 'orb --headless' to run without a screen\n",
                         error.c_str());
            return false;
        }
        display = openTerminalDisplay(TerminalGraphics::Ask, error);
    }
    if (!display) std::fprintf(stderr, "orb: %s\n", error.c_str());
    return display != nullptr;
}

// The machine the options ask for: the described one when a description was read.
std::unique_ptr<Machine> buildMachine(const Options& options,
                                      std::optional<MachineDescription> description,
                                      const char* argv0, std::unique_ptr<Display> display) {
    bool watched = display != nullptr;
    if (description) {
        // Nothing ends a headless described run but its script: stop once the script is spent.
        uint64_t idleEnd = lastScriptedInputMs(*description) + kHeadlessIdleMs;
        auto machine = std::make_unique<SimMachine>(std::move(*description),
                                                    options.classicArguments, std::move(display));
        if (!watched) machine->setQuitAfter(idleEnd);
        return machine;
    }
    auto machine =
        std::make_unique<LinuxMachine>(argv0, options.classicArguments, std::move(display));
    // Without a window no key can come to end the run.
    if (!watched) machine->setQuitAfter(kHeadlessIdleMs);
    return machine;
}

} // namespace

int main(int argc, char** argv) {
    installQuitSignals();
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    std::optional<Options> parsed = parseOptions(args, error);
    if (!parsed) {
        std::fprintf(stderr, "%s\nTry 'orb --help' for more information.\n", error.c_str());
        return kUsageError;
    }
    const Options& options = *parsed;
    if (options.help) {
        std::fputs(usageText().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("orb %s\n", ORB_VERSION);
        return 0;
    }
    if (options.json) return runJson(options, argv[0]);
    if (options.drives) {
        std::fputs(describeDrives(hostDrives()).c_str(), stdout);
        return 0;
    }

    // Every input is read before any output is opened, so no output can destroy one.
    std::optional<MachineDescription> description;
    if (options.machineFile) {
        description = loadMachineDescription(*options.machineFile, error);
        if (!description) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return kUsageError;
        }
    }
    if (std::optional<std::string> refused =
            checkOutputFiles({options.machineFile, options.traceFile, options.snapshotFile})) {
        std::fprintf(stderr, "%s\n", refused->c_str());
        return kUsageError;
    }
    std::unique_ptr<Display> display;
    if (!openDisplay(options, display)) return 1;
    std::unique_ptr<FileRecorder> recorder;
    if (options.traceFile) {
        recorder = openTrace(*options.traceFile, error);
        if (!recorder) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return kUsageError;
        }
    }

    std::unique_ptr<Machine> machine =
        buildMachine(options, std::move(description), argv[0], std::move(display));
    if (options.quitAfterMs) machine->setQuitAfter(*options.quitAfterMs);
    machine->setRecorder(recorder.get());

    Graphics gfx(machine->screen(), machine->tracer());
    Program program{*machine, gfx, {}, {}, {}};
    int status = runProgram(program);

    machine->setRecorder(nullptr);
    std::fflush(stdout);
    // A lost trace or snapshot turns the status into 1, unless it already tells of a failure.
    if (recorder && !finishTrace(*recorder, *options.traceFile, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        if (status == 0 || status > 128) status = 1;
    }
    // The framebuffer keeps the last frame after the screen is closed.
    if (options.snapshotFile && !writeSnapshot(machine->screen(), *options.snapshotFile, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        if (status == 0 || status > 128) status = 1;
    }
    return status;
}
