#include "machine/linux/mount_watch.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orb {

MountWatch::~MountWatch() {
    if (mounts_ >= 0) close(mounts_);
}

bool MountWatch::changed() {
    bool changed = !started_;
    if (!started_) {
        started_ = true;
        mounts_ = open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    }
    // The flag is taken down by the poll that sees it: a change made while the table is then
    // read is seen again at the next call.
    pollfd mounts{mounts_, POLLPRI, 0};
    if (mounts_ < 0 || poll(&mounts, 1, 0) != 0) changed = true;
    struct stat dev {};
    if (stat("/dev", &dev) != 0) return true;
    if (dev.st_mtim.tv_sec != devices_.tv_sec || dev.st_mtim.tv_nsec != devices_.tv_nsec)
        changed = true;
    devices_ = dev.st_mtim;
    return changed;
}

} // namespace orb
