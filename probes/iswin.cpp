#include "probes/iswin.h"

namespace orb {

namespace {

uint8_t multiplexAl(Machine& machine, uint16_t function) {
    Registers regs;
    regs.ax = function;
    machine.interrupt(0x2F, regs);
    return regs.al();
}

} // namespace

uint16_t iswin1(Machine& machine) {
    // 4680h leaves 80h when nobody answers and gives 00h from Windows 3.0 real or standard mode.
    uint8_t realOrStandard = static_cast<uint8_t>(multiplexAl(machine, 0x4680) ^ 0x80);
    uint8_t enhanced = static_cast<uint8_t>(multiplexAl(machine, 0x1600) & 0x7F);
    uint8_t raw = static_cast<uint8_t>(realOrStandard | enhanced);
    if (raw != 0x80) return raw;

    // Only Windows 3.0 in real or standard mode answered: ask the resident programs whether a
    // DOS extender may start; 3.0 refuses, 3.1 lets it and must then hear the exit at once.
    Registers regs;
    regs.ax = 0x1605;
    regs.es = 0;
    regs.bx = 0;
    regs.ds = 0;
    regs.si = 0;
    regs.cx = 0;
    regs.dx = 0x0001; // the standard-mode DOS extender is starting
    regs.di = 0x0300; // Windows 3.00
    machine.interrupt(0x2F, regs);
    if (regs.cx == 0) {
        regs.ax = 0x1606;
        machine.interrupt(0x2F, regs);
    }
    return static_cast<uint16_t>(0x80 | (regs.cx & 0xFF));
}

int16_t iswin(Machine& machine) {
    switch (iswin1(machine)) {
    case 0x01:
        return 1;
    case 0x03:
        return 2;
    case 0x04:
        return 3;
    case 0x7F:
        return 4;
    case 0x80:
        return 5;
    case 0xFF:
        return 6;
    default:
        return 0;
    }
}

void dosVersion(Machine& machine, int& major, int& minor) {
    Registers regs;
    regs.ax = 0x3000;
    machine.interrupt(0x21, regs);
    major = regs.al();
    minor = regs.ah();
}

} // namespace orb
