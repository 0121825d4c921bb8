#include "display/window/loader.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "os/module.h"
#include "os/paths.h"

namespace orb {

namespace {

bool set(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

} // namespace

std::vector<std::string> windowModulePaths() {
    return modulePaths("orb-window.so");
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
        open =
            reinterpret_cast<Open>(moduleEntry("orb-window.so", "orbOpenWindow", "window", error));
        if (!open) return nullptr;
    }
    return std::unique_ptr<Display>(open(title.c_str(), &error));
}

} // namespace orb
