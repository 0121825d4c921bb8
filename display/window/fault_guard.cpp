/*
 * Signal handlers turn a fault on the arming thread into a jump and a signal number; any other
 * fault goes to the action saved at arming, which disarming puts back.
 */
#include "display/window/fault_guard.h"

#include <csignal>
#include <pthread.h>

namespace orb {

sigjmp_buf gFaultReturn;

namespace {

constexpr int kFaults[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
// Entry i is the action kFaults[i] had before arming.
struct sigaction gBefore[sizeof kFaults / sizeof kFaults[0]];
volatile sig_atomic_t gArmed = 0, gCaught = 0;
pthread_t gArmedThread;

void onFault(int signal) {
    if (gArmed && pthread_equal(pthread_self(), gArmedThread)) {
        // Cleared before the jump, so a second fault goes to the saved action instead of jumping
        // again.
        gArmed = 0;
        gCaught = signal;
        siglongjmp(gFaultReturn, 1);
    }
    // Another thread's fault: what would have happened without the guard.
    for (size_t i = 0; i < sizeof kFaults / sizeof kFaults[0]; ++i)
        if (kFaults[i] == signal) sigaction(signal, &gBefore[i], nullptr);
    raise(signal);
}

} // namespace

void armFaultGuard() {
    gArmedThread = pthread_self();
    gCaught = 0;
    struct sigaction action = {};
    action.sa_handler = onFault;
    sigemptyset(&action.sa_mask);
    // The signal stays unblocked inside onFault, so its raise reaches the restored action at once.
    action.sa_flags = SA_NODEFER;
    for (size_t i = 0; i < sizeof kFaults / sizeof kFaults[0]; ++i)
        sigaction(kFaults[i], &action, &gBefore[i]);
    gArmed = 1;
}

int disarmFaultGuard() {
    gArmed = 0;
    for (size_t i = 0; i < sizeof kFaults / sizeof kFaults[0]; ++i)
        sigaction(kFaults[i], &gBefore[i], nullptr);
    // Survives the jump: only arming sets it back to 0.
    return gCaught;
}

} // namespace orb
