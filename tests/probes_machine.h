#pragma once
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/counting_machine.h"

namespace orb {

// A described machine that keeps a log of what the probes asked of it, and that can answer as a
// host does (its own clock figure, a wide extended-memory figure, a DOS answer of its choice).
class ProbeMachine : public CountingMachine {
  public:
    struct InterruptCall {
        int number;
        Registers in, out;
    };

    explicit ProbeMachine(MachineDescription description)
        : CountingMachine(std::move(description)) {}

    void interrupt(int number, Registers& regs) override {
        Registers in = regs;
        if (!(serve && serve(number, regs))) CountingMachine::interrupt(number, regs);
        interrupts.push_back({number, in, regs});
    }
    uint8_t inport(uint16_t port) override {
        uint8_t value = SimMachine::inport(port);
        portLog.push_back(hex("in", port, value));
        return value;
    }
    void outport(uint16_t port, uint8_t value) override {
        portLog.push_back(hex("out", port, value));
        SimMachine::outport(port, value);
    }
    void runTimedBlock(TimedInstruction instruction) override {
        timedBlocks.push_back(instruction);
        portLog.push_back("block");
        interruptsDuringBlock = interruptsOn;
        SimMachine::runTimedBlock(instruction);
    }
    void disableInterrupts() override { interruptsOn = false; }
    void enableInterrupts() override { interruptsOn = true; }
    std::optional<uint64_t> measuredClockHz() override { return hostClockHz; }
    std::optional<uint64_t> wideExtendedMemoryK() override { return hostExtendedK; }

    // Interrupt calls of one function (AX as passed).
    std::vector<InterruptCall> callsOf(int number, uint16_t ax) const {
        std::vector<InterruptCall> found;
        for (const InterruptCall& c : interrupts)
            if (c.number == number && c.in.ax == ax) found.push_back(c);
        return found;
    }

    // Answers an interrupt in place of the description when it returns true.
    std::function<bool(int, Registers&)> serve;
    std::optional<uint64_t> hostClockHz, hostExtendedK;

    std::vector<InterruptCall> interrupts;
    std::vector<std::string> portLog; // "out 43 b8", "in 42 9c", "block"
    std::vector<TimedInstruction> timedBlocks;
    bool interruptsOn = true; // the interrupt enable flag as cli and sti left it
    std::optional<bool> interruptsDuringBlock;

  private:
    static std::string hex(const char* op, uint16_t port, uint8_t value) {
        char text[24];
        std::snprintf(text, sizeof text, "%s %02x %02x", op, port, value);
        return text;
    }
};

} // namespace orb
