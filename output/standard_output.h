#pragma once
#include <string_view>

namespace orb {

// Writes `text` to standard output and flushes it, so that it is not held back behind a trace
// that shares the file; the first failure is kept with its cause.
void writeStandardOutput(std::string_view text);

// Flushes what is left; 0 when everything written to standard output arrived, else the errno of
// the first failure (EIO when the library kept no cause).
int finishStandardOutputWrites();

// True when standard error is a terminal (a person reads it as the run goes).
bool standardErrorIsTerminal();

} // namespace orb
