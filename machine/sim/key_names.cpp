/*
 * Turns the written name of a key into its BIOS code. A single character goes to the typewriter
 * key lookup with its case kept; a longer name is lowered and compared with a table of named keys.
 */
#include "machine/sim/key_names.h"

#include "display/bios_keys.h"

#include <cctype>
#include <string>

namespace orb {

namespace {

struct KeyName {
    const char* name;
    NamedKey key;
};

// Names here must be in lower case, because the lookup lowers only its input.
constexpr KeyName kKeyNames[] = {
    {"f1", NamedKey::F1},
    {"f2", NamedKey::F2},
    {"f3", NamedKey::F3},
    {"f4", NamedKey::F4},
    {"f5", NamedKey::F5},
    {"f6", NamedKey::F6},
    {"f7", NamedKey::F7},
    {"f8", NamedKey::F8},
    {"f9", NamedKey::F9},
    {"f10", NamedKey::F10},
    {"f11", NamedKey::F11},
    {"f12", NamedKey::F12},
    {"esc", NamedKey::Esc},
    {"enter", NamedKey::Enter},
    {"space", NamedKey::Space},
    {"tab", NamedKey::Tab},
    {"backspace", NamedKey::Backspace},
    {"up", NamedKey::Up},
    {"down", NamedKey::Down},
    {"left", NamedKey::Left},
    {"right", NamedKey::Right},
    {"home", NamedKey::Home},
    {"end", NamedKey::End},
    {"pgup", NamedKey::PageUp},
    {"pgdn", NamedKey::PageDown},
    {"ins", NamedKey::Insert},
    {"del", NamedKey::Delete},
};

} // namespace

std::optional<uint16_t> keyFromName(std::string_view name) {
    if (name.size() == 1) {
        char c = name[0];
        // Taken from the named key, so that " " and "space" give the same code.
        if (c == ' ') return keyCodes(NamedKey::Space).plain;
        if (const TypewriterKey* k = typewriterKey(c))
            return keyCode(k->scan, static_cast<uint8_t>(c));
        return std::nullopt;
    }
    std::string lower;
    for (char c : name)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const KeyName& k : kKeyNames)
        if (lower == k.name) return keyCodes(k.key).plain;
    // An empty name ends here too, since it equals no table entry.
    return std::nullopt;
}

} // namespace orb
