/*
 * Translates SDL key presses into BIOS key words, scan code in the high byte and character in the
 * low one, and converts points between the window and the emulated screen. biosKey tries the
 * keypad table, then the control keys, then the typewriter block, and the first table that knows
 * the key decides the result. frameView places the picture in the window; screenPoint and
 * windowPoint both work from that placement, one for each direction. No state is kept between
 * calls.
 */
#include "platform/sdl_input.h"

#include <algorithm>

namespace orb {

namespace {

// A key of the US typewriter block: its SDL position, BIOS scan code, and the characters it
// types plain and shifted.
struct TypewriterKey {
    SDL_Scancode position;
    uint8_t scan;
    char plain, shifted;
};

// The scan codes from '1' to '=' run from 0x02 to 0x0D without a gap, and altTypewriter tests for
// that range.
constexpr TypewriterKey kTypewriter[] = {
    {SDL_SCANCODE_1, 0x02, '1', '!'},           {SDL_SCANCODE_2, 0x03, '2', '@'},
    {SDL_SCANCODE_3, 0x04, '3', '#'},           {SDL_SCANCODE_4, 0x05, '4', '$'},
    {SDL_SCANCODE_5, 0x06, '5', '%'},           {SDL_SCANCODE_6, 0x07, '6', '^'},
    {SDL_SCANCODE_7, 0x08, '7', '&'},           {SDL_SCANCODE_8, 0x09, '8', '*'},
    {SDL_SCANCODE_9, 0x0A, '9', '('},           {SDL_SCANCODE_0, 0x0B, '0', ')'},
    {SDL_SCANCODE_MINUS, 0x0C, '-', '_'},       {SDL_SCANCODE_EQUALS, 0x0D, '=', '+'},
    {SDL_SCANCODE_Q, 0x10, 'q', 'Q'},           {SDL_SCANCODE_W, 0x11, 'w', 'W'},
    {SDL_SCANCODE_E, 0x12, 'e', 'E'},           {SDL_SCANCODE_R, 0x13, 'r', 'R'},
    {SDL_SCANCODE_T, 0x14, 't', 'T'},           {SDL_SCANCODE_Y, 0x15, 'y', 'Y'},
    {SDL_SCANCODE_U, 0x16, 'u', 'U'},           {SDL_SCANCODE_I, 0x17, 'i', 'I'},
    {SDL_SCANCODE_O, 0x18, 'o', 'O'},           {SDL_SCANCODE_P, 0x19, 'p', 'P'},
    {SDL_SCANCODE_LEFTBRACKET, 0x1A, '[', '{'}, {SDL_SCANCODE_RIGHTBRACKET, 0x1B, ']', '}'},
    {SDL_SCANCODE_A, 0x1E, 'a', 'A'},           {SDL_SCANCODE_S, 0x1F, 's', 'S'},
    {SDL_SCANCODE_D, 0x20, 'd', 'D'},           {SDL_SCANCODE_F, 0x21, 'f', 'F'},
    {SDL_SCANCODE_G, 0x22, 'g', 'G'},           {SDL_SCANCODE_H, 0x23, 'h', 'H'},
    {SDL_SCANCODE_J, 0x24, 'j', 'J'},           {SDL_SCANCODE_K, 0x25, 'k', 'K'},
    {SDL_SCANCODE_L, 0x26, 'l', 'L'},           {SDL_SCANCODE_SEMICOLON, 0x27, ';', ':'},
    {SDL_SCANCODE_APOSTROPHE, 0x28, '\'', '"'}, {SDL_SCANCODE_GRAVE, 0x29, '`', '~'},
    {SDL_SCANCODE_BACKSLASH, 0x2B, '\\', '|'},  {SDL_SCANCODE_Z, 0x2C, 'z', 'Z'},
    {SDL_SCANCODE_X, 0x2D, 'x', 'X'},           {SDL_SCANCODE_C, 0x2E, 'c', 'C'},
    {SDL_SCANCODE_V, 0x2F, 'v', 'V'},           {SDL_SCANCODE_B, 0x30, 'b', 'B'},
    {SDL_SCANCODE_N, 0x31, 'n', 'N'},           {SDL_SCANCODE_M, 0x32, 'm', 'M'},
    {SDL_SCANCODE_COMMA, 0x33, ',', '<'},       {SDL_SCANCODE_PERIOD, 0x34, '.', '>'},
    {SDL_SCANCODE_SLASH, 0x35, '/', '?'},
};

// A key that types no character of its own, with its BIOS keys plain, shifted, with ctrl and with
// alt (0: none).
struct ControlKey {
    SDL_Scancode position;
    uint16_t plain, shifted, ctrl, alt;
};

// The high byte of `plain` also serves as a search key: biosKey uses it to find the ctrl word of a
// keypad cursor key.
constexpr ControlKey kControl[] = {
    {SDL_SCANCODE_ESCAPE, 0x011B, 0x011B, 0x011B, 0x0100},
    {SDL_SCANCODE_BACKSPACE, 0x0E08, 0x0E08, 0x0E7F, 0x0E00},
    {SDL_SCANCODE_TAB, 0x0F09, 0x0F00, 0x9400, 0xA500},
    {SDL_SCANCODE_RETURN, 0x1C0D, 0x1C0D, 0x1C0A, 0x1C00},
    {SDL_SCANCODE_KP_ENTER, 0x1C0D, 0x1C0D, 0x1C0A, 0xA600},
    {SDL_SCANCODE_SPACE, 0x3920, 0x3920, 0x3920, 0x3920},
    {SDL_SCANCODE_F1, 0x3B00, 0x5400, 0x5E00, 0x6800},
    {SDL_SCANCODE_F2, 0x3C00, 0x5500, 0x5F00, 0x6900},
    {SDL_SCANCODE_F3, 0x3D00, 0x5600, 0x6000, 0x6A00},
    {SDL_SCANCODE_F4, 0x3E00, 0x5700, 0x6100, 0x6B00},
    {SDL_SCANCODE_F5, 0x3F00, 0x5800, 0x6200, 0x6C00},
    {SDL_SCANCODE_F6, 0x4000, 0x5900, 0x6300, 0x6D00},
    {SDL_SCANCODE_F7, 0x4100, 0x5A00, 0x6400, 0x6E00},
    {SDL_SCANCODE_F8, 0x4200, 0x5B00, 0x6500, 0x6F00},
    {SDL_SCANCODE_F9, 0x4300, 0x5C00, 0x6600, 0x7000},
    {SDL_SCANCODE_F10, 0x4400, 0x5D00, 0x6700, 0x7100},
    {SDL_SCANCODE_F11, 0x8500, 0x8700, 0x8900, 0x8B00},
    {SDL_SCANCODE_F12, 0x8600, 0x8800, 0x8A00, 0x8C00},
    {SDL_SCANCODE_HOME, 0x4700, 0x4700, 0x7700, 0x9700},
    {SDL_SCANCODE_UP, 0x4800, 0x4800, 0x8D00, 0x9800},
    {SDL_SCANCODE_PAGEUP, 0x4900, 0x4900, 0x8400, 0x9900},
    {SDL_SCANCODE_LEFT, 0x4B00, 0x4B00, 0x7300, 0x9B00},
    {SDL_SCANCODE_RIGHT, 0x4D00, 0x4D00, 0x7400, 0x9D00},
    {SDL_SCANCODE_END, 0x4F00, 0x4F00, 0x7500, 0x9F00},
    {SDL_SCANCODE_DOWN, 0x5000, 0x5000, 0x9100, 0xA000},
    {SDL_SCANCODE_PAGEDOWN, 0x5100, 0x5100, 0x7600, 0xA100},
    {SDL_SCANCODE_INSERT, 0x5200, 0x5200, 0x9200, 0xA200},
    {SDL_SCANCODE_DELETE, 0x5300, 0x5300, 0x9300, 0xA300},
    {SDL_SCANCODE_KP_MINUS, 0x4A2D, 0x4A2D, 0x8E00, 0x4A00},
    {SDL_SCANCODE_KP_PLUS, 0x4E2B, 0x4E2B, 0x9000, 0x4E00},
    {SDL_SCANCODE_KP_MULTIPLY, 0x372A, 0x372A, 0x9600, 0x3700},
    {SDL_SCANCODE_KP_DIVIDE, 0x352F, 0x352F, 0x9500, 0xA400},
};

// The keypad's digit keys: digits with num lock on (or shift with it off), else cursor keys.
struct KeypadKey {
    SDL_Scancode position;
    uint8_t scan;
    char digit;
    uint16_t cursor; // 0: the key moves nothing (keypad 5)
};

constexpr KeypadKey kKeypad[] = {
    {SDL_SCANCODE_KP_7, 0x47, '7', 0x4700},      {SDL_SCANCODE_KP_8, 0x48, '8', 0x4800},
    {SDL_SCANCODE_KP_9, 0x49, '9', 0x4900},      {SDL_SCANCODE_KP_4, 0x4B, '4', 0x4B00},
    {SDL_SCANCODE_KP_5, 0x4C, '5', 0},           {SDL_SCANCODE_KP_6, 0x4D, '6', 0x4D00},
    {SDL_SCANCODE_KP_1, 0x4F, '1', 0x4F00},      {SDL_SCANCODE_KP_2, 0x50, '2', 0x5000},
    {SDL_SCANCODE_KP_3, 0x51, '3', 0x5100},      {SDL_SCANCODE_KP_0, 0x52, '0', 0x5200},
    {SDL_SCANCODE_KP_PERIOD, 0x53, '.', 0x5300},
};

// The cast to uint8_t keeps a negative char from spreading its sign into the scan byte. Scan 0x1E
// with 'a' gives 0x1E61.
uint16_t make(uint8_t scan, char ch) {
    return static_cast<uint16_t>(scan << 8 | static_cast<uint8_t>(ch));
}

// Alt with the digit row gives scan codes of their own.
std::optional<uint16_t> altTypewriter(const TypewriterKey& k) {
    // '1' has scan 0x02 and gives 0x7800; '=' has 0x0D and gives 0x8300.
    if (k.scan >= 0x02 && k.scan <= 0x0D) return static_cast<uint16_t>((k.scan + 0x76) << 8);
    // Other keys keep their scan code with a zero character: Alt+A is 0x1E00.
    return static_cast<uint16_t>(k.scan << 8);
}

std::optional<uint16_t> ctrlTypewriter(const TypewriterKey& k) {
    // Letters become control characters 1 to 26: Ctrl+C is 0x2E03.
    if (k.plain >= 'a' && k.plain <= 'z') return make(k.scan, static_cast<char>(k.plain - 'a' + 1));
    switch (k.plain) {
    case '2':
        // The character is NUL here, but the scan code keeps the word from being zero.
        return 0x0300;
    case '6':
        // 0x1E and 0x1F are the control characters of '^' and '_', which are the shifted
        // characters of '6' and '-'.
        return make(k.scan, 0x1E);
    case '-':
        return make(k.scan, 0x1F);
    case '[':
        return make(k.scan, 0x1B);
    case ']':
        return make(k.scan, 0x1D);
    case '\\':
        return make(k.scan, 0x1C);
    default:
        return std::nullopt;
    }
}

} // namespace

// Gives nullopt for a press that has no BIOS word, such as shift alone. Where several modifiers
// are held, alt wins over ctrl and ctrl over shift.
std::optional<uint16_t> biosKey(const SDL_Keysym& key) {
    const bool shift = key.mod & KMOD_SHIFT;
    const bool ctrl = key.mod & KMOD_CTRL;
    const bool alt = key.mod & KMOD_ALT;

    for (const KeypadKey& k : kKeypad) {
        if (k.position != key.scancode) continue;
        if (alt) return std::nullopt; // Alt with keypad digits composes a code: not kept up
        // Num lock and shift cancel each other out. Keypad 7 gives 0x4737 with just one of them
        // on, and 0x4700 with both or neither.
        bool digits = ((key.mod & KMOD_NUM) != 0) != shift;
        if (digits && !ctrl) return make(k.scan, k.digit);
        if (k.cursor == 0) return std::nullopt;
        if (ctrl) {
            // The keypad shares scan codes with the separate cursor keys: Ctrl with keypad 7 has
            // cursor word 0x4700, matches Home and gives 0x7700.
            for (const ControlKey& c : kControl)
                if ((c.plain >> 8) == (k.cursor >> 8)) return c.ctrl;
        }
        return k.cursor;
    }
    for (const ControlKey& k : kControl) {
        if (k.position != key.scancode) continue;
        uint16_t value = alt ? k.alt : ctrl ? k.ctrl : shift ? k.shifted : k.plain;
        if (value == 0) return std::nullopt;
        return value;
    }

    // Typewriter keys: by the character the layout puts on the key, else by position.
    const TypewriterKey* found = nullptr;
    bool alreadyShifted = false;
    // SDL's codes for keys without a character, and letters outside ASCII such as é, fail this
    // test and are looked up by position below.
    if (key.sym > 0 && key.sym < 0x80) {
        for (const TypewriterKey& k : kTypewriter) {
            if (k.plain == key.sym) {
                found = &k;
                break;
            }
            // Some layouts type a US shifted character without shift. An unshifted '&' finds the
            // '7' key and gives 0x0826, as if shift were held. Capital letters are left out, since
            // a letter's case is decided further down.
            if (k.shifted == key.sym && !(k.plain >= 'a' && k.plain <= 'z')) {
                found = &k;
                alreadyShifted = true;
                break;
            }
        }
    }
    if (!found)
        for (const TypewriterKey& k : kTypewriter)
            if (k.position == key.scancode) found = &k;
    if (!found) return std::nullopt;

    if (alt) return altTypewriter(*found);
    if (ctrl) return ctrlTypewriter(*found);
    bool letter = found->plain >= 'a' && found->plain <= 'z';
    // Caps lock reverses shift for letters alone: with both on, 'a' stays small, while '1' with
    // shift is '!' either way.
    bool upper = letter ? shift != ((key.mod & KMOD_CAPS) != 0) : shift;
    if (alreadyShifted) upper = true;
    return make(found->scan, upper ? found->shifted : found->plain);
}

// Centres the largest whole multiple of 640 by 480 that fits, so that pixels stay even. A window
// of 1500 by 1000 gets scale 2: 1280 by 960 at (110, 20).
FrameView frameView(int windowWidth, int windowHeight) {
    FrameView view;
    int scale = std::min(windowWidth / 640, windowHeight / 480);
    if (scale >= 1) {
        view.w = 640 * scale;
        view.h = 480 * scale;
    } else if (windowWidth * 3 <= windowHeight * 4) {
        // Too small for scale 1 and no wider than 4:3, so the width sets the size: 500 by 480
        // gives 500 by 375. The minimum of 1 keeps the divisions in screenPoint from dividing by
        // zero.
        view.w = std::max(1, windowWidth);
        view.h = std::max(1, windowWidth * 3 / 4);
    } else {
        // Wider than 4:3, so the height sets the size: 600 by 300 gives 400 by 300.
        view.h = std::max(1, windowHeight);
        view.w = std::max(1, windowHeight * 4 / 3);
    }
    view.x = (windowWidth - view.w) / 2;
    view.y = (windowHeight - view.h) / 2;
    return view;
}

ScreenPoint screenPoint(const FrameView& view, int frameHeight, int windowX, int windowY) {
    // A point on the black border counts as the nearest edge of the picture.
    int dx = std::clamp(windowX - view.x, 0, view.w - 1);
    int dy = std::clamp(windowY - view.y, 0, view.h - 1);
    // In the 1280 by 960 view at (110, 20), window x 131 is 21 into the picture, and 21 * 640 /
    // 1280 gives column 10. Rows scale by frameHeight, so halfway down a 350-row frame is row 175.
    // The products are taken in 64 bits to avoid overflow.
    return {static_cast<int>(int64_t{dx} * 640 / view.w),
            static_cast<int>(int64_t{dy} * frameHeight / view.h)};
}

// Aims at the middle of the screen pixel, hence the doubled coordinate plus one over twice the
// size. Column 10 in that same view gives 110 + 21 * 1280 / 1280 = 131, which screenPoint turns
// back into 10. frameHeight must not be 0.
ScreenPoint windowPoint(const FrameView& view, int frameHeight, int screenX, int screenY) {
    return {view.x + static_cast<int>((int64_t{screenX} * 2 + 1) * view.w / 1280),
            view.y + static_cast<int>((int64_t{screenY} * 2 + 1) * view.h / (2 * frameHeight))};
}

} // namespace orb
