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

// Every signal whose default action ends the process (SIGKILL aside, which nothing can catch):
// the quit signals, the crashes, and the rest that a person or a program may send.
constexpr int kEndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT,
                                  SIGBUS,  SIGFPE,  SIGUSR1,   SIGSEGV, SIGUSR2, SIGPIPE,
                                  SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU, SIGXFSZ, SIGVTALRM,
                                  SIGPROF, SIGIO,   SIGPWR,    SIGSYS};
constexpr int kSignalSlots = 65; // signal numbers 1-64

// The ending signals, the real-time ones (whose default action ends the process too) included.
template <class Each> void forEachEndingSignal(Each each) {
    for (int sig : kEndingSignals)
        each(sig);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX && sig < kSignalSlots; ++sig)
        each(sig);
}

// The state the handlers read: set before they are installed, read-only while they may run.
int gFd = -1;
termios gSaved{};
char gLeave[256];
volatile sig_atomic_t gLeaveLength = 0;
volatile sig_atomic_t gActive = 0;
bool gOpen = false;
struct sigaction gOld[kSignalSlots];
bool gInstalled[kSignalSlots];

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
    if (sig > 0 && sig < kSignalSlots && gInstalled[sig]) {
        const struct sigaction& old = gOld[sig];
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
    forEachEndingSignal([](int sig) {
        gInstalled[sig] = false;
        struct sigaction old {};
        if (sigaction(sig, nullptr, &old) != 0) return;
        // A signal that was ignored (nohup, SIGPIPE) stays ignored.
        if (!(old.sa_flags & SA_SIGINFO) && old.sa_handler == SIG_IGN) return;
        gOld[sig] = old;
        struct sigaction mine {};
        mine.sa_sigaction = onSignal;
        mine.sa_flags = SA_SIGINFO;
        sigemptyset(&mine.sa_mask);
        if (sigaction(sig, &mine, nullptr) == 0) gInstalled[sig] = true;
    });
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
    forEachEndingSignal([](int sig) {
        if (!gInstalled[sig]) return;
        struct sigaction current {};
        // Put the old handler back only where ours is still in place.
        if (sigaction(sig, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) &&
            current.sa_sigaction == onSignal)
            sigaction(sig, &gOld[sig], nullptr);
        gInstalled[sig] = false;
    });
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
