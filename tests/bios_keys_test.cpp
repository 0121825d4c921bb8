/*
 * Compares the 16-bit codes of the key table with fixed values for named, typewriter and keypad
 * keys, then checks two keys that must give no result.
 */
#include <gtest/gtest.h>

#include "display/bios_keys.h"

namespace orb {
namespace {

// A few codes of the shared table against the values the BIOS keyboard service returns.
TEST(BiosKeys, CodesAreTheBiosValues) {
    struct Case {
        const char* what;
        uint16_t code, expected;
    };
    // The high byte is the scan code and the low byte the character: 'a' gives 0x1E61, and Shift
    // changes just the low byte, to 0x1E41. Function keys and Alt combinations have 0 there. The
    // pointer from typewriterKey is dereferenced at once, so a character added here must be in its
    // table. value_or(0) makes an absent Ctrl code show up as a failed comparison.
    const Case cases[] = {
        {"F1", keyCode(NamedKey::F1, false, false, false), 0x3B00},
        {"Shift+F1", keyCode(NamedKey::F1, true, false, false), 0x5400},
        {"Ctrl+F1", keyCode(NamedKey::F1, false, true, false), 0x5E00},
        {"Alt+F1", keyCode(NamedKey::F1, false, false, true), 0x6800},
        {"Ctrl+Alt+F1: alt wins", keyCode(NamedKey::F1, false, true, true), 0x6800},
        {"F11", keyCodes(NamedKey::F11).plain, 0x8500},
        {"F12", keyCodes(NamedKey::F12).plain, 0x8600},
        {"Esc", keyCodes(NamedKey::Esc).plain, 0x011B},
        {"Enter", keyCodes(NamedKey::Enter).plain, 0x1C0D},
        {"Up", keyCodes(NamedKey::Up).plain, 0x4800},
        {"Ctrl+Up", keyCodes(NamedKey::Up).ctrl, 0x8D00},
        {"Delete", keyCodes(NamedKey::Delete).plain, 0x5300},
        {"Alt+A", altCode(*typewriterKey('a')), 0x1E00},
        {"Alt+1: the digit row's own scan codes", altCode(*typewriterKey('1')), 0x7800},
        {"Alt+=", altCode(*typewriterKey('=')), 0x8300},
        {"a", typedCode(*typewriterKey('a'), false), 0x1E61},
        {"A", typedCode(*typewriterKey('A'), true), 0x1E41},
        {"?", typedCode(*typewriterKey('/'), true), 0x353F},
        {"Ctrl+C", ctrlCode(*typewriterKey('c')).value_or(0), 0x2E03},
        {"Ctrl+2", ctrlCode(*typewriterKey('2')).value_or(0), 0x0300},
        {"keypad 7", keypadDigitCode('7'), 0x4737},
        {"keypad .", keypadDigitCode('.'), 0x532E},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.code, c.expected) << c.what;
    // Absence has two forms: an empty optional for a key without a Ctrl code, a null pointer for a
    // character outside the typewriter table.
    EXPECT_FALSE(ctrlCode(*typewriterKey('1'))) << "Ctrl+1 gives nothing";
    EXPECT_EQ(typewriterKey(' '), nullptr) << "Space is a named key";
}

} // namespace
} // namespace orb
