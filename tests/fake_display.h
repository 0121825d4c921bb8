#pragma once
// A display in fake real time for tests of the Linux machine: the display does all the waiting,
// and its clock moves only when the machine blocks on it.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "machine/linux/linux_machine.h"

namespace orb::fake {

constexpr uint64_t kMs = 1'000'000;
constexpr uint64_t kSlack = 100 * kMs;

// Real time and what the display saw, shared with the test.
struct FakeWorld {
    uint64_t now = 0;                                // ns since the machine started
    std::vector<std::pair<uint64_t, uint16_t>> keys; // arrival time, BIOS key; in order
    std::vector<uint64_t> presentedAt;
    int blocks = 0;
    bool endServer = false;
};

// Waiting moves real time on to the time-out or to the next key, whichever comes first.
class FakeDisplay : public Display {
  public:
    explicit FakeDisplay(FakeWorld& world) : world_(world) {}
    void present(const Framebuffer&, bool, int, int) override {
        world_.presentedAt.push_back(world_.now);
    }
    void pump(DisplayInput& input) override {
        if (world_.endServer) input.ended("the display went away", 1);
        while (!world_.keys.empty() && world_.keys.front().first <= world_.now) {
            input.key(world_.keys.front().second);
            world_.keys.erase(world_.keys.begin());
        }
    }
    void waitForInput(DisplayInput& input, int timeoutMs) override {
        ++world_.blocks;
        uint64_t until = world_.now + uint64_t(timeoutMs) * kMs;
        if (!world_.keys.empty())
            until = std::min(until, std::max(world_.now, world_.keys[0].first));
        world_.now = until;
        pump(input);
    }
    bool isWindow() const override { return true; }

  private:
    FakeWorld& world_;
};

inline std::unique_ptr<LinuxMachine> machineIn(FakeWorld& world) {
    return std::make_unique<LinuxMachine>("orb", std::vector<std::string>{},
                                          std::make_unique<FakeDisplay>(world),
                                          [&world] { return world.now; });
}

} // namespace orb::fake
