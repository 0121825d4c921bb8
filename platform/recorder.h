#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// Keeps every line in memory, for tests.
class MemoryRecorder : public Recorder {
  public:
    struct Entry {
        uint64_t ms;
        std::string line;
    };
    void record(uint64_t ms, std::string_view line) override {
        entries.push_back({ms, std::string(line)});
    }

    // Lines whose operation (first word) is `op`, in order.
    std::vector<std::string> lines(std::string_view op) const;
    // Number of lines equal to `line`, or, when `line` has no space, whose operation is `line`.
    size_t count(std::string_view line) const;
    // Index of the first entry at or after `from` equal to `line`, or -1.
    long find(std::string_view line, size_t from = 0) const;
    std::vector<Entry> entries;
};

// A text as the trace shows it: in double quotes, with \" \\ and \xNN escapes for every byte
// outside printable ASCII.
std::string quoted(std::string_view text);

} // namespace orb
