#include "core/mouse.h"

#include <string>

namespace orb {

namespace {

// One driver function; a machine without a driver leaves the registers as they were.
Registers callDriver(Machine& machine, uint16_t function) {
    Registers r;
    r.ax = function;
    machine.interrupt(0x33, r);
    return r;
}

int16_t word(uint64_t value) {
    return static_cast<int16_t>(value & 0xFFFF);
}

// Out of line: the idle cycle reads the mouse a thousand times a second, mostly with no trace.
[[gnu::cold, gnu::noinline]] void traceState(Machine& machine, int vertical, int horizontal,
                                             int buttons) {
    machine.trace("ReadMouse " + std::to_string(vertical) + " " + std::to_string(horizontal) + " " +
                  std::to_string(buttons));
}

} // namespace

int ResetMouse(Machine& machine) {
    machine.trace("ResetMouse");
    return static_cast<int>(callDriver(machine, 0x0000).ax & 0xFFFF);
}

void ActivMouse(Machine& machine) {
    machine.trace("ActivMouse");
    callDriver(machine, 0x0020);
}

void ShowMouse(Machine& machine) {
    machine.trace("ShowMouse");
    callDriver(machine, 0x0001);
}

void HideMouse(Machine& machine) {
    machine.trace("HideMouse");
    callDriver(machine, 0x0002);
}

void ReadMouse(Machine& machine, int& vertical, int& horizontal, int& buttons) {
    Registers r = callDriver(machine, 0x0003);
    vertical = word(r.dx);
    horizontal = word(r.cx);
    buttons = word(r.bx);
    if (machine.tracing()) [[unlikely]]
        traceState(machine, vertical, horizontal, buttons);
}

} // namespace orb
