#include "machine/sim/machine_impl.h"

namespace orb {

// The multiplex interrupt (2Fh): the Windows checks and broadcasts and the CD-ROM extensions
// check, each answered as described or not at all.
void SimMachine::Impl::multiplex(Registers& r) {
    const DescribedEnvironment& e = machine.description_.environment;
    const std::optional<MultiplexAnswer>* answer = nullptr;
    switch (r.ax & 0xFFFF) {
    case 0x4680:
        answer = &e.windows4680;
        break;
    case 0x1600:
        answer = &e.windows1600;
        break;
    case 0x1605:
        answer = &e.windows1605;
        break;
    case 0x1606:
        answer = &e.windows1606;
        break;
    case 0x1500:
        answer = &e.cdrom1500;
        break;
    default:
        return;
    }
    if (!answer->has_value()) return;
    const MultiplexAnswer& a = **answer;
    if (a.ax) r.ax = *a.ax;
    if (a.bx) r.bx = *a.bx;
    if (a.cx) r.cx = *a.cx;
    if (a.dx) r.dx = *a.dx;
}

} // namespace orb
