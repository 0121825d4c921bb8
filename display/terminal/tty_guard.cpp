#include "display/terminal/tty_guard.h"

#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "os/write_all.h"

namespace orb {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];

// The state the handlers read: set before they are installed, read-only while they may run.
int gFd = -1;
termios gSaved{};
char gLeave[256];
volatile sig_atomic_t gLeaveLength = 0;
volatile sig_atomic_t gActive = 0;
bool gOpen = false;
struct sigaction gOld[kSignalCount];
bool gInstalled[kSignalCount];

// Async-signal-safe: a write and tcsetattr only.
void restoreTerminal() {
    if (!gActive) return;
    gActive = 0;
    writeAll(gFd, gLeave, static_cast<size_t>(gLeaveLength));
    tcsetattr(gFd, TCSANOW, &gSaved);
}

void onSignal(int sig, siginfo_t* info, void* context) {
    int savedErrno = errno;
    restoreTerminal();
    int index = 0;
    while (index < kSignalCount && kSignals[index] != sig)
        ++index;
    if (index < kSignalCount) {
        const struct sigaction& old = gOld[index];
        if (old.sa_flags & SA_SIGINFO) {
            if (old.sa_sigaction) old.sa_sigaction(sig, info, context);
            errno = savedErrno;
            return;
        }
        if (old.sa_handler != SIG_DFL && old.sa_handler != SIG_IGN) {
            old.sa_handler(sig);
            errno = savedErrno;
            return;
        }
    }
    // The default action: it takes effect once this handler returns (the signal is blocked here)
    // or, for a fault, when the faulting instruction runs again.
    signal(sig, SIG_DFL);
    raise(sig);
    errno = savedErrno;
}

} // namespace

std::unique_ptr<TtyGuard> TtyGuard::open(int fd, std::string& error) {
    if (gOpen) {
        error = "the terminal is already in use";
        return nullptr;
    }
    termios saved{};
    if (tcgetattr(fd, &saved) != 0) {
        error = std::string("not a terminal (") + std::strerror(errno) + ")";
        return nullptr;
    }
    gFd = fd;
    gSaved = saved;
    gLeaveLength = 0;
    gOpen = true;
    gActive = 1;
    for (int i = 0; i < kSignalCount; ++i) {
        gInstalled[i] = false;
        struct sigaction old {};
        if (sigaction(kSignals[i], nullptr, &old) != 0) continue;
        // A signal that was ignored (nohup) stays ignored.
        if (!(old.sa_flags & SA_SIGINFO) && old.sa_handler == SIG_IGN) continue;
        gOld[i] = old;
        struct sigaction mine {};
        mine.sa_sigaction = onSignal;
        mine.sa_flags = SA_SIGINFO;
        sigemptyset(&mine.sa_mask);
        if (sigaction(kSignals[i], &mine, nullptr) == 0) gInstalled[i] = true;
    }
    termios raw = saved;
    raw.c_iflag &=
        ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag = (raw.c_cflag & ~static_cast<tcflag_t>(CSIZE | PARENB)) | CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(fd, TCSANOW, &raw);
    return std::unique_ptr<TtyGuard>(new TtyGuard());
}

TtyGuard::~TtyGuard() {
    if (gActive) {
        gActive = 0;
        writeAll(gFd, gLeave, static_cast<size_t>(gLeaveLength));
        tcsetattr(gFd, TCSADRAIN, &gSaved);
    }
    for (int i = 0; i < kSignalCount; ++i) {
        if (!gInstalled[i]) continue;
        struct sigaction current {};
        // Put the old handler back only where ours is still in place.
        if (sigaction(kSignals[i], nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) &&
            current.sa_sigaction == onSignal)
            sigaction(kSignals[i], &gOld[i], nullptr);
        gInstalled[i] = false;
    }
    gOpen = false;
}

void TtyGuard::setLeave(const std::string& sequence) {
    gLeaveLength = 0;
    size_t length = std::min(sequence.size(), sizeof gLeave);
    std::memcpy(gLeave, sequence.data(), length);
    gLeaveLength = static_cast<sig_atomic_t>(length);
}

bool TtyGuard::active() const {
    return gActive != 0;
}

} // namespace orb
