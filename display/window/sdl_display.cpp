#include "display/window/sdl_display.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <optional>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include "display/window/fault_guard.h"
#include "display/window/sdl_input.h"
#include "display/window/texture_frame.h"
#include "display/window/x_frame.h"
#include "orb_icon.h" // generated at build time by tools/icongen

// Last: Xlib's macros (None, Status, Bool ...) must not meet the program's headers.
#include <SDL.h>
#include <SDL_syswm.h>

namespace orb {

namespace {

// The X connection ended under us (the server went away, or another client had it killed).
// Xlib reports it here; returning, rather than ending the process, leaves the connection dead
// and every later call on it returns at once. That needs the connection's own exit handler,
// which can only be set once SDL has opened the connection. Where SDL waits for an event of the
// window's (while the window is opened, first shown, or closed) a loss jumps back out of SDL
// instead: Xlib would end the process once this handler returns, or, past it, SDL would wait on
// the dead connection for good, spinning. SDL, left as the loss found it, is never called again.
bool gXConnectionLost = false;
bool gExitHandled = false; // the connection's own exit handler is in place
volatile bool gGuarded = false;
pthread_t gGuardedThread;
jmp_buf gGuardLost;

int onXIOError(::Display*) {
    gXConnectionLost = true;
    if (gGuarded && pthread_equal(pthread_self(), gGuardedThread)) {
        gGuarded = false;
        longjmp(gGuardLost, 1);
    }
    if (!gExitHandled) {
        // Another thread of SDL's lost it: Xlib ends the process now; say why, in our words.
        static const char kLine[] = "orb: the display went away\n";
        ssize_t ignored = write(STDERR_FILENO, kLine, sizeof kLine - 1);
        (void)ignored;
    }
    return 0;
}

// From here until gGuarded is set back, a loss on this thread jumps to the caller's setjmp.
void enterGuard() {
    gGuardedThread = pthread_self();
    gGuarded = true;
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

// Closes the window and SDL's video, as far as the connection lets it: a loss on the way jumps
// back here (nothing in this function may own a C++ object).
void closeGuarded(SDL_Window* window, SDL_Surface* frame, ::Display* xDisplay) {
    if (setjmp(gGuardLost) != 0) return;
    enterGuard();
    SDL_FreeSurface(frame);
    SDL_DestroyWindow(window);
    // A window destroyed from outside fails to be destroyed again: that error is taken here,
    // while our handler is still in place, not at SDL's closing of the connection.
    if (xDisplay) XSync(xDisplay, False);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // The window was SDL's only use: shut it down whole, with the session bus it opened.
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
    gGuarded = false;
}

// Maps and raises the window, which SDL waits to see mapped; false when the connection was lost
// on the way.
bool showGuarded(SDL_Window* window) {
    if (setjmp(gGuardLost) != 0) return false;
    enterGuard();
    SDL_ShowWindow(window);
    SDL_RaiseWindow(window);
    gGuarded = false;
    return true;
}

// The window's X connection and window, when it has them.
struct XWindowOf {
    ::Display* display = nullptr;
    ::Window window = 0;
};

XWindowOf xWindowOf(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11)
        return {info.info.x11.display, info.info.x11.window};
    return {};
}

// Stores a pixel value of SDL's (SDL_MapRGB) in a pixel of `bytes` bytes, as SDL lays it out.
void storePixel(uint8_t* to, int bytes, uint32_t pixel) {
    switch (bytes) {
    case 1:
        *to = static_cast<uint8_t>(pixel);
        break;
    case 2: {
        const auto value = static_cast<uint16_t>(pixel);
        std::memcpy(to, &value, 2);
        break;
    }
    case 3: // the three low bytes of the value, in the machine's order
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(to, &pixel, 3);
        } else {
            to[0] = static_cast<uint8_t>(pixel >> 16);
            to[1] = static_cast<uint8_t>(pixel >> 8);
            to[2] = static_cast<uint8_t>(pixel);
        }
        break;
    default:
        std::memcpy(to, &pixel, 4);
        break;
    }
}

// The Wayland connection of a window: its socket, and whether it broke (the compositor went
// away). SDL tells a broken one only as a quit event, which a close asks for too, and calling SDL
// on it can hang (libdecor waits on the connection's lock for good): the Wayland library, which
// SDL loaded, and the socket itself know.
struct WaylandConnection {
    wl_display* display = nullptr;
    int socket = -1;
    int (*getError)(wl_display*) = nullptr;

