#pragma once
#include <SDL.h>
#include <cstdint>
#include <optional>

namespace orb {

// The BIOS key (scan code << 8 | character code) that a key press gives, with the scan codes of
// a US keyboard; nothing for a key the BIOS keeps to itself (shift, ctrl, num lock ...). The
// character comes from the key's meaning on the user's layout where it is plain ASCII, so a
// letter typed is the letter seen on the key.
std::optional<uint16_t> biosKey(const SDL_Keysym& key);

// Where the 4:3 screen lies in a window of the given size: the largest whole multiple of
// 640 x 480 that fits, centred, or a smaller fit of the same shape in a window below that.
struct FrameView {
    int x = 0, y = 0, w = 640, h = 480;
};
FrameView frameView(int windowWidth, int windowHeight);

// A window position as screen coordinates: 640 pixels across, `frameHeight` lines down (350 on
// EGA, shown stretched to the same 4:3 area), clamped to the screen.
struct ScreenPoint {
    int x = 0, y = 0;
};
ScreenPoint screenPoint(const FrameView& view, int frameHeight, int windowX, int windowY);
// The window position of a screen point (the centre of its pixel).
ScreenPoint windowPoint(const FrameView& view, int frameHeight, int screenX, int screenY);

} // namespace orb
