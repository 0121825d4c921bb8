#pragma once
#include <cstddef>
#include <functional>
#include <string_view>

namespace orb {

// Writes all `size` bytes to `fd`, going on after a signal interrupts the write. Returns 0, or
// the errno of the failure (EIO for a write that took nothing). Async-signal-safe: it makes no
// call but write(2), so a signal handler and a forked child may use it.
int writeAll(int fd, const void* data, size_t size);

// How long a reader that takes nothing is waited for once `givingUp` says the run is ending.
inline constexpr int kReaderGraceMs = 1000;

// Writes all of `data` to `fd`; 0, or the errno of the failure. A signal that interrupts a write
// is taken as it comes: while `givingUp` (may be empty) is false the write goes on; once it is
// true, a reader that takes nothing for kReaderGraceMs (a FIFO or pipe that nobody reads) ends
// the write with EINTR, whatever was written before staying written. So a quit signal ends a
// write that blocks, and the end of a run cannot hang on its reader.
int writeAllBounded(int fd, std::string_view data, const std::function<bool()>& givingUp);

} // namespace orb
