#include "os/quit_signals.h"

#include <csignal>
#include <initializer_list>

namespace orb {

namespace {

volatile std::sig_atomic_t gReceivedSignal = 0;

void noteSignal(int signal) {
    gReceivedSignal = signal;
}

} // namespace

void installQuitSignals() {
    struct sigaction action {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a sleep or poll in progress returns at once so the flag is seen.
    action.sa_flags = 0;
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
}

int quitSignal() {
    return gReceivedSignal;
}

int quitSignalStatus(int signal) {
    return signal == SIGINT ? 0 : 128 + signal;
}

int interruptedStatus(int signal) {
    return 128 + signal;
}

} // namespace orb
