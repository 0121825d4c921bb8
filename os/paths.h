#pragma once
#include <string>
#include <vector>

namespace orb {

// The path of the running executable, as the kernel knows it (it never waits on a filesystem,
// a dead network mount included); empty when it cannot be read.
std::string executablePath();

// Where one of orb's modules (`file`, such as "orb-window.so") may lie, in the order it is looked
// for: beside the binary (the build tree), then in lib/orb/ (installed).
std::vector<std::string> modulePaths(const std::string& file);

// `path` with every link and "." or ".." resolved; empty when it does not exist.
std::string realPath(const std::string& path);

} // namespace orb
