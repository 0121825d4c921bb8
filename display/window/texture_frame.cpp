/*
 * Shows a 16-colour frame in an SDL window through a streaming texture, sending only the rectangle
 * that changed. The renderer and texture are created first and then handed to the object, which
 * destroys them. Each graphics frame is compared with shown_, a copy of the colour indices last
 * written to the texture, and differences go through upload, which updates texture and copy
 * together, then repaint. A text frame is not drawn: the window just goes black.
 */
#include "display/window/texture_frame.h"

#include <algorithm>
#include <cstring>

#include "display/changed_columns.h"
#include "display/shown_pixels.h"

namespace orb {

// After a failure *renderer is null, so the caller has nothing to free; *texture is not written if
// the renderer itself could not be made.
bool TextureFrame::make(SDL_Window* window, SDL_Renderer** renderer, SDL_Texture** texture) {
    // Whole multiples of the pixel: sharp edges and exact colours.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    *renderer = SDL_CreateRenderer(window, -1, 0);
    if (!*renderer) return false;
    *texture = SDL_CreateTexture(*renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 640, 480);
    if (!*texture) {
        SDL_DestroyRenderer(*renderer);
        *renderer = nullptr;
        return false;
    }
    SDL_SetTextureBlendMode(*texture, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(*texture, SDL_ScaleModeNearest);
    return true;
}

TextureFrame::TextureFrame(SDL_Renderer* renderer, SDL_Texture* texture)
    : renderer_(renderer), texture_(texture) {
    // Packs each colour as opaque ARGB8888, matching the texture: r=0xAA, g=0x55, b=0 gives
    // 0xFFAA5500.
    for (int i = 0; i < 16; ++i)
        palette_[i] = 0xFF000000u | uint32_t{kEgaPalette[i].r} << 16 |
                      uint32_t{kEgaPalette[i].g} << 8 | kEgaPalette[i].b;
}

TextureFrame::~TextureFrame() {
    // The texture goes first, because destroying a renderer also frees its textures.
    SDL_DestroyTexture(texture_);
    SDL_DestroyRenderer(renderer_);
}

ScreenPoint TextureFrame::pixels() const {
    ScreenPoint size;
    if (SDL_GetRendererOutputSize(renderer_, &size.x, &size.y) != 0) size = {640, 480};
    return size;
}

void TextureFrame::show(const Framebuffer& frame, bool whole) {
    if (!frame.graphics) {
        if (showsGraphics_ || whole) {
            showsGraphics_ = false;
            repaint();
        }
        return;
    }
    const int columns = std::min(frame.width, 640), rows = std::min(frame.height, 480);
    // After text or a change of size, the old copy can't vouch for the whole area, so everything
    // is sent.
    if (!showsGraphics_ || columns != columns_ || rows != rows_) whole = true;
    showsGraphics_ = true;
    columns_ = columns;
    rows_ = rows;
    if (whole) {
        upload(frame, 0, columns, 0, rows);
        repaint();
        return;
    }
    // One rectangle around every pixel that differs from what is shown.
    int left = columns, right = 0, top = rows, bottom = 0;
    // The frame's changed box is clipped to the visible area; its right and bottom edges are
    // exclusive, and an empty box skips the loop.
    const int from = std::max(0, frame.changedTop), to = std::min(rows, frame.changedBottom);
    const int x0 = std::max(0, frame.changedLeft), x1 = std::min(columns, frame.changedRight);
    const auto n = static_cast<size_t>(std::max(0, x1 - x0));
    for (int y = from; y < to && n > 0; ++y) {
        const uint8_t* now = &frame.pixels[static_cast<size_t>(y) * frame.width + x0];
        const uint8_t* before = &shown_[static_cast<size_t>(y) * 640 + x0];
        if (std::memcmp(now, before, n) == 0) continue;
        // Both offsets count from x0 and the right one is inclusive, hence the + 1: with x0 = 8,
        // offsets 2 and 5 give left = 10, right = 14.
        const auto [changedLeft, changedRight] = changedColumns(now, before, static_cast<int>(n));
        left = std::min(left, x0 + changedLeft);
        right = std::max(right, x0 + changedRight + 1);
        top = std::min(top, y);
        bottom = y + 1;
    }
    if (top >= bottom) return; // nothing a person would see changed
    upload(frame, left, right, top, bottom);
    repaint();
}

bool TextureFrame::shows(const Framebuffer& frame) const {
    // If either side is text, they match only when both are.
    if (!frame.graphics || !showsGraphics_) return !frame.graphics && !showsGraphics_;
    const int columns = std::min(frame.width, 640), rows = std::min(frame.height, 480);
    return columns == columns_ && rows == rows_ && changedAreaShown(frame, shown_, 640, rows);
}

// Copies the rectangle [x0, x1) x [y0, y1) into the texture; the renderer sends only it.
void TextureFrame::upload(const Framebuffer& frame, int x0, int x1, int y0, int y1) {
    SDL_Rect rect{x0, y0, x1 - x0, y1 - y0};
    void* pixels = nullptr;
    int pitch = 0;
    // On failure shown_ stays as it was, still describing what the texture holds.
    if (SDL_LockTexture(texture_, &rect, &pixels, &pitch) != 0) return;
    for (int y = y0; y < y1; ++y) {
        const uint8_t* in = &frame.pixels[static_cast<size_t>(y) * frame.width];
        uint8_t* kept = &shown_[static_cast<size_t>(y) * 640];
        // The locked memory begins at the rectangle's corner and pitch is in bytes, so rows are
        // stepped before the cast to 32-bit pixels.
        auto* out = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + (y - y0) * pitch);
        for (int x = x0; x < x1; ++x) {
            kept[x] = in[x] & 0x0F;
            out[x - x0] = palette_[kept[x]];
        }
    }
    SDL_UnlockTexture(texture_);
}

void TextureFrame::repaint() {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    // The clear leaves black bars around the view; the copy stretches, say, 350 rows to the view's
    // 4:3 height.
    if (showsGraphics_) {
        const ScreenPoint size = pixels();
        const FrameView view = frameView(size.x, size.y);
        SDL_Rect source{0, 0, columns_, rows_};
        SDL_Rect target{view.x, view.y, view.w, view.h};
        SDL_RenderCopy(renderer_, texture_, &source, &target);
    }
    SDL_RenderPresent(renderer_);
}

} // namespace orb
