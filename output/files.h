#pragma once
#include <memory>
#include <optional>
#include <string>

#include "display/framebuffer.h"
#include "output/trace_file.h"

namespace orb {

// The files of a run as the command line names them: the machine file it reads, the trace ("-":
// standard output) and the snapshot it writes; each may be absent.
struct RunFiles {
    std::optional<std::string> machine, trace, snapshot;
};

// Refuses output files that would destroy an input or each other: a trace or snapshot that is
// the machine file, a trace that is the snapshot, a snapshot on standard output. Run after every
// input has been read and before any output is opened. nullopt when all is well, else the
// one-line message.
std::optional<std::string> checkOutputFiles(const RunFiles& files);

// Opens the trace ("-": standard output) and returns its recorder, or nullptr with the one-line
// message in `error`.
std::unique_ptr<FileRecorder> openTrace(const std::string& path, std::string& error);

// Writes what is left of the trace and closes it; false with the one-line message in `error`.
bool finishTrace(FileRecorder& recorder, const std::string& path, std::string& error);

// Writes the snapshot; false with the one-line message in `error`.
bool writeSnapshot(const Framebuffer& frame, const std::string& path, std::string& error);

} // namespace orb
