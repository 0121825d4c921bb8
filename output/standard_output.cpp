/*
 * Writes standard output with a flush after each text and remembers the errno of the first failure
 * for the end of the run.
 */
#include "output/standard_output.h"

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace orb {

namespace {

int gFirstFailure = 0;

void noteFailure() {
    if (gFirstFailure == 0) gFirstFailure = errno != 0 ? errno : EIO;
}

} // namespace

void writeStandardOutput(std::string_view text) {
    // Cleared first, so noteFailure can't pick up a stale cause from an earlier call.
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
        noteFailure();
}

int finishStandardOutputWrites() {
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) noteFailure();
    return gFirstFailure;
}

bool standardErrorIsTerminal() {
    return isatty(STDERR_FILENO) == 1;
}

} // namespace orb
