#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "display/display.h"
#include "machine/linux/host_figures.h"
#include "machine/machine.h"

namespace orb {

// The calendar second of the wall clock (`wallSeconds` and `wallNs` into that second) moved by
// `leadNs`, rounded down; right for any wall clock, from before the year 1 to after 9999.
int64_t movedCalendarSecond(int64_t wallSeconds, int64_t wallNs, int64_t leadNs);

// The Linux host as the program's PC, in real time.
class LinuxMachine : public Machine {
  public:
    // `argv0`: the executable's path as Linux gave it; `args`: the ORB arguments after it.
    // `display`: a window, or nullptr for a headless run. `realClock` (tests): the real time in ns
    // since the start, in place of the monotonic clock; the display then does all the waiting.
    // `wallClock` (tests): the calendar time in ns since the epoch, in place of the system's.
    // `figures`: where the drives, memory, version and processor come from (nullptr: the kernel).
    using RealClock = std::function<uint64_t()>;
    LinuxMachine(std::string argv0, std::vector<std::string> args, std::unique_ptr<Display> display,
                 RealClock realClock = nullptr, RealClock wallClock = nullptr,
                 std::unique_ptr<HostFigures> figures = nullptr);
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
    bool liveFigures() const override { return true; }
    std::string machineName() override;
    bool figuresStale() override;
    bool stepMachine(int direction) override;
    int64_t time() override;
    LocalTime localtime(int64_t seconds) override;
    int getdisk() override;
    void setdisk(int drive) override;
    void writeStdout(std::string_view text) override;
    std::vector<std::string> commandLine() override;
    uint64_t nowMs() const override;
    bool timeLineEverySecond() const override { return true; }
    void enterGraphics(int width, int height) override;
    void leaveGraphics() override;
    void holdFrame(unsigned ms) override;
    void drawnNow() override;
    uint64_t quietMs() override;

  protected:
    void wait(uint64_t ms) override;
    void pollInput() override;
    void waitForKey() override;

  private:
    // Lets real time reach `logicalNs` (blocking on the display, or sleeping without one); false
    // when a key or a button came first.
    bool blockUntil(uint64_t logicalNs);
    void takeInput(int timeoutMs);
    // The part of a wait that shows a frame, blocks or ends the run; `real` is the rough real
    // time the wait read.
    [[gnu::noinline]] void waitAndShow(uint64_t ms, uint64_t real);

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace orb
