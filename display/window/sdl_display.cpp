#include "display/window/sdl_display.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <poll.h>

#include "display/window/sdl_input.h"
#include "orb_icon.h" // generated at build time by tools/icongen

// Last: Xlib's macros (None, Status, Bool ...) must not meet the program's headers.
#include <SDL.h>
#include <SDL_syswm.h>

namespace orb {

namespace {

// The X connection ended under us (the server went away, or another client had it killed).
// Xlib reports it here; returning, rather than ending the process, leaves the connection dead
// and every later call on it returns at once.
bool gXConnectionLost = false;

int onXIOError(::Display*) {
    gXConnectionLost = true;
    return 0;
}

void onXIOExit(::Display*, void*) {
    gXConnectionLost = true;
}

// A request on a window that another client destroyed fails; the window's end is reported from
// its DestroyNotify, and nothing is printed.
int onXError(::Display*, XErrorEvent*) {
    return 0;
}

int buttonBit(uint8_t sdlButton) {
    switch (sdlButton) {
    case SDL_BUTTON_LEFT:
        return 1;
    case SDL_BUTTON_RIGHT:
        return 2;
    case SDL_BUTTON_MIDDLE:
        return 4;
    default:
        return 0;
    }
}

class SdlDisplay : public Display {
  public:
    SdlDisplay(SDL_Window* window, SDL_Surface* frame) : window_(window), frame_(frame) {
        for (int i = 0; i < 16; ++i)
            palette_[i] =
                SDL_MapRGB(frame_->format, kEgaPalette[i].r, kEgaPalette[i].g, kEgaPalette[i].b);
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (SDL_GetWindowWMInfo(window_, &info) && info.subsystem == SDL_SYSWM_X11) {
            xDisplay_ = info.info.x11.display;
            xWindow_ = info.info.x11.window;
            XSetIOErrorHandler(onXIOError);
            XSetIOErrorExitHandler(xDisplay_, onXIOExit, nullptr);
            XSetErrorHandler(onXError);
            SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE); // to see the window destroyed
        }
    }

    ~SdlDisplay() override {
        // A dead connection is left alone: closing it would only report the loss again.
        if (gXConnectionLost) return;
        SDL_FreeSurface(frame_);
        SDL_DestroyWindow(window_);
        // A window destroyed from outside fails to be destroyed again: that error is taken here,
        // while our handler is still in place, not at SDL's closing of the connection.
        if (xDisplay_) XSync(xDisplay_, False);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        // The window was SDL's only use: shut it down whole, with the session bus it opened.
        if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
    }

    void present(const Framebuffer& frame, bool pointerVisible, int pointerX,
                 int pointerY) override {
        if (gXConnectionLost || windowGone_) return;
        if (frame.graphics && !shown_) {
            SDL_ShowWindow(window_); // the window comes up with the first graphics screen
            SDL_RaiseWindow(window_);
            shown_ = true;
        }
        graphics_ = frame.graphics;
        if (frame.graphics && (frame.generation != uploaded_ || frame.height != frameHeight_))
            upload(frame);
        showPointer(pointerVisible, pointerX, pointerY);
        render();
    }

    void pump(DisplayInput& input) override {
        pressedThisPump_ = 0;
        if (held_) {
            SDL_Event event = *held_;
            held_.reset();
            if (!handle(event, input)) return;
        }
        SDL_Event event;
        while (!gXConnectionLost && SDL_PollEvent(&event))
            if (!handle(event, input)) break;
        if (gXConnectionLost) {
            input.ended("the display went away", 1);
            return;
        }
        if (redraw_ && !windowGone_) render();
    }

    // Blocks on the X connection itself, so nothing but input (or a signal) wakes the program.
    void waitForInput(DisplayInput& input, int timeoutMs) override {
        bool queued = held_ || gXConnectionLost ||
                      SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0;
        if (!queued && xDisplay_) {
            // Events Xlib already read would not wake poll(): look at its queue first.
            if (XEventsQueued(xDisplay_, QueuedAfterFlush) == 0 && !gXConnectionLost) {
                pollfd connection{ConnectionNumber(xDisplay_), POLLIN, 0};
                poll(&connection, 1, timeoutMs); // a signal ends it early: the caller looks why
            }
        } else if (!queued) {
            // SDL's own wait goes on through signals: a short one lets the caller look for them.
            SDL_WaitEventTimeout(nullptr, std::min(timeoutMs, 250));
        }
        pump(input);
    }

    bool isWindow() const override { return true; }

  private:
    // Takes one event in; false when the rest must wait for the next pump.
    bool handle(const SDL_Event& event, DisplayInput& input) {
        switch (event.type) {
        case SDL_QUIT:
            input.closed();
            break;
        case SDL_SYSWMEVENT:
            if (event.syswm.msg->subsystem == SDL_SYSWM_X11 &&
                event.syswm.msg->msg.x11.event.type == DestroyNotify &&
                event.syswm.msg->msg.x11.event.xdestroywindow.window == xWindow_) {
                windowGone_ = true;
                input.ended("the window was closed from outside", 0);
                return false;
            }
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) input.closed();
            if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                redraw_ = true;
            break;
        case SDL_KEYDOWN:
            if (std::optional<uint16_t> key = biosKey(event.key.keysym)) input.key(*key);
            break;
        case SDL_MOUSEMOTION:
            pointerAt(event.motion.x, event.motion.y);
            input.pointer(pointer_.x, pointer_.y, buttons_);
            break;
        case SDL_MOUSEBUTTONDOWN:
            pointerAt(event.button.x, event.button.y);
            buttons_ |= buttonBit(event.button.button);
            pressedThisPump_ |= buttonBit(event.button.button);
            input.pointer(pointer_.x, pointer_.y, buttons_);
            break;
        case SDL_MOUSEBUTTONUP:
            // A click shorter than a pump would never be seen by a program that polls the
            // buttons: the release waits for the next pump.
            if (pressedThisPump_ & buttonBit(event.button.button)) {
                held_ = event;
                pressedThisPump_ = 0;
                return false;
            }
            pointerAt(event.button.x, event.button.y);
            buttons_ &= ~buttonBit(event.button.button);
            input.pointer(pointer_.x, pointer_.y, buttons_);
            break;
        default:
            break;
        }
        return true;
    }

