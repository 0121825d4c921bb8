#include "display/terminal/resize_signal.h"

#include <csignal>

namespace orb {

namespace {

volatile sig_atomic_t gResized = 0;
struct sigaction gOld {};
bool gInstalled = false;

void onResize(int) {
    gResized = 1;
}

} // namespace

ResizeSignal::ResizeSignal() {
    struct sigaction mine {};
    mine.sa_handler = onResize;
    // Calls that can be restarted are (a write to the terminal or a trace); poll() never is, so
    // a blocked wait still wakes.
    mine.sa_flags = SA_RESTART;
    sigemptyset(&mine.sa_mask);
    gResized = 0;
    gInstalled = sigaction(SIGWINCH, &mine, &gOld) == 0;
}

ResizeSignal::~ResizeSignal() {
    if (gInstalled) sigaction(SIGWINCH, &gOld, nullptr);
    gInstalled = false;
}

bool ResizeSignal::taken() {
    if (!gResized) return false;
    gResized = 0;
    return true;
}

} // namespace orb