    explicit WaylandConnection(SDL_Window* window) {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WAYLAND) return;
        void* library = dlopen("libwayland-client.so.0", RTLD_LAZY | RTLD_NOLOAD);
        if (!library) return;
        auto getFd = reinterpret_cast<int (*)(wl_display*)>(dlsym(library, "wl_display_get_fd"));
        getError = reinterpret_cast<int (*)(wl_display*)>(dlsym(library, "wl_display_get_error"));
        display = info.info.wl.display;
        socket = getFd ? getFd(display) : -1;
        dlclose(library); // SDL holds it loaded
    }

    bool lost() const {
        if (display && getError && getError(display) != 0) return true;
        if (socket < 0) return false;
        pollfd peer{socket, 0, 0};
        return poll(&peer, 1, 0) == 1 && (peer.revents & (POLLHUP | POLLERR)) != 0;
    }
};

// Shows the frame through X requests of its own (`xFrame`), through SDL's renderer where the
// window is no X window (`textureFrame`, Wayland), or, in an X window of a kind the painter does
// not paint, through SDL's window surface (`frame`, a 640 x 480 copy in the window's pixel
// format).
class SdlDisplay : public Display {
  public:
    SdlDisplay(SDL_Window* window, SDL_Surface* frame, std::unique_ptr<XFrame> xFrame,
               std::unique_ptr<TextureFrame> textureFrame)
        : window_(window), frame_(frame), xFrame_(std::move(xFrame)),
          textureFrame_(std::move(textureFrame)) {
        if (textureFrame_) wayland_.emplace(window_);
        SDL_GetWindowSize(window_, &size_.x, &size_.y);
        if (frame_)
            for (int i = 0; i < 16; ++i)
                palette_[i] = SDL_MapRGB(frame_->format, kEgaPalette[i].r, kEgaPalette[i].g,
                                         kEgaPalette[i].b);
        XWindowOf x = xWindowOf(window_);
        if (x.display) {
            xDisplay_ = x.display;
            xWindow_ = x.window;
            XSetIOErrorHandler(onXIOError);
            XSetIOErrorExitHandler(xDisplay_, onXIOExit, nullptr);
            XSetErrorHandler(onXError);
            SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE); // to see the window destroyed
        }
    }

    ~SdlDisplay() override {
        xFrame_.reset(); // closes the painter's own connection, dead or not
        // A broken Wayland connection is left alone, as a dead X one: SDL would wait on it.
        if (wayland_ && (waylandGone_ || wayland_->lost())) {
            (void)textureFrame_.release();
            return;
        }
        textureFrame_.reset(); // before the window it draws in
        // A dead connection is left alone: closing it would only report the loss again.
        if (gXConnectionLost) return;
        closeGuarded(window_, frame_, xDisplay_);
    }

    void present(const Framebuffer& frame, bool pointerVisible, int pointerX,
                 int pointerY) override {
        if (gXConnectionLost || windowGone_) return;
        if (frame.graphics && !shown_) {
            // The window comes up with the first graphics screen.
            shown_ = true;
            if (!showGuarded(window_)) return;
            sdlQueued_ = true; // SDL waited for the window on the connection
            SDL_GetWindowSize(window_, &size_.x, &size_.y);
        }
        graphics_ = frame.graphics;
        if (xFrame_) {
            if (frame.graphics) frameHeight_ = std::min(frame.height, 480);
            xFrame_->show(frame, size_.x, size_.y, false);
            showPointer(pointerVisible, pointerX, pointerY);
            return;
        }
        if (textureFrame_) {
            if (frame.graphics) frameHeight_ = std::min(frame.height, 480);
            textureFrame_->show(frame, false);
            showPointer(pointerVisible, pointerX, pointerY);
            return;
        }
        if (frame.graphics && (frame.generation != uploaded_ || frame.height != frameHeight_))
            upload(frame);
        showPointer(pointerVisible, pointerX, pointerY);
        render();
    }

    void pump(DisplayInput& input) override {
        if (xFrame_) xFrame_->flush(); // what was drawn goes out when input is taken
        pressedThisPump_ = 0;
        if (held_) {
            SDL_Event event = *held_;
            held_.reset();
            if (!handle(event, input)) return;
        }
        if (wayland_ && !waylandGone_ && wayland_->lost()) waylandGone_ = true;
        if (waylandGone_) {
            input.ended("the display went away", 1);
            return;
        }
        // One look at the connection, then SDL's queue: each SDL_PollEvent would look again.
        SDL_Event event;
        if (!gXConnectionLost) SDL_PumpEvents();
        sdlQueued_ = false;
        while (!gXConnectionLost &&
               SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
            if (!handle(event, input)) {
                sdlQueued_ = true; // the rest for the next pump
                break;
            }
        if (gXConnectionLost || waylandGone_) {
            input.ended("the display went away", 1);
            return;
        }
        if (redraw_ && !windowGone_) render();
    }

    // Blocks on the X connections themselves, so nothing but input (or a signal) wakes the
    // program. SDL's queue is looked at only where it may hold something, and Xlib's buffer is
    // flushed only when SDL made a request: a wake-up of the idle dashboard calls neither.
    void waitForInput(DisplayInput& input, int timeoutMs) override {
        if (xFrame_) xFrame_->flush();
        bool queued = held_ || gXConnectionLost ||
                      (sdlQueued_ && SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT,
                                                    SDL_LASTEVENT) > 0);
        if (!queued && xDisplay_) {
            if (NextRequest(xDisplay_) != flushedRequest_) {
                XFlush(xDisplay_); // also reads what has come in
                flushedRequest_ = NextRequest(xDisplay_);
            }
            // Events Xlib already read would not wake poll(): look at its queue first.
            if (QLength(xDisplay_) == 0 && !gXConnectionLost) {
                pollfd connections[2] = {{ConnectionNumber(xDisplay_), POLLIN, 0},
                                         {xFrame_ ? xFrame_->socket() : -1, POLLIN, 0}};
                // A signal ends it early: the caller looks why. Nothing came: nothing to take
                // in, and no look at the connection (each costs the system calls of a wake-up).
                const int ready = poll(connections, 2, timeoutMs);
                if (ready == 0) return;
                if (connections[1].revents != 0) xFrame_->drain();
                if (ready == 1 && connections[1].revents != 0) return;
            }
        } else if (!queued && wayland_ && wayland_->socket >= 0 && !waylandGone_ &&
                   !wayland_->lost() && !keyHeld()) {
            // As on X, the compositor's socket itself: only input (or a signal) wakes the
            // program. SDL first sends what was made and takes what was already read (a swap of
            // GL's buffers reads the socket too), so that nothing waits unseen in a queue.
            SDL_PumpEvents();
            if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 0) {
                pollfd connection{wayland_->socket, POLLIN, 0};
                if (poll(&connection, 1, timeoutMs) == 0) return;
            }
        } else if (!queued && !(wayland_ && (waylandGone_ || wayland_->lost()))) {
            // SDL's own wait goes on through signals: a short one lets the caller look for them.
            // On Wayland a held key is repeated by SDL itself, in this wait.
            SDL_WaitEventTimeout(nullptr, std::min(timeoutMs, 250));
        }
        pump(input);
    }

    bool shows(const Framebuffer& frame) const override {
        if (textureFrame_) return !waylandGone_ && !redraw_ && textureFrame_->shows(frame);
        return xFrame_ && !gXConnectionLost && !windowGone_ && !redraw_ && xFrame_->shows(frame);
    }

    bool isWindow() const override { return true; }

  private:
    // Whether a key is down: on Wayland SDL repeats it, so its wait must be SDL's.
    static bool keyHeld() {
        int count = 0;
        const Uint8* keys = SDL_GetKeyboardState(&count);
        return keys && std::memchr(keys, 1, static_cast<size_t>(count)) != nullptr;
    }

    // Takes one event in; false when the rest must wait for the next pump.
    bool handle(const SDL_Event& event, DisplayInput& input) {
        switch (event.type) {
        case SDL_QUIT:
            // A Wayland compositor that went away is told as a quit, too.
            if (wayland_ && wayland_->lost()) {
                waylandGone_ = true;
                input.ended("the display went away", 1);
                return false;
            }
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
            if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                size_ = {event.window.data1, event.window.data2};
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
        if (textureFrame_) {
            // SDL gives points; the picture is placed in the window's pixels (more on a scaled
            // output).
            const ScreenPoint pixels = textureFrame_->pixels();
            pointer_ = screenPoint(frameView(pixels.x, pixels.y), frameHeight_,
                                   windowX * pixels.x / std::max(1, size_.x),
                                   windowY * pixels.y / std::max(1, size_.y));
            return;
        }
        pointer_ = screenPoint(frameView(size_.x, size_.y), frameHeight_, windowX, windowY);
    }

    // The frame is kept in the window's own pixel format, which is 1 to 4 bytes a pixel as the
    // display's depth gives it (16 bits on a 15- or 16-bit X display): each pixel is written at
    // its size, so that the scaled copy to the window converts nothing.
    void upload(const Framebuffer& frame) {
        int rows = std::min(frame.height, 480);
        int columns = std::min(frame.width, 640);
        const int bytes = frame_->format->BytesPerPixel;
        SDL_LockSurface(frame_);
        for (int y = 0; y < rows; ++y) {
            uint8_t* out = static_cast<uint8_t*>(frame_->pixels) + y * frame_->pitch;
            const uint8_t* in = frame.pixels.data() + static_cast<size_t>(y) * frame.width;
            for (int x = 0; x < columns; ++x, out += bytes)
                storePixel(out, bytes, palette_[in[x] & 0x0F]);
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
        if (visible && (x != pointer_.x || y != pointer_.y) &&
            (SDL_GetWindowFlags(window_) & SDL_WINDOW_MOUSE_FOCUS)) {
            ScreenPoint at = windowPoint(frameView(size_.x, size_.y), frameHeight_, x, y);
            if (textureFrame_) {
                const ScreenPoint pixels = textureFrame_->pixels();
                at = windowPoint(frameView(pixels.x, pixels.y), frameHeight_, x, y);
                at = {at.x * size_.x / std::max(1, pixels.x),
                      at.y * size_.y / std::max(1, pixels.y)};
            }
            SDL_WarpMouseInWindow(window_, at.x, at.y);
            pointer_ = {x, y};
        }
    }

    void render() {
        redraw_ = false;
        if (textureFrame_) {
            textureFrame_->repaint();
            return;
        }
        if (xFrame_) {
            // Exposed or resized: shown now, not when the program next blocks.
            xFrame_->repaint(size_.x, size_.y);
            xFrame_->flush();
            return;
        }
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
    SDL_Surface* frame_; // 640 x 480 in the window surface's pixel format, or nullptr
    std::unique_ptr<XFrame> xFrame_;
    std::unique_ptr<TextureFrame> textureFrame_;
    std::optional<WaylandConnection> wayland_; // a Wayland window's connection
    bool waylandGone_ = false;                 // the compositor went away
    std::array<uint32_t, 16> palette_{};
    ::Display* xDisplay_ = nullptr;
    ::Window xWindow_ = 0;
    bool shown_ = false, graphics_ = false, redraw_ = false, windowGone_ = false;
    bool pointerShown_ = true;
    uint64_t uploaded_ = UINT64_MAX;
    int frameHeight_ = 480;
    int buttons_ = 0, pressedThisPump_ = 0;
    ScreenPoint pointer_;
    ScreenPoint size_{640, 480}; // the window's, as SDL last reported it
    // Whether SDL's queue may hold events not yet taken in: true after a pump left some, or
    // after a call of SDL's that may have read the connection.
    bool sdlQueued_ = true;
    // Xlib's number of the next request when its buffer was last flushed.
    unsigned long flushedRequest_ = 0;
    std::optional<SDL_Event> held_;
};

// SDL's own log lines ("XDG_RUNTIME_DIR is invalid ...") are not for the user: a failure is
// reported once, by the program, from SDL_GetError.
void quietLog(void*, int, SDL_LogPriority, const char*) {}

} // namespace

namespace {

// The step of the opening that failed.
enum class Failed { Nothing, Video, Window, Surface };

// What the guarded opening made, or why it made nothing.
struct Opened {
    SDL_Window* window = nullptr;
    SDL_Surface* frame = nullptr;
    XFrame* xFrame = nullptr;         // the X requests that paint an X window; owned by the caller
    SDL_Renderer* renderer = nullptr; // with `texture`, what draws a window that is no X window
    SDL_Texture* texture = nullptr;
    Failed failed = Failed::Nothing;
    char sdlText[256] = ""; // SDL's reason, when it gave one
    bool noDisplay = false; // SDL fell back to a driver that shows nothing
    bool lost = false;      // the display went away while the window was opened
    int fault = 0;          // the signal of a fault inside SDL
};

void failedAt(Opened* out, Failed step) {
    out->failed = step;
    SDL_strlcpy(out->sdlText, SDL_GetError(), sizeof out->sdlText);
}

// Opens SDL's video and the window. The X connection may be lost anywhere in here: Xlib then
// jumps back to the setjmp below, so nothing in this function may own a C++ object. A window
// that is no X window is drawn by SDL's renderer.
void openGuarded(const char* title, Opened* out) {
    if (setjmp(gGuardLost) != 0) {
        out->lost = true;
        return;
    }
    enterGuard();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        failedAt(out, Failed::Video);
        gGuarded = false;
        return;
    }
    // Without a display SDL falls back to drivers that show nothing; a window nobody can see
    // is no window, unless those drivers were asked for by name.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0) &&
        !(asked && SDL_strcmp(asked, driver) == 0)) {
        out->failed = Failed::Video;
        out->noDisplay = true;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        gGuarded = false;
        return;
    }
    const bool x11 = driver && SDL_strcmp(driver, "x11") == 0;
    int scale = 1;
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0)
        scale = std::max(1, std::min(usable.w / 640, usable.h / 480));
    // Elsewhere than on X the frame is drawn by SDL's renderer, in the window's own pixels: on a
    // scaled output more than its size in points. On Wayland that is GL, asked for with the
    // window (SDL would otherwise make the window again for it); a driver without GL (dummy,
    // offscreen) gets a window without it, and SDL's software renderer.
    const bool wayland = driver && SDL_strcmp(driver, "wayland") == 0;
    const Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE |
                         (x11 ? 0 : SDL_WINDOW_ALLOW_HIGHDPI) | (wayland ? SDL_WINDOW_OPENGL : 0);
    SDL_Window* window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          640 * scale, 480 * scale, flags);
    if (!window) {
        failedAt(out, Failed::Window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        gGuarded = false;
        return;
    }
    // An X window is painted with X requests of our own; only other X windows take SDL's
    // surface and a copy of the frame in its own format: the scaled copy to the window is then
    // a plain one. An indexed surface takes the window's palette, so that its colours are found
    // there.
    XWindowOf x = xWindowOf(window);
    XFrame* xFrame = x.display ? XFrame::open(x.display, x.window).release() : nullptr;
    SDL_Surface* surface = x.display && !xFrame ? SDL_GetWindowSurface(window) : nullptr;
    SDL_Surface* frame =
        surface ? SDL_CreateRGBSurfaceWithFormat(0, 640, 480, surface->format->BitsPerPixel,
                                                 surface->format->format)
                : nullptr;
    if (frame && surface->format->palette) SDL_SetSurfacePalette(frame, surface->format->palette);
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    if (x.display ? !xFrame && !frame : !TextureFrame::make(window, &renderer, &texture)) {
        failedAt(out, Failed::Surface);
        SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        gGuarded = false;
        return;
    }
    // From here a loss of the connection leaves it dead instead of ending the process.
    if (x.display) {
        XSetIOErrorExitHandler(x.display, onXIOExit, nullptr);
        gExitHandled = true;
    }
    gGuarded = false;
    out->window = window;
    out->frame = frame;
    out->xFrame = xFrame;
    out->renderer = renderer;
    out->texture = texture;
}

