// The `orb` binary: reads its own options, builds the machine (the Linux host, or a described one
// in virtual time), runs the program over it and writes the trace and the last frame.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "app/build_machine.h"
#include "app/json_run.h"
#include "app/options.h"
#include "app/program.h"
#include "app/remote_source.h"
#include "app/run_program.h"
#include "display/terminal/display.h"
#include "display/window/loader.h"
#include "machine/linux/host_drives.h"
#include "os/paths.h"
#include "os/quit_signals.h"
#include "os/standard_descriptors.h"
#include "output/files.h"
#include "output/printable_text.h"
#include "output/standard_output.h"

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

bool displayNamed() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    return false;
}

// The display of the run: the terminal when asked for; on this host a window, else this terminal.
// False after a one-line message when the run cannot be shown and was not asked to run headless.
bool openDisplay(const Options& options, std::unique_ptr<Display>& display) {
    std::string error;
    if (options.terminal) {
        TerminalGraphics graphics = *options.terminal == "sixel"   ? TerminalGraphics::Sixel
                                    : *options.terminal == "kitty" ? TerminalGraphics::Kitty
                                    : *options.terminal == "text"  ? TerminalGraphics::Text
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
                         "terminal; run 'orb %s' to write the screen to a PNG\n",
                         error.c_str(), kSnapshotHint);
            return false;
        }
        // A display was named, so a window was meant: why none opened is said first.
        if (displayNamed())
            std::fprintf(stderr, "orb: no window (%s); showing the screen in this terminal\n",
                         error.c_str());
        display = openTerminalDisplay(TerminalGraphics::Ask, error);
    }
    if (!display) std::fprintf(stderr, "orb: %s\n", error.c_str());
    return display != nullptr;
}

// The machine the options ask for, with its display. Without a display no key can come to end
// the run: a described one stops once its script is spent, this host after the same minute.
// `remote`: another machine's figures (--from) for the Linux machine.
std::unique_ptr<Machine> buildRunMachine(const Options& options,
                                         std::optional<MachineDescription> description,
                                         const char* argv0, std::unique_ptr<Display> display,
                                         std::unique_ptr<NodeSource> remote) {
    const bool watched = display != nullptr;
    const uint64_t idleEnd =
        description ? lastScriptedInputMs(*description) + kHeadlessIdleMs : kHeadlessIdleMs;
    std::unique_ptr<Machine> machine =
        buildMachine(std::move(description), argv0, options.classicArguments, std::move(display),
                     std::move(remote));
    if (!watched) machine->setQuitAfter(idleEnd);
    return machine;
}

// `orb --from URL --drives`: each machine's name (and instance), then its drive letters.
int describeRemoteDrives(const Options& options) {
    int status = 0;
    std::optional<RemoteFleet> remote = openRemoteFleet(options, status);
    if (!remote) return status;
    std::string out;
    for (size_t i = 0; i < remote->fleet.machines.size(); ++i) {
        const FleetMachine& m = remote->fleet.machines[i];
        if (options.host && i != remote->chosen) continue;
        if (!out.empty()) out += '\n';
        std::string name = m.figures ? m.figures->nodename : "";
        out += printableText(name) +
               (m.instance.empty() ? "" : " (" + printableText(m.instance) + ")") + ":\n";
        out += m.figures ? describeDrives(nodeDriveTable(*m.figures).drives) : "not up\n";
    }
    writeStandardOutput(out);
    return 0;
}

