#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "machine/sim/machine.h"

namespace orb {

// A described machine that also counts the services asked ("no DOS call was made") and keeps
// what the program wrote to standard output and where it set the console switch.
class CountingMachine : public SimMachine {
  public:
    struct Calls {
        int ioctl = 0, disketteReads = 0, equipment = 0, freeSpace = 0, broadcasts1605 = 0,
            broadcasts1606 = 0;
    } calls;

    explicit CountingMachine(MachineDescription description, std::vector<std::string> args = {},
                             std::unique_ptr<Display> display = nullptr)
        : SimMachine(std::move(description), std::move(args), std::move(display)) {}

    void interrupt(int number, Registers& regs) override {
        uint16_t ax = static_cast<uint16_t>(regs.ax & 0xFFFF);
        if (number == 0x11) ++calls.equipment;
        if (number == 0x13 && regs.ah() == 0x02) ++calls.disketteReads;
        if (number == 0x21 && regs.ah() == 0x36) ++calls.freeSpace;
        if (number == 0x21 && ax == 0x4409) ++calls.ioctl;
        if (number == 0x2F && ax == 0x1605) ++calls.broadcasts1605;
        if (number == 0x2F && ax == 0x1606) ++calls.broadcasts1606;
        SimMachine::interrupt(number, regs);
    }

    void writeStdout(std::string_view text) override {
        output_ += text;
        SimMachine::writeStdout(text);
    }
    const std::string& output() const { return output_; }

    void setDirectVideo(int on) override { directVideo = on; }
    int directVideo = -1; // as last set; -1 before it is set

  private:
    std::string output_;
};

} // namespace orb
