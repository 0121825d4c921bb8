#pragma once
#include "machine/mouse_driver.h"
#include "machine/registers.h"

namespace orb {

// The services behind the software interrupts: each machine answers DOS, the BIOS and the
// multiplex interrupt in its own way; the mouse driver is the same for both.
class InterruptServices {
  public:
    virtual void equipment(Registers& regs) = 0;  // 11h
    virtual void baseMemory(Registers& regs) = 0; // 12h
    virtual void diskette(Registers& regs) = 0;   // 13h
    virtual void dos(Registers& regs) = 0;        // 21h
    virtual void multiplex(Registers& regs) = 0;  // 2Fh

  protected:
    ~InterruptServices() = default;
};

// Hands interrupt `number` to the service of its topic. A number nobody serves leaves `regs` as
// they were, as on a PC without that driver.
void serveInterrupt(int number, Registers& regs, InterruptServices& services, MouseDriver& mouse);

} // namespace orb
