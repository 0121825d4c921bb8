#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <string>
#include <utility>

#include "machine/linux/machine_impl.h"

namespace orb {

namespace {

constexpr uint64_t kMs = 1'000'000;
constexpr uint64_t kPumpEveryNs = kFrameNs; // a key poll takes input in at most this often
constexpr uint64_t kLongestBlockNs = 3'600'000 * kMs; // waiting for a key that may never come
// Waits that show nothing run at once while the clock is at most this far ahead of real time;
// past it one block lets real time catch up. Only stretches that draw nothing reach it (the help
// screen waiting for a key): the idle dashboard draws its time line every second.
constexpr uint64_t kMostAheadNs = 2'000 * kMs;

int timeoutMs(uint64_t ns) {
    return static_cast<int>(std::min<uint64_t>((ns + kMs - 1) / kMs, INT_MAX));
}

// Sleeps for `ns` without a display. A signal ends the sleep early: the caller looks at why.
void sleepFor(uint64_t ns) {
    timespec span{static_cast<time_t>(ns / 1'000'000'000u), static_cast<long>(ns % 1'000'000'000u)};
    nanosleep(&span, nullptr);
}

// Window input into the BIOS keyboard buffer and the mouse driver. A key or a button press marks
// the machine woken: the program is to react at once.
class MachineInput : public DisplayInput {
  public:
    MachineInput(Machine& machine, bool& woken, bool& closed, std::string& endMessage,
                 int& endStatus)
        : machine_(machine), woken_(woken), closed_(closed), endMessage_(endMessage),
          endStatus_(endStatus) {}
    void key(uint16_t biosKey) override {
        machine_.pushKey(biosKey);
        woken_ = true;
    }
    void pointer(int x, int y, int buttons) override {
        MouseDriver& mouse = machine_.mouse();
        mouse.x = std::clamp(x, 0, std::max(0, mouse.screenWidth - 1));
        mouse.y = std::clamp(y, 0, std::max(0, mouse.screenHeight - 1));
        if (buttons & ~mouse.buttons) woken_ = true; // a press; a release asks for nothing
        mouse.setButtons(buttons);
    }
    void closed() override { closed_ = true; }
    void ended(std::string_view message, int status) override {
        closed_ = true;
        endMessage_ = message;
        endStatus_ = status;
    }

