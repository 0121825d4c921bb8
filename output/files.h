#pragma once
#include <memory>
#include <optional>
#include <string>

#include "app/harness_options.h"
#include "display/framebuffer.h"
#include "output/trace_file.h"

namespace orb {

// Refuses output files that would destroy an input or each other: a trace or snapshot that is
// the machine file, a trace that is the snapshot, a snapshot on standard output. Run after every
// input has been read and before any output is opened. nullopt when all is well, else the
// one-line message.
std::optional<std::string> checkOutputFiles(const HarnessOptions& options);

// Opens the trace ("-": standard output) and returns its recorder, or nullptr with the one-line
// message in `error`.
std::unique_ptr<FileRecorder> openTrace(const std::string& path, std::string& error);

// Writes what is left of the trace and closes it; false with the one-line message in `error`.
bool finishTrace(FileRecorder& recorder, const std::string& path, std::string& error);

// Writes the snapshot; false with the one-line message in `error`.
bool writeSnapshot(const Framebuffer& frame, const std::string& path, std::string& error);

} // namespace orb
