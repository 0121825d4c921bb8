/*
 * Turns SDL key presses into BIOS key words and converts points between the window and the 4:3
 * picture drawn inside it. A key press is tried against the keypad digits, then the named keys,
 * then the typewriter keys, and the first group that claims the key decides the answer, even when
 * that answer is nothing. For the mouse, frameView places the picture, and its result goes to
 * screenPoint or windowPoint, so both must be given the view of the current window size. Nothing
 * is remembered between calls: the tables are constant and num lock, caps lock and shift are read
 * from each event.
 */
#include "display/window/sdl_input.h"

#include "display/bios_keys.h"

#include <algorithm>

namespace orb {

namespace {

// The US typewriter keys by their SDL position: the character each types plain.
struct TypewriterPosition {
    SDL_Scancode position;
    char plain;
};

// Consulted only when the layout's own character leads to no typewriter key. Each character here
// is passed to typewriterKey, so it has to be one that lookup knows.
constexpr TypewriterPosition kTypewriter[] = {
    {SDL_SCANCODE_1, '1'},           {SDL_SCANCODE_2, '2'},
    {SDL_SCANCODE_3, '3'},           {SDL_SCANCODE_4, '4'},
    {SDL_SCANCODE_5, '5'},           {SDL_SCANCODE_6, '6'},
    {SDL_SCANCODE_7, '7'},           {SDL_SCANCODE_8, '8'},
    {SDL_SCANCODE_9, '9'},           {SDL_SCANCODE_0, '0'},
    {SDL_SCANCODE_MINUS, '-'},       {SDL_SCANCODE_EQUALS, '='},
    {SDL_SCANCODE_Q, 'q'},           {SDL_SCANCODE_W, 'w'},
    {SDL_SCANCODE_E, 'e'},           {SDL_SCANCODE_R, 'r'},
    {SDL_SCANCODE_T, 't'},           {SDL_SCANCODE_Y, 'y'},
    {SDL_SCANCODE_U, 'u'},           {SDL_SCANCODE_I, 'i'},
    {SDL_SCANCODE_O, 'o'},           {SDL_SCANCODE_P, 'p'},
    {SDL_SCANCODE_LEFTBRACKET, '['}, {SDL_SCANCODE_RIGHTBRACKET, ']'},
    {SDL_SCANCODE_A, 'a'},           {SDL_SCANCODE_S, 's'},
    {SDL_SCANCODE_D, 'd'},           {SDL_SCANCODE_F, 'f'},
    {SDL_SCANCODE_G, 'g'},           {SDL_SCANCODE_H, 'h'},
    {SDL_SCANCODE_J, 'j'},           {SDL_SCANCODE_K, 'k'},
    {SDL_SCANCODE_L, 'l'},           {SDL_SCANCODE_SEMICOLON, ';'},
    {SDL_SCANCODE_APOSTROPHE, '\''}, {SDL_SCANCODE_GRAVE, '`'},
    {SDL_SCANCODE_BACKSLASH, '\\'},  {SDL_SCANCODE_Z, 'z'},
    {SDL_SCANCODE_X, 'x'},           {SDL_SCANCODE_C, 'c'},
    {SDL_SCANCODE_V, 'v'},           {SDL_SCANCODE_B, 'b'},
    {SDL_SCANCODE_N, 'n'},           {SDL_SCANCODE_M, 'm'},
    {SDL_SCANCODE_COMMA, ','},       {SDL_SCANCODE_PERIOD, '.'},
    {SDL_SCANCODE_SLASH, '/'},
};

// The keys that type no character of their own, by their SDL position.
struct NamedPosition {
    SDL_Scancode position;
    NamedKey key;
};

// Keypad Enter and the keypad's arithmetic keys belong here, not in kKeypad, because num lock does
// not change what they give.
constexpr NamedPosition kNamed[] = {
    {SDL_SCANCODE_ESCAPE, NamedKey::Esc},
    {SDL_SCANCODE_BACKSPACE, NamedKey::Backspace},
    {SDL_SCANCODE_TAB, NamedKey::Tab},
    {SDL_SCANCODE_RETURN, NamedKey::Enter},
    {SDL_SCANCODE_KP_ENTER, NamedKey::KeypadEnter},
    {SDL_SCANCODE_SPACE, NamedKey::Space},
    {SDL_SCANCODE_F1, NamedKey::F1},
    {SDL_SCANCODE_F2, NamedKey::F2},
    {SDL_SCANCODE_F3, NamedKey::F3},
    {SDL_SCANCODE_F4, NamedKey::F4},
    {SDL_SCANCODE_F5, NamedKey::F5},
    {SDL_SCANCODE_F6, NamedKey::F6},
    {SDL_SCANCODE_F7, NamedKey::F7},
    {SDL_SCANCODE_F8, NamedKey::F8},
    {SDL_SCANCODE_F9, NamedKey::F9},
    {SDL_SCANCODE_F10, NamedKey::F10},
    {SDL_SCANCODE_F11, NamedKey::F11},
    {SDL_SCANCODE_F12, NamedKey::F12},
    {SDL_SCANCODE_HOME, NamedKey::Home},
    {SDL_SCANCODE_UP, NamedKey::Up},
    {SDL_SCANCODE_PAGEUP, NamedKey::PageUp},
    {SDL_SCANCODE_LEFT, NamedKey::Left},
    {SDL_SCANCODE_RIGHT, NamedKey::Right},
    {SDL_SCANCODE_END, NamedKey::End},
    {SDL_SCANCODE_DOWN, NamedKey::Down},
    {SDL_SCANCODE_PAGEDOWN, NamedKey::PageDown},
    {SDL_SCANCODE_INSERT, NamedKey::Insert},
    {SDL_SCANCODE_DELETE, NamedKey::Delete},
    {SDL_SCANCODE_KP_MINUS, NamedKey::KeypadMinus},
    {SDL_SCANCODE_KP_PLUS, NamedKey::KeypadPlus},
    {SDL_SCANCODE_KP_MULTIPLY, NamedKey::KeypadMultiply},
    {SDL_SCANCODE_KP_DIVIDE, NamedKey::KeypadDivide},
};

// The keypad's digit keys: digits with num lock on (or shift with it off), else cursor keys.
struct KeypadKey {
    SDL_Scancode position;
    char digit;
    std::optional<NamedKey> cursor; // none: the key moves nothing (keypad 5)
};

constexpr KeypadKey kKeypad[] = {
    {SDL_SCANCODE_KP_7, '7', NamedKey::Home},        {SDL_SCANCODE_KP_8, '8', NamedKey::Up},
    {SDL_SCANCODE_KP_9, '9', NamedKey::PageUp},      {SDL_SCANCODE_KP_4, '4', NamedKey::Left},
    {SDL_SCANCODE_KP_5, '5', std::nullopt},          {SDL_SCANCODE_KP_6, '6', NamedKey::Right},
    {SDL_SCANCODE_KP_1, '1', NamedKey::End},         {SDL_SCANCODE_KP_2, '2', NamedKey::Down},
    {SDL_SCANCODE_KP_3, '3', NamedKey::PageDown},    {SDL_SCANCODE_KP_0, '0', NamedKey::Insert},
    {SDL_SCANCODE_KP_PERIOD, '.', NamedKey::Delete},
};

} // namespace

std::optional<uint16_t> biosKey(const SDL_Keysym& key) {
    const bool shift = key.mod & KMOD_SHIFT;
    const bool ctrl = key.mod & KMOD_CTRL;
    const bool alt = key.mod & KMOD_ALT;

    for (const KeypadKey& k : kKeypad) {
        if (k.position != key.scancode) continue;
        if (alt) return std::nullopt; // Alt with keypad digits composes a code: not kept up
        // Shift reverses num lock: with num lock on, shift and keypad 7 gives Home; with it off,
        // the same keys give the digit 7.
        bool digits = ((key.mod & KMOD_NUM) != 0) != shift;
        // Ctrl rules out the digit whatever num lock says, so Ctrl with keypad 7 takes Home's ctrl
        // code below.
        if (digits && !ctrl) return keypadDigitCode(k.digit);
        if (!k.cursor) return std::nullopt;
        return ctrl ? keyCodes(*k.cursor).ctrl : keyCodes(*k.cursor).plain;
    }
    for (const NamedPosition& k : kNamed) {
        if (k.position != key.scancode) continue;
        uint16_t value = keyCode(k.key, shift, ctrl, alt);
        // A zero code means the key gives nothing with these modifiers, so it must not reach the
        // caller as a key.
        if (value == 0) return std::nullopt;
        return value;
    }

    // Typewriter keys: by the character the layout puts on the key, else by position.
    const TypewriterKey* found = nullptr;
    bool alreadyShifted = false;
    // SDL gives keys without a character values far above this range, and accented letters lie at
    // 0x80 or more; both are left to the search by position.
    if (key.sym > 0 && key.sym < 0x80) {
        const char typed = static_cast<char>(key.sym);
        if (const TypewriterKey* k = typewriterKey(typed)) {
            if (k->plain == typed) {
                found = k;
            } else if (!k->letter()) {
                // The layout types plain what the US keyboard types with shift, such as '&' on a
                // key of its own. The US key is taken as if shifted, so the character stays the
                // same with or without shift.
                found = k;
                alreadyShifted = true;
            }
        }
    }
    if (!found)
        for (const TypewriterPosition& k : kTypewriter)
            if (k.position == key.scancode) found = typewriterKey(k.plain);
    if (!found) return std::nullopt;

    // Alt is tested before ctrl, so it wins when both are held.
    if (alt) return altCode(*found);
    if (ctrl) return ctrlCode(*found);
    // Caps lock reverses shift for letters only: with both on, 'a' stays small, while '1' still
    // follows shift alone.
    bool upper = found->letter() ? shift != ((key.mod & KMOD_CAPS) != 0) : shift;
    if (alreadyShifted) upper = true;
    return typedCode(*found, upper);
}

FrameView frameView(int windowWidth, int windowHeight) {
    FrameView view;
    // The smaller of the two ratios fits both ways: 1920 x 1080 gives min(3, 2) = 2, a picture of
    // 1280 x 960 at (320, 60).
    int scale = std::min(windowWidth / 640, windowHeight / 480);
    if (scale >= 1) {
        view.w = 640 * scale;
        view.h = 480 * scale;
    } else if (windowWidth * 3 <= windowHeight * 4) {
        view.w = std::max(1, windowWidth);
        // At least 1 each way, since screenPoint divides by these sizes and clamps to one less
        // than them.
        view.h = std::max(1, windowWidth * 3 / 4);
    } else {
        view.h = std::max(1, windowHeight);
        view.w = std::max(1, windowHeight * 4 / 3);
    }
    view.x = (windowWidth - view.w) / 2;
    view.y = (windowHeight - view.h) / 2;
    return view;
}

ScreenPoint screenPoint(const FrameView& view, int frameHeight, int windowX, int windowY) {
    // Stopping at the last pixel keeps the result on the screen: in a view 1280 wide, 1279 * 640 /
    // 1280 gives 639.
    int dx = std::clamp(windowX - view.x, 0, view.w - 1);
    int dy = std::clamp(windowY - view.y, 0, view.h - 1);
    return {static_cast<int>(int64_t{dx} * 640 / view.w),
            static_cast<int>(int64_t{dy} * frameHeight / view.h)};
}

ScreenPoint windowPoint(const FrameView& view, int frameHeight, int screenX, int screenY) {
    // Doubling and adding one takes the middle of the pixel without fractions: in a view 1280
    // wide, column 10 gives 21 * 1280 / 1280 = 21 past the view's left edge. Nothing is clamped,
    // and frameHeight must not be zero.
    return {view.x + static_cast<int>((int64_t{screenX} * 2 + 1) * view.w / 1280),
            view.y + static_cast<int>((int64_t{screenY} * 2 + 1) * view.h / (2 * frameHeight))};
}

} // namespace orb