  private:
    Machine& machine_;
    bool& woken_;
    bool& closed_;
    std::string& endMessage_;
    int& endStatus_;
};

} // namespace

uint64_t LinuxMachine::Impl::logicalNow() const {
    return logicalAt(roughRealNs());
}

bool LinuxMachine::Impl::frameChanged(Machine& machine) const {
    if (!display) return false;
    return !presentedOnce || machine.screen().generation != presentedGeneration ||
           machine.mouse().pointerVisible() != presentedPointer;
}

bool LinuxMachine::Impl::showsAlready(Machine& machine) {
    if (!presentedOnce || machine.mouse().pointerVisible() != presentedPointer ||
        !display->shows(machine.screen()))
        return false;
    presentedGeneration = machine.screen().generation;
    machine.screen().markPresented();
    return true;
}

bool LinuxMachine::Impl::wallShowsTheSecond() const {
    const Calendar& c = calendar;
    if (!c.valid || c.wall.tv_sec != roughWall.tv_sec || c.wall.tv_nsec != roughWall.tv_nsec)
        return false;
    // The wall clock now is the reading moved by the real time since it was taken.
    const int64_t since = static_cast<int64_t>(realNs()) - static_cast<int64_t>(roughReal);
    return since >= c.leadFrom && since < c.leadTo;
}

void LinuxMachine::Impl::present(Machine& machine, uint64_t drawnAt) {
    const MouseDriver& mouse = machine.mouse();
    bool pointer = mouse.pointerVisible();
    display->present(machine.screen(), pointer, mouse.x, mouse.y);
    forgetRoughTime();
    machine.screen().markPresented();
    presentedOnce = true;
    presentedGeneration = machine.screen().generation;
    presentedPointer = pointer;
    lastPresentNs = drawnAt;
}

void LinuxMachine::takeInput(int timeout) {
    Impl& m = *impl_;
    MachineInput input(*this, m.woken, m.closed, m.endMessage, m.endStatus);
    m.woken = false;
    // A fetch of the figures under way shortens the block, and moves on after it.
    m.figures->pump(timeout);
    if (timeout > 0)
        m.display->waitForInput(input, timeout);
    else
        m.display->pump(input);
    int now = 0;
    m.figures->pump(now);
    m.forgetRoughTime();
    if (m.woken) {
        // The reaction to a key or a click is drawn and shown now, not at the logical time. A
        // clock that had run ahead keeps its time (it never steps back): real time is counted
        // on from it instead.
        uint64_t real = m.realNs();
        if (m.logicalNs > real)
            m.realShiftNs += m.logicalNs - real;
        else
            m.logicalNs = real;
        m.lastPresentNs.reset();
    }
    m.lastPumpNs = m.roughRealNs();
    if (m.closed) {
        if (!m.endMessage.empty()) std::fprintf(stderr, "orb: %s\n", m.endMessage.c_str());
        throw QuitRequested{m.endStatus};
    }
}

bool LinuxMachine::blockUntil(uint64_t logicalNs) {
    Impl& m = *impl_;
    for (;;) {
        uint64_t real = m.realNs();
        if (real >= logicalNs) return true;
        checkQuitAfter(); // a signal that came before the block ends the run now
        traceBeforeBlocking((logicalNs - real) / kMs);
        if (m.display) {
            takeInput(timeoutMs(logicalNs - real));
            if (m.woken) return false;
        } else {
            int step = timeoutMs(logicalNs - real);
            m.figures->pump(step);
            sleepFor(std::min<uint64_t>(logicalNs - real, uint64_t(step) * kMs));
            m.forgetRoughTime();
        }
    }
}

void LinuxMachine::wait(uint64_t ms) {
    Impl& m = *impl_;
    // Only the rough real clock is read here: the idle cycle waits a thousand times a second,
    // and a block reads the exact one.
    uint64_t real = m.roughRealNs();
    if (real > m.logicalNs + kSlackNs) m.logicalNs = real - kSlackNs; // the lost time is given up
    uint64_t until = m.logicalNs + ms * kMs;
    // Most waits of the idle cycle: nothing to show, no end in reach, not too far ahead.
    if (!m.frameChanged(*this) && until <= real + kMostAheadNs &&
        (!quitAfter() || *quitAfter() * kMs > until)) {
        m.logicalNs = until;
        m.ofNow = false; // nothing drawn to show
        checkInterrupted();
        return;
    }
    waitAndShow(ms, real);
}

void LinuxMachine::waitAndShow(uint64_t ms, uint64_t real) {
    Impl& m = *impl_;
    const bool ofNow = std::exchange(m.ofNow, false);
    uint64_t drawnAt = m.logicalNs;
    uint64_t until = drawnAt + ms * kMs;
    bool ending = false;
    if (quitAfter()) {
        uint64_t quit = std::max(*quitAfter() * kMs, drawnAt);
        ending = quit <= until;
        until = std::min(until, quit);
    }

    // A changed frame is shown when real time reaches the time it was drawn at. A key or a click
    // that comes first ends the wait: the frame is not shown ahead of its time, and the program
    // reacts to the input at its next poll.
    if (m.frameChanged(*this)) {
        // A frame of now is due now: what it shows was measured now, and its time line shows
        // the second of the wall clock (the idle dashboard's pass, drawn ahead of its time,
        // costs no wake-up of its own).
        const uint64_t due = ofNow && real < drawnAt && m.wallShowsTheSecond()
                                 ? std::max(real, m.heldUntilNs) // a held frame stands its time
                                 : drawnAt;
        uint64_t at = m.lastPresentNs ? std::max(due, *m.lastPresentNs + kFrameNs) : due;
        if (at <= until && (at <= real || !m.showsAlready(*this))) {
            if (!blockUntil(at)) return;
            m.present(*this, at);
            real = m.roughRealNs();
        }
    }
    // A wait that shows nothing passes at once. It blocks only where the clock would run too far
    // ahead, and at the end of the run, which comes on time.
    if ((ending || until > real + kMostAheadNs) && !blockUntil(until)) return;
    m.logicalNs = until;
    checkInterrupted();
    if (ending) throw QuitRequested{0};
}

uint64_t LinuxMachine::quietMs() {
    Impl& m = *impl_;
    // Input comes in only when a wait blocks or a key poll takes it in (at most every 16 ms of
    // real time, which a run of quiet waits does not reach: it takes no real time).
    if (tracing() || keyPending() || m.frameChanged(*this)) return 0;
    const uint64_t real = m.roughRealNs();
    const uint64_t logical = m.logicalNs;
    if (real > logical + kSlackNs) return 0; // behind: the waits give up the lost time first
    uint64_t last = real + kMostAheadNs;     // a wait ending later blocks
    if (quitAfter()) {
        const uint64_t quit = *quitAfter() * kMs;
        if (quit <= logical + kMs) return 0;
        last = std::min(last, quit - 1); // the wait that reaches the end blocks until it
    }
    // The calendar second: the same as time() gave last, until the lead reaches the end of the
    // span that gives it. A second that has moved on since is for the next poll to see.
    const int64_t lead = static_cast<int64_t>(logical) - static_cast<int64_t>(real);
    const Impl::Calendar& c = m.calendar;
    if (!c.valid || c.wall.tv_sec != m.roughWall.tv_sec || c.wall.tv_nsec != m.roughWall.tv_nsec ||
        lead < c.leadFrom || lead >= c.leadTo)
        return 0;
    last = std::min(last, logical + static_cast<uint64_t>(c.leadTo - lead) - 1);
    return last > logical ? (last - logical) / kMs : 0;
}

void LinuxMachine::holdFrame(unsigned ms) {
    if (!impl_->display) return;
    // Waits as the program's own waits do (the frame is shown first), but a release of the
    // button that led here, or pointer motion, does not cut the hold short; a key does.
    uint64_t until = nowMs() + ms;
    impl_->heldUntilNs = until * kMs;
    while (!keyPending() && nowMs() < until)
        wait(until - nowMs());
}

void LinuxMachine::drawnNow() {
    impl_->ofNow = true;
}

void LinuxMachine::pollInput() {
    Impl& m = *impl_;
    if (!m.display) return;
    if (m.pumped && m.roughRealNs() - m.lastPumpNs < kPumpEveryNs) return;
    m.pumped = true;
    takeInput(0);
}

void LinuxMachine::waitForKey() {
    Impl& m = *impl_;
    checkQuitAfter();
    m.logicalNs = m.logicalNow();
    if (m.frameChanged(*this)) {
        uint64_t at =
            m.lastPresentNs ? std::max(m.logicalNs, *m.lastPresentNs + kFrameNs) : m.logicalNs;
        if (at <= m.roughRealNs() || !m.showsAlready(*this)) {
            if (!blockUntil(at)) return;
            m.present(*this, at);
        }
    }
    // Nothing is due before a key: block until one comes, or until the quit-after time.
    uint64_t until = UINT64_MAX;
    if (quitAfter()) until = std::max(*quitAfter() * kMs, m.logicalNs);
    uint64_t real = m.realNs();
    if (real < until) {
        uint64_t left = std::min(until - real, kLongestBlockNs);
        traceBeforeBlocking(UINT64_MAX);
        if (m.display)
            takeInput(timeoutMs(left));
        else
            sleepFor(left);
        m.forgetRoughTime();
    }
    // The time spent waiting for a key is real time.
    m.logicalNs = std::max(m.logicalNs, std::min(m.realNs(), until));
    checkQuitAfter();
}

} // namespace orb
