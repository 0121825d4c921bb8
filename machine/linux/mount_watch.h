#pragma once
#include <ctime>

namespace orb {

// Tells whether the drive table may have changed since it was last read, with two system calls
// instead of reading and parsing the mount table and listing /dev: the kernel flags an open
// /proc/self/mountinfo when anything is mounted or unmounted, and /dev's modification time moves
// when a device node comes or goes.
class MountWatch {
  public:
    MountWatch() = default;
    MountWatch(const MountWatch&) = delete;
    MountWatch& operator=(const MountWatch&) = delete;
    ~MountWatch();

    // True at the first call, after a change since the call before, and whenever the watch
    // cannot tell.
    bool changed();

  private:
    int mounts_ = -1;
    bool started_ = false;
    timespec devices_{};
};

} // namespace orb
