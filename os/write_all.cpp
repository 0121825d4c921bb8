#include "os/write_all.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <poll.h>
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

int writeAllBounded(int fd, std::string_view data, const std::function<bool()>& givingUp) {
    while (!data.empty()) {
        size_t chunk = data.size();
        if (givingUp && givingUp()) {
            // Ending: wait a bounded time for room, then write no more than a pipe takes whole
            // once it has room, so the write itself cannot block.
            pollfd room{fd, POLLOUT, 0};
            int ready = poll(&room, 1, kReaderGraceMs);
            if (ready < 0 && errno == EINTR) continue;
            if (ready == 0) return EINTR;
            chunk = std::min<size_t>(chunk, PIPE_BUF);
        }
        ssize_t wrote = write(fd, data.data(), chunk);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote < 0) return errno;
        if (wrote == 0) return EIO;
        data.remove_prefix(static_cast<size_t>(wrote));
    }
    return 0;
}

} // namespace orb
