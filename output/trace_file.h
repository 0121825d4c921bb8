#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "output/recorder.h"

namespace orb {

// Writes "<ms> <line>" to a file descriptor, folding a run of identical `delay` lines into one
// line with a count: "<ms> delay 1 x5599" (the time is that of the first of the run). Lines are
// gathered in a buffer and written when it has waited 100 ms of real time, when it is large, when
// the machine is about to block, and at the end, so a pager reading the trace stays current
// without a write for every line. The first failed write is kept: nothing more is written and the
// machine ends the run.
class FileRecorder : public Recorder {
  public:
    // `fd` is closed by finish() when `owned` (not for standard output).
    FileRecorder(int fd, bool owned);
    // Once `givingUp` is true (a quit signal came), a reader that takes nothing ends the trace
    // as a failed write with EINTR (see writeAllBounded) instead of holding the run.
    void giveUpWhen(std::function<bool()> givingUp) { givingUp_ = std::move(givingUp); }
    ~FileRecorder() override;
    void record(uint64_t ms, std::string_view line) override;
    bool failed() const override { return error_ != 0; }
    void beforeBlocking(uint64_t ms) override;
    // Writes everything held back and closes the file; 0, or the errno of the first failure.
    int finish();

  private:
    void append(uint64_t ms, std::string_view line, uint64_t count);
    void endDelayRun();
    void writeOut();
    bool due();

    int fd_;
    bool owned_;
    bool pipe_ = false; // a pipe or FIFO: written in whole lines that it takes at once
    std::function<bool()> givingUp_;
    bool finished_ = false;
    int error_ = 0;
    std::string buffer_;
    uint64_t lastWriteMs_ = 0; // real time, coarse monotonic clock
    unsigned sinceClock_ = 0;  // lines since the clock was last read
    std::string pending_;      // the delay line of the run being folded
    uint64_t pendingMs_ = 0;
    uint64_t pendingCount_ = 0;
};

} // namespace orb