    void pointerAt(int windowX, int windowY) {
        int w = 640, h = 480;
        SDL_GetWindowSize(window_, &w, &h);
        pointer_ = screenPoint(frameView(w, h), frameHeight_, windowX, windowY);
    }

    void upload(const Framebuffer& frame) {
        int rows = std::min(frame.height, 480);
        int columns = std::min(frame.width, 640);
        SDL_LockSurface(frame_);
        for (int y = 0; y < rows; ++y) {
            auto* out = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(frame_->pixels) +
                                                    y * frame_->pitch);
            const uint8_t* in = frame.pixels.data() + static_cast<size_t>(y) * frame.width;
            for (int x = 0; x < columns; ++x)
                out[x] = palette_[in[x] & 0x0F];
        }
        SDL_UnlockSurface(frame_);
        uploaded_ = frame.generation;
        frameHeight_ = rows;
    }

    void showPointer(bool visible, int x, int y) {
        if (visible != pointerShown_) {
            SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
            pointerShown_ = visible;
        }
        // The driver moved the pointer itself (a reset centres it): the system pointer follows.
        bool focused = SDL_GetWindowFlags(window_) & SDL_WINDOW_MOUSE_FOCUS;
        if (visible && focused && (x != pointer_.x || y != pointer_.y)) {
            int w = 640, h = 480;
            SDL_GetWindowSize(window_, &w, &h);
            ScreenPoint at = windowPoint(frameView(w, h), frameHeight_, x, y);
            SDL_WarpMouseInWindow(window_, at.x, at.y);
            pointer_ = {x, y};
        }
    }

    void render() {
        redraw_ = false;
        SDL_Surface* window = SDL_GetWindowSurface(window_);
        if (!window) return;
        SDL_FillRect(window, nullptr, SDL_MapRGB(window->format, 0, 0, 0));
        if (graphics_) {
            // Whole multiples of the pixel (nearest neighbour): sharp, exact colours.
            FrameView view = frameView(window->w, window->h);
            SDL_Rect source{0, 0, 640, frameHeight_};
            SDL_Rect target{view.x, view.y, view.w, view.h};
            SDL_BlitScaled(frame_, &source, window, &target);
        }
        SDL_UpdateWindowSurface(window_);
    }

    SDL_Window* window_;
    SDL_Surface* frame_; // 640 x 480 in the window surface's pixel format
    std::array<uint32_t, 16> palette_{};
    ::Display* xDisplay_ = nullptr;
    ::Window xWindow_ = 0;
    bool shown_ = false, graphics_ = false, redraw_ = false, windowGone_ = false;
    bool pointerShown_ = true;
    uint64_t uploaded_ = UINT64_MAX;
    int frameHeight_ = 480;
    int buttons_ = 0, pressedThisPump_ = 0;
    ScreenPoint pointer_;
    std::optional<SDL_Event> held_;
};

// SDL's own log lines ("XDG_RUNTIME_DIR is invalid ...") are not for the user: a failure is
// reported once, by the program, from SDL_GetError.
void quietLog(void*, int, SDL_LogPriority, const char*) {}

} // namespace

std::unique_ptr<Display> openSdlWindow(const std::string& title, std::string& error) {
    SDL_LogSetOutputFunction(quietLog, nullptr);
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1"); // the program handles its own signals
    // The frame is small and changes seldom: the window's own surface (shared memory with the X
    // server) shows it without loading GL, its threads or its megabytes.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = SDL_GetError();
        return nullptr;
    }
    // Without a display SDL falls back to drivers that show nothing; a window nobody can see
    // is no window, unless those drivers were asked for by name.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0) &&
        !(asked && SDL_strcmp(asked, driver) == 0)) {
        error = "no display to show a window on";
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    int scale = 1;
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0)
        scale = std::max(1, std::min(usable.w / 640, usable.h / 480));
    SDL_Window* window =
        SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640 * scale,
                         480 * scale, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    SDL_Surface* surface = window ? SDL_GetWindowSurface(window) : nullptr;
    SDL_Surface* frame =
        surface ? SDL_CreateRGBSurfaceWithFormat(0, 640, 480, 32, surface->format->format)
                : nullptr;
    if (!frame) {
        error = SDL_GetError();
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    SDL_SetSurfaceBlendMode(frame, SDL_BLENDMODE_NONE);
    SDL_SetWindowMinimumSize(window, 320, 240);
    if (SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
            const_cast<uint32_t*>(kOrbIconPixels), kOrbIconSize, kOrbIconSize, 32, kOrbIconSize * 4,
            SDL_PIXELFORMAT_ARGB8888)) {
        SDL_SetWindowIcon(window, icon);
        SDL_FreeSurface(icon);
    }
    SDL_StopTextInput(); // keys are read as key presses; no input method in between
    return std::make_unique<SdlDisplay>(window, frame);
}

} // namespace orb