// openGuarded, with a fault inside SDL caught: `out->fault` tells it.
void openFaultGuarded(const char* title, Opened* out) {
    if (sigsetjmp(gFaultReturn, 1) != 0) {
        out->fault = disarmFaultGuard();
        gGuarded = false;
        return;
    }
    armFaultGuard();
    openGuarded(title, out);
    disarmFaultGuard();
}

bool named(const char* variable) {
    const char* value = SDL_getenv(variable);
    return value && *value;
}

// The video driver for SDL: X11 wherever an X display is named (the painter draws there, and
// Xwayland serves it on a Wayland desktop), else a Wayland compositor that can be reached; the
// user's SDL_VIDEODRIVER before both. Only the one driver is offered, so that SDL tries no other
// (the Wayland library would print its own complaint about XDG_RUNTIME_DIR). Returns the
// driver's name, or "" when SDL is left to choose.
std::string chooseVideoDriver() {
    if (named("SDL_VIDEODRIVER")) return SDL_getenv("SDL_VIDEODRIVER");
    const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
    const char* chosen =
        named("DISPLAY")                                                              ? "x11"
        : named("WAYLAND_DISPLAY") && (wayland[0] == '/' || named("XDG_RUNTIME_DIR")) ? "wayland"
                                                                                      : nullptr;
    if (!chosen) return "";
    SDL_SetHint(SDL_HINT_VIDEODRIVER, chosen);
    return chosen;
}

