#include <cstdlib>
#include <dlfcn.h>
#include <string>
#include <unistd.h>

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

// The window module lies beside the binary in the build tree and in lib/orb/ when installed.
// It is loaded once and stays: the display it made lives in it.
std::unique_ptr<Display> openWindowDisplay(const std::string& title, std::string& error) {
    // Without a display to show it on, SDL is not even loaded (its attempts would only print
    // noise): unless a video driver was asked for by name.
    if (!set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("SDL_VIDEODRIVER")) {
        error = "no display: neither DISPLAY nor WAYLAND_DISPLAY is set";
        return nullptr;
    }
    using Open = Display* (*)(const char*, std::string*);
    static Open open = nullptr;
    if (!open) {
        std::string dir = executableDirectory();
        void* module = nullptr;
        std::string why;
        for (const std::string& path :
             {dir + "/orb-window.so", dir + "/../lib/orb/orb-window.so"}) {
            module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (module) break;
            if (why.empty() || access(path.c_str(), F_OK) == 0) why = dlerror();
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
