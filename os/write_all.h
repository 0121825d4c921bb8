#pragma once
#include <cstddef>

namespace orb {

// Writes all `size` bytes to `fd`, going on after a signal interrupts the write. Returns 0, or
// the errno of the failure (EIO for a write that took nothing). Async-signal-safe: it makes no
// call but write(2), so a signal handler and a forked child may use it.
int writeAll(int fd, const void* data, size_t size);

} // namespace orb
