#pragma once
// A display in fake real time for tests of the Linux machine: the display does all the waiting,
// and its clock moves only when the machine blocks on it.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "machine/linux/machine.h"

namespace orb::fake {

constexpr uint64_t kMs = 1'000'000;
constexpr uint64_t kSlack = 100 * kMs;
// The fake calendar starts a quarter of a second into a second, so that seconds change at 750 ms,
// 1750 ms ... of real time, the same in every run.
constexpr uint64_t kWallStart = 1'700'000'000'250'000'000;

// Real time and what the display saw, shared with the test.
struct FakeWorld {
    uint64_t now = 0;                                // ns since the machine started
    std::vector<std::pair<uint64_t, uint16_t>> keys; // arrival time, BIOS key; in order
    struct Pointer {
        uint64_t at; // arrival time
        int x, y, buttons;
    };
    std::vector<Pointer> pointers; // in order
    std::vector<uint64_t> presentedAt;
    std::vector<uint8_t> shown;                        // the pixels of the last frame presented
    std::function<void(const Framebuffer&)> onPresent; // looks at each frame presented
    int blocks = 0;
    bool endServer = false;
    // The time line as the program drew it last ("" while its band is blank, kept up to date by
    // a recorder that follows it), and what each present showed of it: (real time, text).
    std::string timeLine;
    std::vector<std::pair<uint64_t, std::string>> shownTimes;
};

// Waiting moves real time on to the time-out or to the next key or pointer state, whichever comes
// first. As a real display does, a pump hands on a press and keeps a release for the next pump.
class FakeDisplay : public Display {
  public:
    explicit FakeDisplay(FakeWorld& world) : world_(world) {}
    void present(const Framebuffer& frame, bool, int, int) override {
        world_.presentedAt.push_back(world_.now);
        world_.shown = frame.pixels;
        world_.shownTimes.push_back({world_.now, world_.timeLine});
        if (world_.onPresent) world_.onPresent(frame);
    }
    bool shows(const Framebuffer& frame) const override { return frame.pixels == world_.shown; }
    void pump(DisplayInput& input) override {
        if (world_.endServer) input.ended("the display went away", 1);
        while (!world_.keys.empty() && world_.keys.front().first <= world_.now) {
            input.key(world_.keys.front().second);
            world_.keys.erase(world_.keys.begin());
        }
        while (!world_.pointers.empty() && world_.pointers.front().at <= world_.now) {
            FakeWorld::Pointer p = world_.pointers.front();
            world_.pointers.erase(world_.pointers.begin());
            input.pointer(p.x, p.y, p.buttons);
            if (p.buttons & ~buttons_) {
                buttons_ = p.buttons;
                break;
            }
            buttons_ = p.buttons;
        }
    }
    void waitForInput(DisplayInput& input, int timeoutMs) override {
        ++world_.blocks;
        uint64_t until = world_.now + uint64_t(timeoutMs) * kMs;
        if (!world_.keys.empty())
            until = std::min(until, std::max(world_.now, world_.keys[0].first));
        if (!world_.pointers.empty())
            until = std::min(until, std::max(world_.now, world_.pointers[0].at));
        world_.now = until;
        pump(input);
    }
    bool isWindow() const override { return true; }

  private:
    FakeWorld& world_;
    int buttons_ = 0;
};

inline std::unique_ptr<LinuxMachine> machineIn(FakeWorld& world,
                                               std::vector<std::string> args = {}) {
    return std::make_unique<LinuxMachine>(
        "orb", std::move(args), std::make_unique<FakeDisplay>(world),
        [&world] { return world.now; }, [&world] { return kWallStart + world.now; });
}

} // namespace orb::fake
