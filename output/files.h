#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "display/framebuffer.h"
#include "output/trace_file.h"

namespace orb {

// The files of a run as the command line names them: the machine file it reads, the trace ("-":
// standard output) and the snapshot it writes, each of which may be absent; and where the window
// module and the other modules (fleet, text) may lie, which no output may overwrite.
struct RunFiles {
    std::optional<std::string> machine, trace, snapshot;
    std::vector<std::string> windowModules;
    std::vector<std::string> otherModules;
};

// Refuses output files that would destroy an input, each other or the program: a trace or
// snapshot that is the machine file, the orb binary or its window module, a trace that is the
// snapshot (also through a symbolic link to a file not made yet), a snapshot on standard output.
// Run after every input has been read and before any output is opened. nullopt when all is
// well, else the one-line message.
std::optional<std::string> checkOutputFiles(const RunFiles& files);

// Opens the trace ("-": standard output) and returns its recorder, or nullptr with the one-line
// message in `error`. Opening a FIFO waits for its reader; a quit signal ends that wait (nullptr,
// `error` empty, quitSignal() set). The recorder gives up on a reader that takes nothing once a
// quit signal has come.
std::unique_ptr<FileRecorder> openTrace(const std::string& path, std::string& error);

// Writes what is left of the trace and closes it; false with the one-line message in `error`.
// `cutShort` tells that a quit signal ended the trace while its reader took nothing.
bool finishTrace(FileRecorder& recorder, const std::string& path, std::string& error,
                 bool& cutShort);

// The snapshot file, opened before the run so that a name that cannot be written is refused at
// once, as the trace's is; it is only emptied and written at the end, so an older picture stays
// until then.
struct SnapshotFile {
    std::string path;
    int fd = -1;          // -1: a FIFO without a reader yet, opened at the end
    bool created = false; // made by this run: removed again when no picture can be written
};
// nullopt with the one-line message in `error` when the file cannot be opened for writing.
std::optional<SnapshotFile> openSnapshot(const std::string& path, std::string& error);

// Closes the snapshot unwritten, and removes it again when this run made it (the run ends before
// it has a picture).
void abandonSnapshot(SnapshotFile& file);

// Writes the frame to the snapshot and closes it; false with the one-line message in `error`.
// `cutShort` as for the trace.
bool writeSnapshot(const Framebuffer& frame, SnapshotFile& file, std::string& error,
                   bool& cutShort);

// Flushes standard output; false with the one-line message in `error` when anything written to
// it was lost (a full disk, a closed pipe).
bool finishStandardOutput(std::string& error);

} // namespace orb
