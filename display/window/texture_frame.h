#pragma once
#include <SDL.h>
#include <array>
#include <cstdint>
#include <vector>

#include "display/framebuffer.h"
#include "display/window/sdl_input.h"

namespace orb {

// Paints the framebuffer through SDL's renderer, for a window that has no surface of its own (a
// Wayland window: SDL gives it none without GL). The frame lives in a streaming texture; a present
// uploads only the rectangle that changed since the last one and draws the texture scaled by a
// whole number (nearest neighbour: the 16 colours stay exact) into the window's pixels, which on
// a scaled output are more than its size in points.
class TextureFrame {
  public:
    // Makes the window's renderer and the frame's texture; false (SDL_GetError says why) when
    // SDL can make none. Plain C calls only: it runs where a fault may jump out of it.
    static bool make(SDL_Window* window, SDL_Renderer** renderer, SDL_Texture** texture);
    // Takes both over.
    TextureFrame(SDL_Renderer* renderer, SDL_Texture* texture);
    ~TextureFrame();
    TextureFrame(const TextureFrame&) = delete;
    TextureFrame& operator=(const TextureFrame&) = delete;

    // Shows `frame`: nothing is drawn when no pixel changed, unless `whole`.
    void show(const Framebuffer& frame, bool whole);
    // True when `frame` is what the window shows.
    bool shows(const Framebuffer& frame) const;
    // Draws again what was shown last (the window was exposed or resized).
    void repaint();
    // The window's size in its own pixels.
    ScreenPoint pixels() const;

  private:
    void upload(const Framebuffer& frame, int x0, int x1, int y0, int y1);

    SDL_Renderer* renderer_;
    SDL_Texture* texture_; // 640 x 480, ARGB
    std::array<uint32_t, 16> palette_{};
    std::vector<uint8_t> shown_ = std::vector<uint8_t>(640 * 480, 0); // colour numbers
    int columns_ = 640, rows_ = 480;
    bool showsGraphics_ = false;
};

} // namespace orb
