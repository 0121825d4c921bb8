// The entry of the window module (orb-window.so), which the program loads only for a window, so
// that no other run pays for SDL and the libraries it brings.
#include "display/window/sdl_display.h"

extern "C" __attribute__((visibility("default"))) orb::Display* orbOpenWindow(const char* title,
                                                                              std::string* error) {
    return orb::openSdlWindow(title, *error).release();
}
