#include <algorithm>
#include <cstdio>
#include <thread>

#include "machine/sim/machine_impl.h"

namespace orb {

// Delivers the scripted keys and mouse states whose time has come.
void SimMachine::Impl::applyDue() {
    const auto& keys = machine.description_.keys;
    while (nextKey < keys.size() && keys[nextKey].atMs <= now)
        machine.pushKey(keys[nextKey++].key);
    const auto& states = machine.description_.mouseStates;
    while (nextMouse < states.size() && states[nextMouse].atMs <= now) {
        const ScriptedMouse& s = states[nextMouse++];
        machine.mouse_.x = s.x;
        machine.mouse_.y = s.y;
        machine.mouse_.buttons = s.buttons;
    }
}

bool SimMachine::Impl::watched() const {
    return machine.display_ && machine.display_->isWindow();
}

// Shows a changed frame (or moved pointer) and takes in the window's input. A closed window
// ends the run at a wait or poll; opening and closing the screen only show it, since the
// orderly end itself closes the screen.
void SimMachine::Impl::refreshDisplay(bool force, bool mayEnd) {
    Display* display = machine.display_.get();
    if (!display) return;
    const Framebuffer& frame = machine.screen();
    const MouseDriver& mouse = machine.mouse_;
    bool changed = frame.generation != presentedGeneration ||
                   mouse.pointerVisible() != presentedPointer ||
                   (mouse.pointerVisible() && (mouse.x != presentedX || mouse.y != presentedY));
    if (changed && (force || now >= presentedAtMs + kFrameMs || now < presentedAtMs)) {
        display->present(frame, mouse.pointerVisible(), mouse.x, mouse.y);
        presentedGeneration = frame.generation;
        presentedPointer = mouse.pointerVisible();
        presentedX = mouse.x;
        presentedY = mouse.y;
        presentedAtMs = now;
    }
    display->pump(*this);
    if (closedByUser && mayEnd) {
        if (!endMessage.empty()) std::fprintf(stderr, "orb: %s\n", endMessage.c_str());
        endMessage.clear();
        throw QuitRequested{endStatus};
    }
}

// Keeps real time behind virtual time so that a run in a window can be watched. Sleeping
// until the virtual instant (not for the wait's length) lets a late wake-up shorten the next.
void SimMachine::Impl::pace() {
    if (!watched()) return;
    machine.traceBeforeBlocking(kFrameMs);
    std::this_thread::sleep_until(realStart + std::chrono::milliseconds(now));
}

// Moves the clock forward to `target`, delivering input and showing frames on the way.
void SimMachine::Impl::advanceTo(uint64_t target) {
    target = std::max(target, now);
    do {
        now = watched() ? std::min(target, now + kFrameMs) : target;
        applyDue();
        machine.checkQuitAfter();
        pace();
        refreshDisplay(false);
    } while (now < target);
}

void SimMachine::wait(uint64_t ms) {
    impl_->advanceTo(impl_->now + ms);
}

void SimMachine::pollInput() {
    impl_->applyDue();
    if (display_) impl_->refreshDisplay(false);
}

void SimMachine::waitForKey() {
    Impl& t = *impl_;
    const auto& keys = description_.keys;
    if (t.nextKey >= keys.size()) {
        // Nothing more can come: a quit-after time still ahead would pass first.
        if (quitAfter() && *quitAfter() > t.now) t.advanceTo(*quitAfter());
        throw QuitRequested{0};
    }
    uint64_t target = keys[t.nextKey].atMs;
    if (quitAfter()) target = std::min(target, std::max(t.now, *quitAfter()));
    t.advanceTo(target);
}

} // namespace orb
