#pragma once
#include <string>

namespace orb {

// The path of the running executable, as the kernel knows it (it never waits on a filesystem,
// a dead network mount included); empty when it cannot be read.
std::string executablePath();

// `path` with every link and "." or ".." resolved; empty when it does not exist.
std::string realPath(const std::string& path);

} // namespace orb
