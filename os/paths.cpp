/*
 * Looks up paths through the error_code overloads of std::filesystem, so a failed lookup gives an
 * empty string, not a filesystem exception; the module search starts from the executable's path.
 */
#include "os/paths.h"

#include <filesystem>

namespace orb {

std::string executablePath() {
    std::error_code error;
    std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.string();
}

std::string realPath(const std::string& path) {
    if (path.empty()) return {};
    std::error_code error;
    std::filesystem::path real = std::filesystem::canonical(path, error);
    return error ? std::string() : real.string();
}

std::vector<std::string> modulePaths(const std::string& file) {
    const std::string exe = executablePath();
    const size_t slash = exe.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : exe.substr(0, slash);
    const size_t up = dir.rfind('/');
    // For /opt/bin/orb, dir is /opt/bin and prefix /opt; an empty exe makes them "." and "./..",
    // relative to the working directory.
    const std::string prefix = up == std::string::npos ? dir + "/.." : dir.substr(0, up);
    return {dir + "/" + file, prefix + "/lib/orb/" + file};
}

} // namespace orb
