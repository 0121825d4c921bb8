#include "output/files.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "os/paths.h"
#include "os/quit_signals.h"
#include "os/write_all.h"
#include "output/png.h"
#include "output/printable_text.h"
#include "output/standard_output.h"

namespace orb {

namespace {

struct FileId {
    dev_t device;
    ino_t inode;
    bool characterDevice;
};

std::optional<FileId> fileId(const std::string& path) {
    struct stat st {};
    if (path == "-" ? fstat(STDOUT_FILENO, &st) != 0 : stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return FileId{st.st_dev, st.st_ino, S_ISCHR(st.st_mode)};
}

// Two names of one file. A character device (/dev/null, a terminal) loses nothing when shared.
bool sameFile(const std::optional<FileId>& a, const std::optional<FileId>& b) {
    return a && b && a->device == b->device && a->inode == b->inode && !a->characterDevice;
}

std::string directoryOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

// Where a file that does not exist yet would be made: the symbolic links on the way followed
// (a dangling link names the file it would make), then its directory's real path and its name.
std::string newFileName(std::string path) {
    for (int hops = 0; hops < 40; ++hops) { // as many as the kernel follows
        char target[PATH_MAX];
        ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
        if (n <= 0) break;
        std::string next(target, static_cast<size_t>(n));
        size_t slash = path.rfind('/');
        path =
            next[0] == '/' || slash == std::string::npos ? next : path.substr(0, slash + 1) + next;
    }
    size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string directory = realPath(directoryOf(path));
    return directory.empty() ? path : directory + "/" + name;
}

// The output files' names as every message quotes them. (Appended, not added: GCC 12 warns of
// an overlap inside "'" + a string, bug 105329.)
std::string snapshotName(const std::string& path) {
    std::string name = "'";
    name += quotedInput(path);
    name += '\'';
    return name;
}

std::string traceName(const std::string& path) {
    return path == "-" ? "'-' (standard output)" : snapshotName(path);
}

// What an output must never overwrite, with the words that name it.
struct Protected {
    std::optional<FileId> id;
    std::string what;
};

std::vector<Protected> protectedFiles(const RunFiles& files) {
    std::vector<Protected> out;
    if (files.machine) out.push_back({fileId(*files.machine), "the machine file"});
    // The running binary (a trace over it would only fail, but an installed one would be lost)
    // and the window module, which a write would wreck under the running program.
    out.push_back({fileId("/proc/self/exe"), "the orb program itself"});
    for (const std::string& module : files.windowModules)
        out.push_back({fileId(module), "orb's window module"});
    for (const std::string& module : files.otherModules)
        out.push_back({fileId(module), "one of orb's modules"});
    return out;
}

} // namespace

std::optional<std::string> checkOutputFiles(const RunFiles& files) {
    if (files.snapshot && *files.snapshot == "-")
        return std::string("orb: --snapshot -: the PNG is not written to standard output; "
                           "name a file");
    std::optional<FileId> trace, snapshot;
    if (files.trace) trace = fileId(*files.trace);
    if (files.snapshot) snapshot = fileId(*files.snapshot);
    for (const Protected& file : protectedFiles(files)) {
        if (sameFile(trace, file.id))
            return "orb: the trace file " + traceName(*files.trace) + " is " + file.what +
                   "; it would be overwritten";
        if (sameFile(snapshot, file.id))
            return "orb: the snapshot file " + snapshotName(*files.snapshot) + " is " + file.what +
                   "; it would be overwritten";
    }
    // Two names of one file that does not exist yet ("x" and "./x", or a link to "x").
    bool sameNew = files.trace && files.snapshot && !trace && !snapshot && *files.trace != "-" &&
                   newFileName(*files.trace) == newFileName(*files.snapshot);
    if (sameFile(trace, snapshot) || sameNew)
        return "orb: the trace file " + traceName(*files.trace) + " and the snapshot file " +
               snapshotName(*files.snapshot) + " are the same file";
    return std::nullopt;
}

std::unique_ptr<FileRecorder> openTrace(const std::string& path, std::string& error) {
    std::unique_ptr<FileRecorder> recorder;
    if (path == "-") {
        recorder = std::make_unique<FileRecorder>(STDOUT_FILENO, false);
    } else {
        int fd = -1;
        while ((fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)) < 0 &&
               errno == EINTR && !quitSignal()) {
        }
        if (fd < 0) {
            if (errno != EINTR)
                error =
                    "orb: cannot write trace file " + traceName(path) + ": " + std::strerror(errno);
            return nullptr;
        }
        recorder = std::make_unique<FileRecorder>(fd, true);
    }
    recorder->giveUpWhen([] { return quitSignal() != 0; });
    return recorder;
}

bool finishTrace(FileRecorder& recorder, const std::string& path, std::string& error,
                 bool& cutShort) {
    int failure = recorder.finish();
    cutShort = failure == EINTR && quitSignal();
    if (failure == 0) return true;
    error = cutShort
                ? "orb: trace file " + traceName(path) +
                      " is cut short: nothing read it after the signal"
                : "orb: cannot write trace file " + traceName(path) + ": " + std::strerror(failure);
    return false;
}

std::optional<SnapshotFile> openSnapshot(const std::string& path, std::string& error) {
    SnapshotFile file{path, -1, false};
    // Not emptied yet, and never waiting: a FIFO without a reader is opened again at the end.
    const int flags = O_WRONLY | O_NONBLOCK | O_CLOEXEC;
    file.fd = open(path.c_str(), flags);
    if (file.fd < 0 && errno == ENOENT) {
        file.fd = open(path.c_str(), flags | O_CREAT, 0666); // a dangling link makes its file
        file.created = file.fd >= 0;
    }
    if (file.fd < 0 && errno == ENXIO) return file;
    if (file.fd < 0) {
        error = "orb: cannot write snapshot " + snapshotName(path) + ": " + std::strerror(errno);
        return std::nullopt;
    }
    fcntl(file.fd, F_SETFL, fcntl(file.fd, F_GETFL) & ~O_NONBLOCK);
    return file;
}

void abandonSnapshot(SnapshotFile& file) {
    if (file.fd >= 0) close(file.fd);
    file.fd = -1;
    if (file.created) unlink(file.path.c_str());
}

bool writeSnapshot(const Framebuffer& frame, SnapshotFile& file, std::string& error,
                   bool& cutShort) {
    cutShort = false;
    std::string bytes, cause;
    int failure = 0;
    if (!encodePng(frame, bytes, cause)) {
        failure = -1;
    } else if (file.fd < 0) {
        // A FIFO: wait for its reader now, unless the run was ended by a signal already.
        int flags = O_WRONLY | O_CLOEXEC | (quitSignal() ? O_NONBLOCK : 0);
        while ((file.fd = open(file.path.c_str(), flags)) < 0 && errno == EINTR && !quitSignal()) {
        }
        // No reader after the signal is the same loss as a reader that stopped reading.
        if (file.fd < 0) failure = errno == ENXIO && quitSignal() ? EINTR : errno;
    } else {
        struct stat st {};
        // Emptied only now: a file of its own, not a device or a pipe.
        if (fstat(file.fd, &st) == 0 && S_ISREG(st.st_mode) &&
            (ftruncate(file.fd, 0) != 0 || lseek(file.fd, 0, SEEK_SET) != 0))
            failure = errno;
    }
    if (failure == 0) failure = writeAllBounded(file.fd, bytes, [] { return quitSignal() != 0; });
    if (file.fd >= 0 && close(file.fd) != 0 && failure == 0) failure = errno;
    file.fd = -1;
    if (failure == 0) return true;
    if (file.created) unlink(file.path.c_str());
    cutShort = failure == EINTR && quitSignal();
    error = "orb: cannot write snapshot " + snapshotName(file.path) + ": " +
            (failure < 0 ? cause
             : cutShort  ? "nothing read it after the signal"
                         : std::string(std::strerror(failure)));
    return false;
}

bool finishStandardOutput(std::string& error) {
    int failure = finishStandardOutputWrites();
    if (failure == 0) return true;
    error = std::string("orb: cannot write standard output: ") + std::strerror(failure);
    return false;
}

} // namespace orb
