#pragma once
#include <cstdint>
#include <functional>
#include <string_view>

#include "output/recorder.h"

namespace orb {

// Where the parts of the program write their trace lines: each line goes, with the time of the
// clock the tracer was made with, to the recorder attached, if any. The machine owns one (its
// clock is the machine's) and the drawing surface writes to it; a tracer made without a clock
// stamps every line 0.
class Tracer {
  public:
    using Clock = std::function<uint64_t()>;
    explicit Tracer(Clock clock = nullptr) : clock_(std::move(clock)) {}

    void attach(Recorder* recorder) { recorder_ = recorder; }
    Recorder* recorder() const { return recorder_; }
    // Whether lines are being recorded: a caller builds its line only then.
    bool on() const { return recorder_ != nullptr; }
    void write(std::string_view line) {
        if (recorder_) recorder_->record(clock_ ? clock_() : 0, line);
    }

  private:
    Clock clock_;
    Recorder* recorder_ = nullptr;
};

} // namespace orb
