/*
 * Shows the emulated screen in an SDL window and passes the window's events on as BIOS keys and
 * pointer positions. openWindowDisplay builds the window, renderer and streaming texture and hands
 * them to an SdlDisplay, which destroys them at its end. present uploads a changed frame to the
 * texture and draws it, while pump takes in events and redraws the last picture after an expose or
 * resize. Both sides share the pointer position and the frame height, so mouse and picture use the
 * same scaling.
 */
#include <SDL.h>
#include <algorithm>
#include <array>
#include <optional>

#include "orb_icon.h" // generated at build time by tools/icongen
#include "platform/display.h"
#include "platform/sdl_input.h"

namespace orb {

namespace {

// The bits are those of the DOS mouse driver. Another button gives 0, which leaves the button
// state as it was when set or cleared.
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
    SdlDisplay(SDL_Window* window, SDL_Renderer* renderer, SDL_Texture* texture)
        : window_(window), renderer_(renderer), texture_(texture) {
        // Packed once as opaque ARGB8888, the texture's format, so that upload only looks pixels
        // up: red 0xAA, green 0x55 and blue 0 give 0xFFAA5500.
        for (int i = 0; i < 16; ++i)
            palette_[i] = 0xFF000000u | uint32_t{kEgaPalette[i].r} << 16 |
                          uint32_t{kEgaPalette[i].g} << 8 | kEgaPalette[i].b;
    }

    ~SdlDisplay() override {
        // Children go before their parents: the texture belongs to the renderer, and the renderer
        // draws into the window.
        SDL_DestroyTexture(texture_);
        SDL_DestroyRenderer(renderer_);
        SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        // The window was SDL's only use: shut it down whole, with the session bus it opened.
        if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
    }

    void present(const Framebuffer& frame, bool pointerVisible, int pointerX,
                 int pointerY) override {
        if (frame.graphics && !shown_) {
            SDL_ShowWindow(window_); // the window comes up with the first graphics screen
            SDL_RaiseWindow(window_);
            shown_ = true;
        }
        graphics_ = frame.graphics;
        if (frame.graphics && (frame.generation != uploaded_ || frame.height != frameHeight_))
            upload(frame);
        // Comes after the upload, because placing the pointer needs the height of the frame now
        // shown.
        showPointer(pointerVisible, pointerX, pointerY);
        render();
    }

    void pump(DisplayInput& input) override {
        // Cleared before the held release is handled, or that release would be held back again.
        pressedThisPump_ = 0;
        // The held release goes ahead of the events still queued in SDL, which keeps the input in
        // order.
        if (held_) {
            SDL_Event event = *held_;
            held_.reset();
            if (!handle(event, input)) return;
        }
        SDL_Event event;
        while (SDL_PollEvent(&event))
            if (!handle(event, input)) break;
        if (redraw_) render();
    }

    bool isWindow() const override { return true; }

  private:
    // Takes one event in; false when the rest must wait for the next pump.
    bool handle(const SDL_Event& event, DisplayInput& input) {
        switch (event.type) {
        case SDL_QUIT:
            input.closed();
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
                // Left pressed and released within one pump: this pump reports buttons 1 and stops
                // with the later events still queued, and the next one starts with the release and
                // reports 0.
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

    // Mouse events come in window units, so the size is asked of the window; render asks the
    // renderer, whose output is measured in pixels.
    void pointerAt(int windowX, int windowY) {
        int w = 640, h = 480;
        SDL_GetWindowSize(window_, &w, &h);
        pointer_ = screenPoint(frameView(w, h), frameHeight_, windowX, windowY);
    }

    void upload(const Framebuffer& frame) {
        void* pixels = nullptr;
        int pitch = 0;
        // On failure uploaded_ keeps its old value, so a new generation is tried again at the next
        // present.
        if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0) return;
        // The texture is 640 by 480, so rows and columns beyond that are cut off.
        int rows = std::min(frame.height, 480);
        int columns = std::min(frame.width, 640);
        for (int y = 0; y < rows; ++y) {
            // The pitch is in bytes and may be more than 640 * 4, so each row is found by byte
            // offset before the cast to pixels.
            auto* out = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + y * pitch);
            const uint8_t* in = frame.pixels.data() + static_cast<size_t>(y) * frame.width;
            // Masking to four bits keeps the index within the 16 palette entries.
            for (int x = 0; x < columns; ++x)
                out[x] = palette_[in[x] & 0x0F];
        }
        SDL_UnlockTexture(texture_);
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
        // pointer_ holds the last position taken from the mouse or set here, so a difference means
        // the program moved the pointer. Without mouse focus nothing is warped, which leaves the
        // pointer alone while it is over another window.
        if (visible && focused && (x != pointer_.x || y != pointer_.y)) {
            int w = 640, h = 480;
            SDL_GetWindowSize(window_, &w, &h);
            ScreenPoint at = windowPoint(frameView(w, h), frameHeight_, x, y);
            SDL_WarpMouseInWindow(window_, at.x, at.y);
            // Remembered so that the next present with the same position does not warp again.
            pointer_ = {x, y};
        }
    }

