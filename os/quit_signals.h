#pragma once

namespace orb {

// SIGINT, SIGTERM and SIGHUP only set a flag; the machine's next wait or poll sees it and ends the
// run in order. SIGPIPE is ignored, so a write to a reader that went away fails with EPIPE and is
// reported like any other failed write. Installed once, first thing in `main`; a handler that
// somebody installs later may chain to this one (it is a plain sigaction handler).
void installQuitSignals();

// The signal that asked the run to end, or 0.
int quitSignal();

// The exit status of a run ended by `signal`: 0 for an interrupt from the keyboard (the user's
// ordinary way out), 128 + the signal number for the others.
int quitSignalStatus(int signal);

// The exit status when `signal` stopped ORB before its run began (a machine file or an output
// still waiting for the other end of a FIFO) or cut an output short: 128 + the signal number,
// for SIGINT too, since what was asked for was not done.
int interruptedStatus(int signal);

} // namespace orb