// A run of the program on the machine the options ask for, with its trace and snapshot.
// `standardOutputTold`: a failure of standard output was reported already (the trace on it).
int runDashboard(const Options& options, const char* argv0, bool& standardOutputTold) {
    // Every input is read before any output is opened, so no output can destroy one.
    std::string error;
    if (options.traceFile == "-" && standardOutputWasClosed()) {
        std::fprintf(stderr, "orb: cannot write trace file '-' (standard output): it is closed\n");
        return 1;
    }
    std::optional<MachineDescription> description;
    int status = 0;
    if (!readMachineFile(options, description, status)) return status;
    std::unique_ptr<NodeSource> remote;
    if (options.fromUrl) {
        std::optional<RemoteFleet> fleet = openRemoteFleet(options, status);
        if (!fleet) return status;
        remote = remoteSource(*fleet, fleet->chosen);
    }
    std::vector<std::string> otherModules = modulePaths("orb-fleet.so");
    for (std::string& path : modulePaths("orb-text.so"))
        otherModules.push_back(std::move(path));
    if (std::optional<std::string> refused =
            checkOutputFiles({options.machineFile, options.traceFile, options.snapshotFile,
                              windowModulePaths(), otherModules})) {
        std::fprintf(stderr, "%s\n", refused->c_str());
        return kUsageError;
    }
    std::unique_ptr<Display> display;
    if (!openDisplay(options, display)) return 1;
    // Both outputs are opened before the run, so a name that cannot be written is told at once.
    // A message waits until the display is closed: a terminal's own screen would hide it.
    std::optional<SnapshotFile> snapshot;
    if (options.snapshotFile && !(snapshot = openSnapshot(*options.snapshotFile, error))) {
        display.reset();
        std::fprintf(stderr, "%s\n", error.c_str());
        return kUsageError;
    }
    // A snapshot that is not written in the end (the trace cannot be opened, memory ran out) is
    // taken away as it came: a file it made is removed, one that was there is left as it was.
    struct SnapshotGuard {
        std::optional<SnapshotFile>& snapshot;
        bool written = false;
        ~SnapshotGuard() {
            if (!written && snapshot) abandonSnapshot(*snapshot);
        }
    } guard{snapshot};
    std::unique_ptr<FileRecorder> recorder;
    if (options.traceFile && !(recorder = openTrace(*options.traceFile, error))) {
        display.reset();
        if (quitSignal()) return interruptedStatus(quitSignal()); // no reader came
        std::fprintf(stderr, "%s\n", error.c_str());
        return kUsageError;
    }

    if (std::string notice = headlessNotice(options); !notice.empty() && standardErrorIsTerminal())
        std::fprintf(stderr, "%s\n", notice.c_str());
    // The snapshot's frame, kept after the screen is closed; only a snapshot holds a copy.
    std::optional<Framebuffer> lastFrame;
    {
        std::unique_ptr<Machine> machine = buildRunMachine(options, std::move(description), argv0,
                                                           std::move(display), std::move(remote));
        if (options.quitAfterMs) machine->setQuitAfter(*options.quitAfterMs);
        machine->setRecorder(recorder.get());
        Graphics gfx(machine->screen(), machine->tracer());
        Program program{*machine, gfx, {}, {}, {}};
        program.view.dashboardStays = options.stay;
        status = runProgram(program);
        machine->setRecorder(nullptr);
        if (snapshot) lastFrame = machine->screen();
    } // the display is closed here, before anything below is said
    std::fflush(stdout);
    // A lost trace or snapshot turns the status into 1, unless it already tells of a failure;
    // one that a signal cut short (nothing read it) gives 128 + the signal.
    auto lost = [&status](bool cutShort) {
        if (cutShort)
            status = interruptedStatus(quitSignal());
        else if (status == 0 || status > 128)
            status = 1;
    };
    bool cutShort = false;
    if (recorder && !finishTrace(*recorder, *options.traceFile, error, cutShort)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        lost(cutShort);
        standardOutputTold = *options.traceFile == "-";
    }
    if (snapshot && !writeSnapshot(*lastFrame, *snapshot, error, cutShort)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        lost(cutShort);
    }
    guard.written = true; // or removed by writeSnapshot itself
    return status;
}

// Memory kept back for the way out: given up when memory first runs out, so that the exception,
// the closing of the display and the outputs still find what they need.
void* gReserve = nullptr;
constexpr size_t kReserveBytes = 512 * 1024;

void outOfMemory() {
    std::free(gReserve);
    gReserve = nullptr;
    std::set_new_handler(nullptr);
    throw std::bad_alloc();
}

// What `main` does once the descriptors and signals are in place.
int runOrb(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    std::optional<Options> parsed = parseOptions(args, error);
    if (!parsed) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return kUsageError;
    }
    const Options& options = *parsed;
    int status = 0;
    bool standardOutputTold = false;
    if (options.help)
        writeStandardOutput(usageText());
    else if (options.version)
        writeStandardOutput(std::string("orb ") + ORB_VERSION + "\n");
    else if (options.json)
        status = runJson(options, argv[0]);
    else if (options.drives && options.fromUrl)
        status = describeRemoteDrives(options);
    else if (options.drives)
        writeStandardOutput(describeDrives(hostDrives()));
    else
        status = runDashboard(options, argv[0], standardOutputTold);
    // Standard output is checked like every other output: what was written to it must arrive.
    if (!standardOutputTold && !finishStandardOutput(error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        if (status == 0 || status > 128) status = 1;
    }
    return status;
}

} // namespace

int main(int argc, char** argv) {
    fillClosedStandardDescriptors();
    installQuitSignals();
    // Without room for the reserve not even an exception could be made (so it is not asked of
    // `new`, which would throw): nothing is open yet.
    gReserve = std::malloc(kReserveBytes);
    if (!gReserve) {
        std::fputs("orb: out of memory\n", stderr);
        return 1;
    }
    std::set_new_handler(outOfMemory);
    try {
        return runOrb(argc, argv);
    } catch (const std::bad_alloc&) {
        // The way out closed the display and the outputs as any failure does; this line needs no
        // memory.
        std::fputs("orb: out of memory\n", stderr);
        return 1;
    }
}
