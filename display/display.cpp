/*
 * Sleeps out the timeout, then pumps whatever input came.
 */
#include "display/display.h"

#include <cerrno>
#include <ctime>

namespace orb {

void Display::waitForInput(DisplayInput& input, int timeoutMs) {
    if (timeoutMs > 0) {
        timespec left{timeoutMs / 1000, static_cast<long>(timeoutMs % 1000) * 1'000'000L};
        // After a signal, sleeps only the time left.
        while (nanosleep(&left, &left) == -1 && errno == EINTR) {
        }
    }
    pump(input);
}

} // namespace orb
