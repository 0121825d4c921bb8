#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "display/display.h"
#include "machine/machine.h"

namespace orb {

// The Linux host as the program's PC, in real time.
class LinuxMachine : public Machine {
  public:
    // `argv0`: the executable's path as Linux gave it; `args`: the ORB arguments after it.
    // `display`: a window, or nullptr for a headless run. `realClock` (tests): the real time in ns
    // since the start, in place of the monotonic clock; the display then does all the waiting.
    using RealClock = std::function<uint64_t()>;
    LinuxMachine(std::string argv0, std::vector<std::string> args, std::unique_ptr<Display> display,
                 RealClock realClock = nullptr);
    ~LinuxMachine() override;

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
    std::optional<uint64_t> measuredClockHz() override;
    std::optional<uint64_t> wideExtendedMemoryK() override;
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
    // Lets real time reach `logicalNs` (blocking on the display, or sleeping without one); false
    // when a key or a button came first.
    bool blockUntil(uint64_t logicalNs);
    void takeInput(int timeoutMs);

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace orb
