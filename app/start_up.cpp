#include "app/start_up.h"

#include <string>

#include "app/command_line.h"
#include "core/helpers.h"
#include "core/mouse.h"
#include "machine/runtime.h"
#include "probes/cdrom.h"
#include "probes/cpu.h"
#include "probes/iswin.h"
#include "probes/memory.h"
#include "probes/speed.h"

namespace orb {

using namespace bgi;

namespace {

// Registers the driver, then the fonts; the first refusal stops the rest. Returns the code.
int registerGraphics(Graphics& gfx, const LinkedGraphics& linked) {
    int code = gfx.registerbgidriver(*linked.driver);
    if (code < 0) return code;
    code = gfx.registerbgifont(*linked.triplex);
    if (code < 0) return code;
    return gfx.registerbgifont(*linked.small);
}

// Nothing was drawn: say why, let the user read it, and stop.
int registrationFailure(Program& program, int code) {
    program.machine.writeStdout("Graphics error: " + program.gfx.grapherrormsg(code) + "\n");
    try {
        program.machine.getch();
    } catch (const QuitRequested&) {
        // No key can come (a described machine out of input, a closed window): end all the same.
    }
    return 1;
}

} // namespace

LinkedGraphics linkedGraphics() {
    return {&EGAVGA_driver, &triplex_font, &small_font};
}

int startUp(Program& program) {
    return startUp(program, linkedGraphics());
}

namespace {

// Each measurement of start-up shows in the trace with what it found, so a run's trace tells
// the order and the figures.
void note(Machine& machine, const char* what, int64_t a) {
    if (machine.tracing()) machine.trace(std::string(what) + " " + std::to_string(a));
}
void note(Machine& machine, const char* what, int64_t a, int64_t b) {
    if (machine.tracing())
        machine.trace(std::string(what) + " " + std::to_string(a) + " " + std::to_string(b));
}

} // namespace

int startUp(Program& program, const LinkedGraphics& linked) {
    Machine& machine = program.machine;
    SystemProfile& profile = program.profile;
    ViewState& view = program.view;

    view.saverIndex = 0;
    view.counterScreenValue = 0;
    // First, before the graphics system has taken any memory.
    const uint64_t largestBlock = Get_Available_Memory(machine);
    setFreeMemory(profile, largestBlock);
    note(machine, "Get_Available_Memory", static_cast<int64_t>(largestBlock));

    view.graphDriver = DETECT;
    view.helpRequested = false;

    uint16_t types = cputype(machine);
    profile.cpuClass = static_cast<int16_t>(types >> 8);
    profile.fpuKind = static_cast<int16_t>(types & 0xFF);
    note(machine, "cputype", profile.cpuClass, profile.fpuKind);

    // random() draws from the unseeded generator, so every run makes the same choices.
    view.randomSeed = random(machine, 32767);
    srand(machine, static_cast<unsigned>(view.randomSeed));
    view.randomValue = static_cast<int16_t>(rand(machine));
    view.randomFifteenth = static_cast<int16_t>(view.randomValue / 15);
    note(machine, "srand", view.randomSeed, view.randomValue);

    program.report.freeLabel = "K FREE";
    program.report.usedLabel = "K USED";
    program.report.totalLabel = "K TOTAL";

    // In text mode, before graphics are opened.
    view.mousePresent = ResetMouse(machine) != 0 ? 1 : 0;

    profile.extendedMemoryText = std::to_string(getInstalledExtendedMemory(machine));
    if (machine.tracing())
        machine.trace("getInstalledExtendedMemory " + profile.extendedMemoryText);

    int major = 0, minor = 0;
    dosVersion(machine, major, minor);
    profile.dosMajorText = std::to_string(major);
    profile.dosMinorText = std::to_string(minor);
    note(machine, "dosVersion", major, minor);

    profile.cpuName = processorName(profile.cpuClass);
    measureCpuSpeed(machine, profile.cpuClass, profile.speedWholeText, profile.speedHundredthsText);
    if (machine.tracing())
        machine.trace("measureCpuSpeed " + profile.speedWholeText + " " +
                      profile.speedHundredthsText);

    profile.windowsMode = iswin(machine);
    note(machine, "iswin", profile.windowsMode);

    CheckCD2F(machine, profile.CDRomLoaded, profile.CDRomDrive);
    profile.CDRomDrive = static_cast<int16_t>(profile.CDRomDrive + 1);
    note(machine, "CheckCD2F", profile.CDRomLoaded, profile.CDRomDrive);

    machine.setDirectVideo(1);
    readCommandLine(machine.commandLine(), view, machine);

    int code = registerGraphics(program.gfx, linked);
    if (code < 0) return registrationFailure(program, code);

    view.startDrive = static_cast<int16_t>(machine.getdisk());
    note(machine, "getdisk", view.startDrive);
    return 0;
}

void measureMachineAgain(Program& program) {
    Machine& machine = program.machine;
    SystemProfile& profile = program.profile;
    setFreeMemory(profile, Get_Available_Memory(machine));
    const uint16_t types = cputype(machine);
    profile.cpuClass = static_cast<int16_t>(types >> 8);
    profile.fpuKind = static_cast<int16_t>(types & 0xFF);
    profile.extendedMemoryText = std::to_string(getInstalledExtendedMemory(machine));
    int major = 0, minor = 0;
    dosVersion(machine, major, minor);
    profile.dosMajorText = std::to_string(major);
    profile.dosMinorText = std::to_string(minor);
    profile.cpuName = processorName(profile.cpuClass);
    measureCpuSpeed(machine, profile.cpuClass, profile.speedWholeText, profile.speedHundredthsText);
    profile.windowsMode = iswin(machine);
    CheckCD2F(machine, profile.CDRomLoaded, profile.CDRomDrive);
    profile.CDRomDrive = static_cast<int16_t>(profile.CDRomDrive + 1);
}

} // namespace orb
