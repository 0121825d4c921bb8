#include "os/standard_descriptors.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace orb {

namespace {

bool gStandardOutputClosed = false;

} // namespace

void fillClosedStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free descriptor is this one: every lower one is open by now.
        int opened = open("/dev/null", O_RDONLY);
        if (opened >= 0 && opened != fd) close(opened);
        if (fd == STDOUT_FILENO) gStandardOutputClosed = true;
    }
}

bool standardOutputWasClosed() {
    return gStandardOutputClosed;
}

} // namespace orb