// Why no window was opened, in words: SDL says of a display it cannot reach only that its
// driver "is not available", and of some failures nothing at all.
std::string whyNoWindow(const Opened& opened, const std::string& driver) {
    const std::string sdl = opened.sdlText;
    const bool notAvailable = sdl.empty() || sdl.find("not available") != std::string::npos ||
                              sdl.find("No available video device") != std::string::npos;
    switch (opened.failed) {
    case Failed::Video:
        if (opened.noDisplay) return "no display to show a window on";
        if (driver == "x11" && notAvailable)
            return std::string("the X display '") + SDL_getenv("DISPLAY") +
                   "' refused the connection or cannot be reached";
        if (driver == "wayland" && notAvailable)
            return std::string("the Wayland compositor '") + SDL_getenv("WAYLAND_DISPLAY") +
                   "' cannot be reached";
        if (!driver.empty() && notAvailable)
            return "SDL has no video driver '" + driver + "' (SDL_VIDEODRIVER) that starts here";
        return sdl.empty() ? "SDL's video could not be started" : sdl;
    case Failed::Window:
        return sdl.empty() ? "the display gave no window" : "the display gave no window: " + sdl;
    case Failed::Surface: {
        const std::string what = driver == "x11" ? "the display" : "the compositor";
        return what + " offers no surface for the window" + (sdl.empty() ? "" : ": " + sdl);
    }
    case Failed::Nothing:
        break;
    }
    return sdl;
}

} // namespace

