#include "machine/linux/timed_call.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <initializer_list>
#include <map>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "os/clock.h"
#include "os/write_all.h"

namespace orb {

namespace {

// Children that overran their limit and may still be stuck, by key.
std::map<std::string, pid_t>& overrunChildren() {
    static auto* children = new std::map<std::string, pid_t>; // lives until the exit
    return *children;
}

// True once the child is gone (and reaped).
bool childGone(pid_t pid) {
    int status = 0;
    pid_t got = waitpid(pid, &status, WNOHANG);
    return got == pid || (got < 0 && errno == ECHILD);
}

// In the child: keep only the pipe, so that a child stuck for ever holds no terminal, no
// standard output of a shell's command substitution and no window connection open.
void closeAllBut(int keep) {
    if (keep > 0) close_range(0, static_cast<unsigned>(keep - 1), 0);
    close_range(static_cast<unsigned>(keep + 1), ~0u, 0);
}

[[noreturn]] void answerAndExit(int out, size_t size, const std::function<void(void*)>& work) {
    // Ctrl-C in the terminal reaches the whole process group: the child simply dies with it.
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
        std::signal(sig, SIG_DFL);
    closeAllBut(out);
    alignas(std::max_align_t) unsigned char answer[kLargestAnswer];
    if (size <= sizeof answer) {
        work(answer);
        writeAll(out, answer, size);
    }
    _exit(0);
}

// Reads up to `size` bytes from `in` until the deadline; the number read.
size_t readUntil(int in, unsigned char* into, size_t size, uint64_t deadlineMs) {
    size_t got = 0;
    while (got < size) {
        uint64_t now = monotonicMs();
        if (now >= deadlineMs) break;
        pollfd p{in, POLLIN, 0};
        int ready = poll(&p, 1, static_cast<int>(deadlineMs - now));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        ssize_t n = read(in, into + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break; // the child ended without a whole answer
        got += static_cast<size_t>(n);
    }
    return got;
}

} // namespace

bool runWithin(const std::string& key, std::chrono::milliseconds limit, void* answer, size_t size,
               const std::function<void(void* answer)>& work) {
    auto& overrun = overrunChildren();
    auto previous = overrun.find(key);
    if (previous != overrun.end()) {
        if (!childGone(previous->second)) return false;
        overrun.erase(previous);
    }
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    uint64_t deadline = monotonicMs() + static_cast<uint64_t>(limit.count());
    pid_t pid = fork();
    if (pid == 0) answerAndExit(fds[1], size, work);
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return false; // no process to be had: treat it as a call that does not answer
    }
    std::vector<unsigned char> bytes(size);
    size_t got = readUntil(fds[0], bytes.data(), size, deadline);
    close(fds[0]);
    if (got == size) {
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        std::memcpy(answer, bytes.data(), size);
        return true;
    }
    // No whole answer in time: kill it (a wait the kernel lets be killed ends now) and leave it.
    kill(pid, SIGKILL);
    if (!childGone(pid)) overrun[key] = pid;
    return false;
}

} // namespace orb