    void render() {
        redraw_ = false;
        int w = 640, h = 480;
        SDL_GetRendererOutputSize(renderer_, &w, &h);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        // Outside graphics mode the window stays black.
        if (graphics_) {
            FrameView view = frameView(w, h);
            // Only the rows in use are copied. A 350-row frame is stretched over the same 4:3 area
            // as a 480-row one.
            SDL_Rect source{0, 0, 640, frameHeight_};
            SDL_Rect target{view.x, view.y, view.w, view.h};
            SDL_RenderCopy(renderer_, texture_, &source, &target);
        }
        SDL_RenderPresent(renderer_);
    }

    SDL_Window* window_;
    SDL_Renderer* renderer_;
    SDL_Texture* texture_;
    std::array<uint32_t, 16> palette_{};
    bool shown_ = false, graphics_ = false, redraw_ = false;
    // SDL starts with its cursor shown, so the first hidden pointer counts as a change.
    bool pointerShown_ = true;
    // Stands for no upload yet, so the first graphics frame differs from it and is uploaded.
    uint64_t uploaded_ = UINT64_MAX;
    int frameHeight_ = 480;
    int buttons_ = 0, pressedThisPump_ = 0;
    ScreenPoint pointer_;
    std::optional<SDL_Event> held_;
};

} // namespace

// Returns null with `error` set on failure, after undoing what it had set up. On success the video
// subsystem is left for the SdlDisplay destructor to close.
std::unique_ptr<Display> openWindowDisplay(const std::string& title, std::string& error) {
    // SDL reads this hint when a texture is created, so it has to be set before that.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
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
    // The largest whole multiple that fits the first display: a usable area of 1920 by 1040 gives
    // min(3, 2) = 2, a window of 1280 by 960. A smaller display still gets 1.
    int scale = 1;
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0)
        scale = std::max(1, std::min(usable.w / 640, usable.h / 480));
    SDL_Window* window =
        SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640 * scale,
                         480 * scale, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
    if (window && !renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    SDL_Texture* texture = renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                                        SDL_TEXTUREACCESS_STREAMING, 640, 480)
                                    : nullptr;
    if (!texture) {
        // Read before the clean-up, whose own SDL calls could replace the message.
        error = SDL_GetError();
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    SDL_SetWindowMinimumSize(window, 320, 240);
    // The surface borrows the icon array without copying it, and SDL_SetWindowIcon makes its own
    // copy, so the surface can be freed at once. If no surface can be made, the window just goes
    // without this icon.
    if (SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
            const_cast<uint32_t*>(kOrbIconPixels), kOrbIconSize, kOrbIconSize, 32, kOrbIconSize * 4,
            SDL_PIXELFORMAT_ARGB8888)) {
        SDL_SetWindowIcon(window, icon);
        SDL_FreeSurface(icon);
    }
    SDL_StopTextInput(); // keys are read as key presses; no input method in between
    return std::make_unique<SdlDisplay>(window, renderer, texture);
}

} // namespace orb
