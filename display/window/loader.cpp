#include <cstdlib>
#include <dlfcn.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "display/window/loader.h"
#include "os/paths.h"

namespace orb {

namespace {

std::string executableDirectory() {
    std::string exe = executablePath();
    size_t slash = exe.rfind('/');
    return slash == std::string::npos ? "." : exe.substr(0, slash);
}

bool set(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

} // namespace

std::vector<std::string> windowModulePaths() {
    std::string dir = executableDirectory();
    size_t slash = dir.rfind('/');
    std::string prefix = slash == std::string::npos ? dir + "/.." : dir.substr(0, slash);
    return {dir + "/orb-window.so", prefix + "/lib/orb/orb-window.so"};
}

// The module is loaded once and stays: the display it made lives in it.
std::unique_ptr<Display> openWindowDisplay(const std::string& title, std::string& error) {
    // Without a display to show it on, SDL is not even loaded (its attempts would only print
    // noise): unless a video driver was asked for by name.
    if (!set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("SDL_VIDEODRIVER")) {
        error = "no display is named: neither DISPLAY nor WAYLAND_DISPLAY is set";
        return nullptr;
    }
    // A Wayland socket named without a path lies in XDG_RUNTIME_DIR: without it there is none.
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (!set("DISPLAY") && !set("SDL_VIDEODRIVER") && wayland && wayland[0] != '/' &&
        !set("XDG_RUNTIME_DIR")) {
        error = "no display: WAYLAND_DISPLAY is set but XDG_RUNTIME_DIR is not";
        return nullptr;
    }
    using Open = Display* (*)(const char*, std::string*);
    static Open open = nullptr;
    if (!open) {
        void* module = nullptr;
        // Why each place failed (the loader's reason names the file), so that a person can see
        // every place the module was looked for.
        std::string why;
        for (const std::string& path : windowModulePaths()) {
            module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (module) break;
            const char* reason = dlerror();
            why += (why.empty() ? "" : "; ") + (reason ? std::string(reason) : path);
        }
        if (!module) {
            error = "cannot load the window module: " + why;
            return nullptr;
        }
        open = reinterpret_cast<Open>(dlsym(module, "orbOpenWindow"));
        if (!open) {
            error = "the window module has no entry: " + std::string(dlerror());
            return nullptr;
        }
    }
    return std::unique_ptr<Display>(open(title.c_str(), &error));
}

} // namespace orb
