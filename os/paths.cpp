/*
 * Resolves paths through std::filesystem, turning reported errors into empty strings rather than
 * exceptions.
 */
#include "os/paths.h"

#include <filesystem>

namespace orb {

std::string executablePath() {
    std::error_code error;
    // Reads only the link's text, without looking up the target it names.
    std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.string();
}

std::string realPath(const std::string& path) {
    if (path.empty()) return {};
    std::error_code error;
    std::filesystem::path real = std::filesystem::canonical(path, error);
    return error ? std::string() : real.string();
}

} // namespace orb
