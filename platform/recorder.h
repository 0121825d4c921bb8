#pragma once
#include <cstdint>
#include <cstdio>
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
};

// Writes "<ms> <line>" to a file, folding a run of identical `delay` lines into one line with a
// count: "<ms> delay 1 x5599" (the time is that of the first of the run).
class FileRecorder : public Recorder {
  public:
    explicit FileRecorder(std::FILE* out) : out_(out) {}
    ~FileRecorder() override;
    void record(uint64_t ms, std::string_view line) override;
    void flush();

  private:
    std::FILE* out_;
    std::string pending_;
    uint64_t pendingMs_ = 0;
    uint64_t pendingCount_ = 0;
};

// A text as the trace shows it: in double quotes, with \" \\ and \xNN escapes for every byte
// outside printable ASCII.
std::string quoted(std::string_view text);

} // namespace orb
