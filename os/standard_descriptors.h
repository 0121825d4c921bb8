#pragma once

namespace orb {

// Puts /dev/null on each of descriptors 0-2 that the caller left closed, so that no file ORB
// opens later becomes its standard output or error by accident (a trace or a PNG written over by
// the program's own text). Standard output and error get it read-only: what is written to them
// fails as it did on the closed descriptor and is reported, never lost in silence. Called first
// thing in `main`, before anything is opened.
void fillClosedStandardDescriptors();

// True when descriptor 1 was closed when ORB started.
bool standardOutputWasClosed();

} // namespace orb
