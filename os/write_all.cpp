#include "os/write_all.h"

#include <cerrno>
#include <unistd.h>

namespace orb {

int writeAll(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t wrote = ::write(fd, p, size);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote < 0) return errno;
        if (wrote == 0) return EIO;
        p += wrote;
        size -= static_cast<size_t>(wrote);
    }
    return 0;
}

} // namespace orb
