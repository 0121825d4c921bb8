#pragma once

namespace orb {

// Notes the terminal's changes of size (SIGWINCH) while it lives. The signal also ends a poll()
// on the terminal, so that a display blocked on input wakes to draw at the new size. One at a
// time; the handler that was there before is put back when it goes.
class ResizeSignal {
  public:
    ResizeSignal();
    ~ResizeSignal();
    ResizeSignal(const ResizeSignal&) = delete;
    ResizeSignal& operator=(const ResizeSignal&) = delete;

    // True once after each change of size since the last call.
    bool taken();
};

} // namespace orb
