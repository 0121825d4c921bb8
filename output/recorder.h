#pragma once
#include <cstdint>
#include <string_view>

namespace orb {

// Receives one line per traced call: the surface's operations, waits, key polls and reads, mouse
// calls, standard-output writes and the exit, as "<operation> <arguments>" with the machine's
// time in milliseconds beside it.
class Recorder {
  public:
    virtual ~Recorder() = default;
    virtual void record(uint64_t ms, std::string_view line) = 0;
    // True once lines are being lost (a write failed): the run then ends.
    virtual bool failed() const { return false; }
    // The machine is about to block for about `ms` of real time.
    virtual void beforeBlocking(uint64_t /*ms*/) {}
};

} // namespace orb