std::unique_ptr<Display> openSdlWindow(const std::string& title, std::string& error) {
    SDL_LogSetOutputFunction(quietLog, nullptr);
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1"); // the program handles its own signals
    // The frame is small and changes seldom: on X the window's own surface (shared memory with
    // the X server) shows it without loading GL, its threads or its megabytes.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    const std::string driver = chooseVideoDriver();
    // Keys are read as key presses, never as composed text, yet SDL opens Xlib's input method,
    // which reads the locale's whole compose table (a third of the start-up's work and some
    // hundred kilobytes kept): an empty one serves as well. Only Xlib reads it so: xkbcommon,
    // under Wayland, calls the same empty file an error.
    if (driver == "x11") setenv("XCOMPOSEFILE", "/dev/null", 1);
    // Elsewhere GL draws the frame; Mesa's software rasteriser would start a thread a processor
    // and its shader cache one more, for a texture drawn once a second. Unless the user says
    // otherwise, it draws on ORB's own thread and keeps no cache.
    if (driver != "x11") {
        setenv("LP_NUM_THREADS", "0", 0);
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    }
    // Our handler first, so that Xlib's own (a message and the end of the process) never runs.
    XSetIOErrorHandler(onXIOError);
    Opened opened;
    openFaultGuarded(title.c_str(), &opened);
    if (opened.fault) {
        std::string what = strsignal(opened.fault);
        if (!what.empty()) what[0] = static_cast<char>(std::tolower(what[0]));
        error = "SDL crashed while opening the window: " + what;
        return nullptr;
    }
    if (opened.lost) {
        error = "the display went away";
        return nullptr;
    }
    if (opened.failed != Failed::Nothing) {
        error = whyNoWindow(opened, driver);
        return nullptr;
    }
    std::unique_ptr<TextureFrame> textureFrame;
    if (opened.renderer)
        textureFrame = std::make_unique<TextureFrame>(opened.renderer, opened.texture);
    if (opened.frame) SDL_SetSurfaceBlendMode(opened.frame, SDL_BLENDMODE_NONE);
    SDL_SetWindowMinimumSize(opened.window, 320, 240);
    if (SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
            const_cast<uint32_t*>(kOrbIconPixels), kOrbIconSize, kOrbIconSize, 32, kOrbIconSize * 4,
            SDL_PIXELFORMAT_ARGB8888)) {
        SDL_SetWindowIcon(opened.window, icon);
        SDL_FreeSurface(icon);
    }
    SDL_StopTextInput(); // keys are read as key presses; no input method in between
    return std::make_unique<SdlDisplay>(opened.window, opened.frame,
                                        std::unique_ptr<XFrame>(opened.xFrame),
                                        std::move(textureFrame));
}

} // namespace orb
