#include "output/files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "output/png.h"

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

// Where a file that does not exist yet would be made: its directory's real path and its name.
std::string newFileName(const std::string& path) {
    std::error_code error;
    std::filesystem::path whole = std::filesystem::absolute(path, error);
    if (!error) whole = std::filesystem::weakly_canonical(whole, error);
    return error ? path : whole.string();
}

std::string traceName(const std::string& path) {
    return path == "-" ? "'-' (standard output)" : "'" + path + "'";
}

} // namespace

std::optional<std::string> checkOutputFiles(const RunFiles& files) {
    if (files.snapshot && *files.snapshot == "-")
        return std::string("orb: --snapshot -: the PNG is not written to standard output; "
                           "name a file");
    std::optional<FileId> machine;
    if (files.machine) machine = fileId(*files.machine);
    std::optional<FileId> trace, snapshot;
    if (files.trace) trace = fileId(*files.trace);
    if (files.snapshot) snapshot = fileId(*files.snapshot);
    if (sameFile(trace, machine))
        return "orb: the trace file " + traceName(*files.trace) +
               " is the machine file; it would be overwritten";
    if (sameFile(snapshot, machine))
        return "orb: the snapshot file '" + *files.snapshot +
               "' is the machine file; it would be overwritten";
    // Two names of one file that does not exist yet ("x" and "./x").
    bool sameNew = files.trace && files.snapshot && !trace && !snapshot && *files.trace != "-" &&
                   newFileName(*files.trace) == newFileName(*files.snapshot);
    if (sameFile(trace, snapshot) || sameNew)
        return "orb: the trace file " + traceName(*files.trace) + " and the snapshot file '" +
               *files.snapshot + "' are the same file";
    return std::nullopt;
}

std::unique_ptr<FileRecorder> openTrace(const std::string& path, std::string& error) {
    if (path == "-") return std::make_unique<FileRecorder>(STDOUT_FILENO, false);
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = "orb: cannot write trace file " + traceName(path) + ": " + std::strerror(errno);
        return nullptr;
    }
    return std::make_unique<FileRecorder>(fd, true);
}

bool finishTrace(FileRecorder& recorder, const std::string& path, std::string& error) {
    int failure = recorder.finish();
    if (failure == 0) return true;
    error = "orb: cannot write trace file " + traceName(path) + ": " + std::strerror(failure);
    return false;
}

bool writeSnapshot(const Framebuffer& frame, const std::string& path, std::string& error) {
    std::string cause;
    if (writePng(frame, path, cause)) return true;
    error = "orb: cannot write snapshot '" + path + "': " + cause;
    return false;
}

} // namespace orb
