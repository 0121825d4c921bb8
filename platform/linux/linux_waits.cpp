#include <algorithm>

#include "platform/linux/linux_machine_impl.h"

namespace orb {

namespace {

constexpr uint64_t kMs = 1'000'000;
constexpr uint64_t kPumpEvery = 4 * kMs;       // window events are taken in at most this often
constexpr uint64_t kPresentEvery = 16'666'667; // about 60 frames a second
constexpr uint64_t kLatenessCap = 100 * kMs;   // oversleep made up by shortening later waits
constexpr uint64_t kWindowSlice = 10 * kMs;    // a long wait still answers the window

void sleepUntil(uint64_t deadlineNs) {
    timespec until{};
    until.tv_sec = static_cast<time_t>(deadlineNs / 1'000'000'000u);
    until.tv_nsec = static_cast<long>(deadlineNs % 1'000'000'000u);
    // A signal ends the sleep early; the caller checks for the end and sleeps again if need be.
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr);
}

// Window input into the BIOS keyboard buffer and the mouse driver.
class MachineInput : public DisplayInput {
  public:
    MachineInput(Machine& machine, bool& closed) : machine_(machine), closed_(closed) {}
    void key(uint16_t biosKey) override { machine_.pushKey(biosKey); }
    void pointer(int x, int y, int buttons) override {
        MouseDriver& mouse = machine_.mouse();
        mouse.x = std::clamp(x, 0, std::max(0, mouse.screenWidth - 1));
        mouse.y = std::clamp(y, 0, std::max(0, mouse.screenHeight - 1));
        mouse.buttons = buttons;
    }
    void closed() override { closed_ = true; }

  private:
    Machine& machine_;
    bool& closed_;
};

} // namespace

void LinuxMachine::Impl::pump(Machine& machine, bool always) {
    if (!display) return;
    uint64_t now = monotonicNs();
    if (!always && now - lastPumpNs < kPumpEvery) return;
    lastPumpNs = now;
    MachineInput input(machine, closed);
    display->pump(input);
    if (closed) throw QuitRequested{0};
}

void LinuxMachine::Impl::presentIfDue(Machine& machine) {
    if (!display) return;
    const Framebuffer& frame = machine.screen();
    const MouseDriver& mouse = machine.mouse();
    bool pointer = mouse.pointerVisible();
    if (presentedOnce && frame.generation == presentedGeneration && pointer == presentedPointer)
        return;
    uint64_t now = monotonicNs();
    if (presentedOnce && now - lastPresentNs < kPresentEvery) return;
    display->present(frame, pointer, mouse.x, mouse.y);
    presentedOnce = true;
    presentedGeneration = frame.generation;
    presentedPointer = pointer;
    lastPresentNs = now;
}

void LinuxMachine::wait(uint64_t ms) {
    Impl& m = *impl_;
    checkQuitAfter();
    uint64_t wanted = ms * kMs;
    // A late wake-up of an earlier wait is made up here, so a long run of waits keeps its pace.
    uint64_t madeUp = std::min(m.latenessNs, wanted);
    m.latenessNs -= madeUp;
    uint64_t deadline = monotonicNs() + wanted - madeUp;
    std::optional<uint64_t> quitAt;
    if (quitAfter()) quitAt = m.startNs + *quitAfter() * kMs;
    traceBeforeBlocking(ms);
    for (;;) {
        m.pump(*this, false);
        m.presentIfDue(*this);
        uint64_t now = monotonicNs();
        if (now >= deadline) break;
        uint64_t until = deadline;
        if (m.display) until = std::min(until, now + kWindowSlice);
        if (quitAt) until = std::min(until, std::max(*quitAt, now));
        sleepUntil(until);
        checkQuitAfter();
    }
    m.latenessNs = std::min(m.latenessNs + (monotonicNs() - deadline), kLatenessCap);
    checkQuitAfter();
}

void LinuxMachine::pollInput() {
    impl_->pump(*this, false);
    impl_->presentIfDue(*this);
}

void LinuxMachine::waitForKey() {
    Impl& m = *impl_;
    checkQuitAfter();
    uint64_t now = monotonicNs();
    uint64_t until = now + (m.display ? kWindowSlice : 1000 * kMs);
    // Without a window no key can come: sleep until the quit-after time, or for ever.
    if (quitAfter()) until = std::min(until, std::max(m.startNs + *quitAfter() * kMs, now));
    if (m.display) {
        m.pump(*this, true);
        m.presentIfDue(*this);
        if (!keyBuffer().empty()) return;
    }
    traceBeforeBlocking(UINT64_MAX);
    sleepUntil(until);
    m.pump(*this, true);
    checkQuitAfter();
}

} // namespace orb
