#pragma once
#include <memory>
#include <string>
#include <vector>

#include "display/display.h"
#include "machine/machine.h"
#include "machine/sim/description.h"

namespace orb {

// A machine that answers from a description, in virtual time: waits advance the clock at once,
// scripted keys and mouse states arrive when the clock passes their time. When the program waits
// for a key and the script has none left, the run ends in order (QuitRequested).
class SimMachine : public Machine {
  public:
    // `args`: the arguments after argument 0 (which comes from the description).
    SimMachine(MachineDescription description, std::vector<std::string> args,
               std::unique_ptr<Display> display = nullptr);
    ~SimMachine() override;

    void interrupt(int number, Registers& regs) override;
    uint8_t inport(uint16_t port) override;
    void outport(uint16_t port, uint8_t value) override;
    uint16_t loadFlags16(uint16_t value) override;
    uint16_t flags16() override;
    uint32_t loadFlags32(uint32_t value) override;
    uint32_t flags32() override;
    CpuidResult cpuid(uint32_t function) override;
    void fpuInit() override;
    void fpuStoreStatus(uint16_t& word) override;
    void fpuStoreControl(uint16_t& word) override;
    bool fpuInfinitiesEqual() override;
    void runTimedBlock(TimedInstruction instruction) override;
    bool liveFigures() const override { return description_.liveFigures; }
    int64_t time() override;
    LocalTime localtime(int64_t seconds) override;
    int getdisk() override;
    void setdisk(int drive) override;
    void writeStdout(std::string_view text) override;
    std::vector<std::string> commandLine() override;
    uint64_t nowMs() const override;
    void enterGraphics(int width, int height) override;
    void leaveGraphics() override;

  protected:
    void wait(uint64_t ms) override;
    void pollInput() override;
    void waitForKey() override;

  private:
    struct Impl;
    MachineDescription description_;
    std::vector<std::string> args_;
    std::unique_ptr<Display> display_;
    std::unique_ptr<Impl> impl_;
};

} // namespace orb
