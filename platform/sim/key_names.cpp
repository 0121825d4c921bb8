/*
 * Turns a key's name into a 16-bit code with the scan code in the high byte and the character in
 * the low byte. Single characters are looked up in the layout rows with case kept; longer names
 * are lower-cased and searched in the table of named keys. A name found in neither gives nullopt,
 * and so does an empty one.
 */
#include "platform/sim/key_names.h"

#include <cctype>
#include <string>

namespace orb {

namespace {

struct NamedKey {
    const char* name;
    uint16_t key;
};

constexpr NamedKey kNamedKeys[] = {
    {"f1", 0x3B00},    {"f2", 0x3C00},        {"f3", 0x3D00},  {"f4", 0x3E00},    {"f5", 0x3F00},
    {"f6", 0x4000},    {"f7", 0x4100},        {"f8", 0x4200},  {"f9", 0x4300},    {"f10", 0x4400},
    {"f11", 0x8500},   {"f12", 0x8600},       {"esc", 0x011B}, {"enter", 0x1C0D}, {"space", 0x3920},
    {"tab", 0x0F09},   {"backspace", 0x0E08}, {"up", 0x4800},  {"down", 0x5000},  {"left", 0x4B00},
    {"right", 0x4D00}, {"home", 0x4700},      {"end", 0x4F00}, {"pgup", 0x4900},  {"pgdn", 0x5100},
    {"ins", 0x5200},   {"del", 0x5300},
};

// Keys of the US layout in scan-code order from 02h, unshifted and shifted.
struct KeyRow {
    // Scan code of the string's first character; each later character is one higher.
    uint8_t firstScan;
    const char* plain;
    const char* shifted;
};
constexpr KeyRow kRows[] = {
    {0x02, "1234567890-=", "!@#$%^&*()_+"},
    {0x10, "qwertyuiop[]", "QWERTYUIOP{}"},
    {0x1E, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
    {0x2B, "\\zxcvbnm,./", "|ZXCVBNM<>?"},
};

} // namespace

std::optional<uint16_t> keyFromName(std::string_view name) {
    if (name.size() == 1) {
        char c = name[0];
        // No layout row holds a blank, so it is answered before the search.
        if (c == ' ') return 0x3920;
        for (const KeyRow& row : kRows) {
            // The length of plain ends the loop, so shifted must be as long. 'A' is found at index
            // 0 of the row from 1Eh and gives 0x1E41, 'a' gives 0x1E61.
            for (int i = 0; row.plain[i]; ++i) {
                if (row.plain[i] == c || row.shifted[i] == c)
                    return static_cast<uint16_t>(((row.firstScan + i) << 8) |
                                                 static_cast<uint8_t>(c));
            }
        }
        return std::nullopt;
    }
    std::string lower;
    for (char c : name)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const NamedKey& k : kNamedKeys)
        if (lower == k.name) return k.key;
    return std::nullopt;
}

} // namespace orb
