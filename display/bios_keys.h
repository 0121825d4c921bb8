#pragma once
#include <cstdint>
#include <optional>

// The codes the BIOS keyboard service returns (scan code << 8 | character), with the scan codes
// of a US keyboard: the one table the window, the terminal and the machine files read. It is all
// inline, as the window module is built apart from the rest of the program.
namespace orb {

// A BIOS key code from its scan code and character.
constexpr uint16_t keyCode(uint8_t scan, uint8_t character) {
    return static_cast<uint16_t>(scan << 8 | character);
}

// The keys whose codes do not follow from the character they type.
enum class NamedKey : uint8_t {
    Esc,
    Backspace,
    Tab,
    Enter,
    Space,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    Home,
    Up,
    PageUp,
    Left,
    Right,
    End,
    Down,
    PageDown,
    Insert,
    Delete,
    KeypadEnter,
    KeypadMinus,
    KeypadPlus,
    KeypadMultiply,
    KeypadDivide,
    Count
};

// A named key's codes plain, with shift, with ctrl and with alt.
struct KeyCodes {
    uint16_t plain, shifted, ctrl, alt;
};

inline constexpr KeyCodes kNamedKeyCodes[static_cast<int>(NamedKey::Count)] = {
    {0x011B, 0x011B, 0x011B, 0x0100}, // Esc
    {0x0E08, 0x0E08, 0x0E7F, 0x0E00}, // Backspace
    {0x0F09, 0x0F00, 0x9400, 0xA500}, // Tab
    {0x1C0D, 0x1C0D, 0x1C0A, 0x1C00}, // Enter
    {0x3920, 0x3920, 0x3920, 0x3920}, // Space
    {0x3B00, 0x5400, 0x5E00, 0x6800}, // F1
    {0x3C00, 0x5500, 0x5F00, 0x6900}, // F2
    {0x3D00, 0x5600, 0x6000, 0x6A00}, // F3
    {0x3E00, 0x5700, 0x6100, 0x6B00}, // F4
    {0x3F00, 0x5800, 0x6200, 0x6C00}, // F5
    {0x4000, 0x5900, 0x6300, 0x6D00}, // F6
    {0x4100, 0x5A00, 0x6400, 0x6E00}, // F7
    {0x4200, 0x5B00, 0x6500, 0x6F00}, // F8
    {0x4300, 0x5C00, 0x6600, 0x7000}, // F9
    {0x4400, 0x5D00, 0x6700, 0x7100}, // F10
    {0x8500, 0x8700, 0x8900, 0x8B00}, // F11
    {0x8600, 0x8800, 0x8A00, 0x8C00}, // F12
    {0x4700, 0x4700, 0x7700, 0x9700}, // Home
    {0x4800, 0x4800, 0x8D00, 0x9800}, // Up
    {0x4900, 0x4900, 0x8400, 0x9900}, // PageUp
    {0x4B00, 0x4B00, 0x7300, 0x9B00}, // Left
    {0x4D00, 0x4D00, 0x7400, 0x9D00}, // Right
    {0x4F00, 0x4F00, 0x7500, 0x9F00}, // End
    {0x5000, 0x5000, 0x9100, 0xA000}, // Down
    {0x5100, 0x5100, 0x7600, 0xA100}, // PageDown
    {0x5200, 0x5200, 0x9200, 0xA200}, // Insert
    {0x5300, 0x5300, 0x9300, 0xA300}, // Delete
    {0x1C0D, 0x1C0D, 0x1C0A, 0xA600}, // KeypadEnter
    {0x4A2D, 0x4A2D, 0x8E00, 0x4A00}, // KeypadMinus
    {0x4E2B, 0x4E2B, 0x9000, 0x4E00}, // KeypadPlus
    {0x372A, 0x372A, 0x9600, 0x3700}, // KeypadMultiply
    {0x352F, 0x352F, 0x9500, 0xA400}, // KeypadDivide
};

constexpr const KeyCodes& keyCodes(NamedKey key) {
    return kNamedKeyCodes[static_cast<int>(key)];
}

// The code of a named key with modifiers: alt wins over ctrl, ctrl over shift; 0 where the BIOS
// gives none.
constexpr uint16_t keyCode(NamedKey key, bool shift, bool ctrl, bool alt) {
    const KeyCodes& k = keyCodes(key);
    return alt ? k.alt : ctrl ? k.ctrl : shift ? k.shifted : k.plain;
}

// A key of the US typewriter block (Space aside): its scan code and the characters it types
// plain and shifted.
struct TypewriterKey {
    uint8_t scan;
    char plain, shifted;
    constexpr bool letter() const { return plain >= 'a' && plain <= 'z'; }
};

inline constexpr TypewriterKey kTypewriterKeys[] = {
    {0x02, '1', '!'}, {0x03, '2', '@'},  {0x04, '3', '#'}, {0x05, '4', '$'}, {0x06, '5', '%'},
    {0x07, '6', '^'}, {0x08, '7', '&'},  {0x09, '8', '*'}, {0x0A, '9', '('}, {0x0B, '0', ')'},
    {0x0C, '-', '_'}, {0x0D, '=', '+'},  {0x10, 'q', 'Q'}, {0x11, 'w', 'W'}, {0x12, 'e', 'E'},
    {0x13, 'r', 'R'}, {0x14, 't', 'T'},  {0x15, 'y', 'Y'}, {0x16, 'u', 'U'}, {0x17, 'i', 'I'},
    {0x18, 'o', 'O'}, {0x19, 'p', 'P'},  {0x1A, '[', '{'}, {0x1B, ']', '}'}, {0x1E, 'a', 'A'},
    {0x1F, 's', 'S'}, {0x20, 'd', 'D'},  {0x21, 'f', 'F'}, {0x22, 'g', 'G'}, {0x23, 'h', 'H'},
    {0x24, 'j', 'J'}, {0x25, 'k', 'K'},  {0x26, 'l', 'L'}, {0x27, ';', ':'}, {0x28, '\'', '"'},
    {0x29, '`', '~'}, {0x2B, '\\', '|'}, {0x2C, 'z', 'Z'}, {0x2D, 'x', 'X'}, {0x2E, 'c', 'C'},
    {0x2F, 'v', 'V'}, {0x30, 'b', 'B'},  {0x31, 'n', 'N'}, {0x32, 'm', 'M'}, {0x33, ',', '<'},
    {0x34, '.', '>'}, {0x35, '/', '?'},
};

// The typewriter key that types `c`, plain or shifted; nothing for any other character.
constexpr const TypewriterKey* typewriterKey(char c) {
    for (const TypewriterKey& k : kTypewriterKeys)
        if (k.plain == c || k.shifted == c) return &k;
    return nullptr;
}

// The code of a typewriter key typed plain or shifted: its scan code with the character.
constexpr uint16_t typedCode(const TypewriterKey& k, bool shifted) {
    return keyCode(k.scan, static_cast<uint8_t>(shifted ? k.shifted : k.plain));
}

// Alt with a typewriter key: the scan code alone; the digit row has scan codes of its own.
constexpr uint16_t altCode(const TypewriterKey& k) {
    if (k.scan >= 0x02 && k.scan <= 0x0D) return keyCode(static_cast<uint8_t>(k.scan + 0x76), 0);
    return keyCode(k.scan, 0);
}

// Ctrl with a typewriter key: a letter gives its control character, a few other keys the control
// character they carry (2 gives none); the rest give nothing.
constexpr std::optional<uint16_t> ctrlCode(const TypewriterKey& k) {
    if (k.letter()) return keyCode(k.scan, static_cast<uint8_t>(k.plain - 'a' + 1));
    switch (k.plain) {
    case '2':
        return keyCode(k.scan, 0);
    case '6':
        return keyCode(k.scan, 0x1E);
    case '-':
        return keyCode(k.scan, 0x1F);
    case '[':
        return keyCode(k.scan, 0x1B);
    case ']':
        return keyCode(k.scan, 0x1D);
    case '\\':
        return keyCode(k.scan, 0x1C);
    default:
        return std::nullopt;
    }
}

// The keypad's digit keys, which the BIOS also reads as cursor keys: the code of one typing its
// digit ('0'-'9' or '.'). The keypad's scan codes run from 47h in this order.
constexpr uint16_t keypadDigitCode(char digit) {
    constexpr char kOrder[] = "789-456+1230.";
    for (int i = 0; kOrder[i]; ++i)
        if (kOrder[i] == digit)
            return keyCode(static_cast<uint8_t>(0x47 + i), static_cast<uint8_t>(digit));
    return 0;
}

} // namespace orb
