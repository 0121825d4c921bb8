#pragma once
#include <memory>
#include <string>

namespace orb {

// Holds a terminal in the modes ORB runs in (raw input, no echo) and puts it back on every way
// out: when it is destroyed, and from handlers for every signal whose default action ends the
// process (the quit signals, the crashes, SIGQUIT, SIGUSR1 ... the real-time signals), which
// restore the terminal with async-signal-safe calls and then pass the signal on to the
// handler that was there before (or to the default action). One guard at a time.
class TtyGuard {
  public:
    // Saves the modes of the terminal `fd` and switches its input to raw. nullptr (and `error`)
    // when `fd` is no terminal or another guard is open.
    static std::unique_ptr<TtyGuard> open(int fd, std::string& error);
    ~TtyGuard();
    TtyGuard(const TtyGuard&) = delete;
    TtyGuard& operator=(const TtyGuard&) = delete;

    // What puts the screen back (written on restore before the modes are reset); at most 255 bytes.
    void setLeave(const std::string& sequence);
    // False once a signal handler has put the terminal back: nothing more may be written to it.
    bool active() const;

  private:
    TtyGuard() = default;
};

} // namespace orb
