#include "display/terminal/input.h"

#include "display/bios_keys.h"

#include <optional>
#include <utility>

namespace orb {

namespace {

using enum NamedKey;

constexpr uint8_t kEsc = 0x1B;
// A string sequence (an answer in APC, DCS or OSC) longer than this is not one of ours.
constexpr size_t kLongestString = 1024;
// Numbers in a control sequence are capped so that no value overflows.
// A control sequence longer than this is not one of ours.
constexpr size_t kLongestSequence = 64;
constexpr int kLargestParameter = 1'000'000;

void keyEvent(std::vector<TerminalEvent>& out, uint16_t key) {
    TerminalEvent e;
    e.kind = TerminalEvent::Kind::Key;
    e.key = key;
    out.push_back(e);
}

// A named key with the xterm modifier parameter (1 + shift 1, alt 2, ctrl 4).
void namedKey(std::vector<TerminalEvent>& out, NamedKey name, int modifier) {
    int bits = modifier > 1 ? modifier - 1 : 0;
    keyEvent(out, keyCode(name, bits & 1, bits & 4, bits & 2));
}

// The BIOS key of a byte typed on its own (no Esc before it).
std::optional<uint16_t> plainByte(uint8_t b) {
    switch (b) {
    case 0x0D:
    case 0x0A:
        return keyCodes(Enter).plain;
    case 0x09:
        return keyCodes(Tab).plain;
    case 0x7F:
    case 0x08:
        return keyCodes(Backspace).plain;
    case ' ':
        return keyCodes(Space).plain;
    default:
        break;
    }
    // A control byte is ctrl with the key of the character 40h above it (^@ ^A ... ^_).
    if (b < 0x20) {
        const TypewriterKey* k = typewriterKey(static_cast<char>(b ^ 0x40));
        return k ? ctrlCode(*k) : std::nullopt;
    }
    if (b < 0x7F) {
        const TypewriterKey* k = typewriterKey(static_cast<char>(b));
        return keyCode(k ? k->scan : 0, b);
    }
    return std::nullopt; // bytes of a character beyond ASCII: no BIOS key
}

// Alt with a typed byte: the scan code alone, the digit row with scan codes of its own.
std::optional<uint16_t> altByte(uint8_t b) {
    if (b == 0x7F || b == 0x08) return keyCodes(Backspace).alt;
    if (b == 0x0D) return keyCodes(Enter).alt;
    if (b == 0x09) return keyCodes(Tab).alt;
    if (b < 0x21 || b >= 0x7F) return std::nullopt;
    const TypewriterKey* k = typewriterKey(static_cast<char>(b));
    if (!k) return std::nullopt;
    return altCode(*k);
}

// A parsed control sequence: ESC [ (prefix) parameters (intermediate) final.
struct Csi {
    char prefix = 0; // '?', '<', '>', '=' or 0
    std::vector<int> params;
    char intermediate = 0;
    char final = 0;
    int param(size_t i, int fallback) const {
        return i < params.size() && params[i] >= 0 ? params[i] : fallback;
    }
};

// An SGR mouse report: ESC [ < code ; x ; y M (pressed) or m (released). The wheel is dropped.
void sgrMouseEvent(const Csi& c, std::vector<TerminalEvent>& out) {
    int code = c.param(0, 0);
    if (code & 64) return; // the wheel
    TerminalEvent e;
    e.kind = TerminalEvent::Kind::Mouse;
    e.button = code & 3;
    e.motion = (code & 32) != 0;
    e.press = c.final == 'M';
    e.x = c.param(1, 1);
    e.y = c.param(2, 1);
    out.push_back(e);
}

// The terminal's answers to our queries: device attributes, a mode's state, a size in pixels.
// False when `c` is none of them.
bool answerEvent(const Csi& c, std::vector<TerminalEvent>& out) {
    TerminalEvent e;
    if (c.prefix == '?' && c.final == 'c') {
        e.kind = TerminalEvent::Kind::Attributes;
        for (size_t i = 1; i < c.params.size(); ++i)
            if (c.params[i] == 4) e.flag = true;
    } else if (c.prefix == '?' && c.intermediate == '$' && c.final == 'y') {
        e.kind = TerminalEvent::Kind::ModeReport;
        e.x = c.param(0, 0);
        e.y = c.param(1, 0);
    } else if (c.prefix == '?' && c.intermediate == 0 && c.final == 'S') {
        // The graphics attributes: item 2 (sixel size), status 0 (success), width, height.
        if (c.param(0, 0) != 2 || c.param(1, 1) != 0 || c.params.size() < 4) return true;
        e.kind = TerminalEvent::Kind::LargestSixel;
        e.x = c.param(2, 0);
        e.y = c.param(3, 0);
    } else if (c.prefix == 0 && c.intermediate == 0 && c.final == 't' && c.params.size() >= 3 &&
               (c.params[0] == 4 || c.params[0] == 6)) {
        e.kind = c.params[0] == 4 ? TerminalEvent::Kind::TextAreaPixels
                                  : TerminalEvent::Kind::CellPixels;
        e.y = c.param(1, 0);
        e.x = c.param(2, 0);
    } else {
        return false;
    }
    out.push_back(e);
    return true;
}

// A key in xterm's forms: a letter final (cursor keys, Home, End, F1-F4) or a number and ~.
void keyEventOf(const Csi& c, std::vector<TerminalEvent>& out) {
    int modifier = c.param(1, 1);
    switch (c.final) {
    case 'A':
        return namedKey(out, Up, modifier);
    case 'B':
        return namedKey(out, Down, modifier);
    case 'C':
        return namedKey(out, Right, modifier);
    case 'D':
        return namedKey(out, Left, modifier);
    case 'H':
        return namedKey(out, Home, modifier);
    case 'F':
        return namedKey(out, End, modifier);
    case 'P':
        return namedKey(out, F1, modifier);
    case 'Q':
        return namedKey(out, F2, modifier);
    case 'R':
        // Without a modifier this is a cursor position report, which we never ask for.
        if (c.params.size() >= 2 && c.param(0, 1) == 1) namedKey(out, F3, modifier);
        return;
    case 'S':
        return namedKey(out, F4, modifier);
    case 'Z':
        return keyEvent(out, keyCodes(Tab).shifted);
    case '~':
        break;
    default:
        return;
    }
    static constexpr std::pair<int, NamedKey> kTilde[] = {
        {1, Home}, {2, Insert}, {3, Delete}, {4, End},  {5, PageUp}, {6, PageDown}, {7, Home},
        {8, End},  {11, F1},    {12, F2},    {13, F3},  {14, F4},    {15, F5},      {17, F6},
        {18, F7},  {19, F8},    {20, F9},    {21, F10}, {23, F11},   {24, F12}};
    int number = c.param(0, 0);
    for (const auto& t : kTilde)
        if (t.first == number) return namedKey(out, t.second, modifier);
}

// The finals of the sequences a key sends (keyEventOf).
bool keyFinal(char final) {
    for (char k : {'A', 'B', 'C', 'D', 'H', 'F', 'P', 'Q', 'R', 'S', 'Z', '~'})
        if (final == k) return true;
    return false;
}

// False when `c` is neither a key, a mouse report nor an answer: a reply that came garbled (its
// final byte is where it broke, not where it ends).
bool csiEvent(const Csi& c, std::vector<TerminalEvent>& out) {
    if (c.prefix == '<' && (c.final == 'M' || c.final == 'm') && c.params.size() >= 3) {
        sgrMouseEvent(c, out);
        return true;
    }
    if (answerEvent(c, out)) return true;
    if (c.prefix != 0 || c.intermediate != 0 || !keyFinal(c.final)) return false;
    keyEventOf(c, out);
    return true;
}

// The parsers below read one item from s[i] on; each returns the bytes it takes, or 0 when the
// item is not complete yet. `garbled` is set when a control sequence did not parse: the bytes
// after it are the rest of a broken reply, not keys.

// ESC [ M and three bytes: a mouse report without SGR coordinates.
size_t parseLegacyMouse(const std::string& s, size_t i, std::vector<TerminalEvent>& out) {
    if (i + 5 >= s.size()) return 0;
    auto at = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
    TerminalEvent e;
    e.kind = TerminalEvent::Kind::Mouse;
    int code = at(i + 3) - 32;
    e.x = at(i + 4) - 32;
    e.y = at(i + 5) - 32;
    if (!(code & 64) && e.x > 0 && e.y > 0) {
        e.motion = (code & 32) != 0;
        e.button = code & 3;
        e.press = e.button != 3;
        out.push_back(e);
    }
    return 6;
}

// ESC [ (prefix) parameters (intermediate) final: a control sequence.
size_t parseCsi(const std::string& s, size_t i, std::vector<TerminalEvent>& out, bool& garbled) {
    const size_t n = s.size();
    auto at = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
    if (i + 2 < n && at(i + 2) == 'M') return parseLegacyMouse(s, i, out);
    // ESC [ [ A..E: the function keys of the Linux console.
    if (i + 2 < n && at(i + 2) == '[') {
        if (i + 3 >= n) return 0;
        uint8_t f = at(i + 3);
        if (f >= 'A' && f <= 'E')
            namedKey(out, static_cast<NamedKey>(static_cast<int>(F1) + (f - 'A')), 1);
        return 4;
    }
    Csi c;
    size_t k = i + 2;
    if (k < n && (at(k) == '?' || at(k) == '<' || at(k) == '>' || at(k) == '=')) {
        c.prefix = static_cast<char>(at(k));
        ++k;
    }
    int value = -1;
    for (; k < n; ++k) {
        if (k - i > kLongestSequence) {
            garbled = true; // not a sequence of ours: dropped
            return k - i;
        }
        uint8_t p = at(k);
        if (p >= '0' && p <= '9') {
            value = value < 0 ? 0 : value;
            if (value < kLargestParameter) value = value * 10 + (p - '0');
        } else if (p == ';' || p == ':') {
            if (c.params.size() < 16) c.params.push_back(value);
            value = -1;
        } else if (p >= 0x20 && p <= 0x2F) {
            c.intermediate = static_cast<char>(p);
        } else if (p >= 0x40 && p <= 0x7E) {
            if (c.params.size() < 16 && (value >= 0 || !c.params.empty()))
                c.params.push_back(value);
            c.final = static_cast<char>(p);
            garbled = !csiEvent(c, out);
            return k + 1 - i;
        } else if (p >= 0x3C && p <= 0x3F) {
            // a private marker in the middle: not ours, but still part of the sequence
        } else {
            garbled = true; // a control byte breaks the sequence off
            return k - i;
        }
    }
    return 0;
}

// ESC O (SS3): the cursor and F1-F4 keys in xterm's forms, with an optional modifier digit.
size_t parseSs3(const std::string& s, size_t i, std::vector<TerminalEvent>& out) {
    const size_t n = s.size();
    auto at = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
    size_t k = i + 2;
    int modifier = 1;
    while (k < n && at(k) >= '0' && at(k) <= '9' && k < i + 4)
        modifier = at(k++) - '0';
    if (k >= n) return 0;
    Csi c;
    c.final = static_cast<char>(at(k));
    c.params = {1, modifier};
    switch (c.final) {
    case 'M':
        keyEvent(out, keyCodes(KeypadEnter).plain);
        break;
    case 'R':
        namedKey(out, F3, modifier);
        break;
    case 'A':
    case 'B':
    case 'C':
    case 'D':
    case 'H':
    case 'F':
    case 'P':
    case 'Q':
    case 'S':
        csiEvent(c, out);
        break;
    default:
        break;
    }
    return k + 1 - i;
}

// ESC _ (APC), ESC P (DCS) or ESC ] (OSC): a string up to ST (ESC \) or, for OSC, BEL. The kitty
// graphics answer comes as APC.
size_t parseString(const std::string& s, size_t i, std::vector<TerminalEvent>& out) {
    const size_t n = s.size();
    auto at = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
    const uint8_t kind = at(i + 1);
    for (size_t k = i + 2; k < n; ++k) {
        if (at(k) == 0x07 && kind == ']') return k + 1 - i;
        if (at(k) == kEsc && k + 1 < n) {
            if (at(k + 1) != '\\') return k - i; // broken off by another sequence
            if (kind == '_' && i + 2 < n && at(i + 2) == 'G') {
                TerminalEvent e;
                e.kind = TerminalEvent::Kind::KittyGraphics;
                size_t semicolon = s.find(';', i + 2);
                e.flag = semicolon < k && s.compare(semicolon + 1, 2, "OK") == 0;
                out.push_back(e);
            }
            return k + 2 - i;
        }
    }
    if (n - i > kLongestString) return n - i; // not an answer of ours: dropped
    return 0;
}

// One item at s[i]: a typed byte, or a sequence that begins with Esc.
size_t parseOne(const std::string& s, size_t i, std::vector<TerminalEvent>& out, bool& garbled) {
    uint8_t b = static_cast<uint8_t>(s[i]);
    if (b != kEsc) {
        if (std::optional<uint16_t> key = plainByte(b)) keyEvent(out, *key);
        return 1;
    }
    if (i + 1 >= s.size()) return 0;
    uint8_t second = static_cast<uint8_t>(s[i + 1]);
    if (second == '[') return parseCsi(s, i, out, garbled);
    if (second == 'O') return parseSs3(s, i, out);
    if (second == '_' || second == 'P' || second == ']') return parseString(s, i, out);
    if (second == kEsc) {
        keyEvent(out, keyCodes(Esc).plain); // and the next Esc starts anew
        return 1;
    }
    if (std::optional<uint16_t> key = altByte(second))
        keyEvent(out, *key);
    else
        keyEvent(out, keyCodes(Esc).plain);
    return 2;
}

} // namespace

void TerminalInputDecoder::feed(const uint8_t* data, size_t size, std::vector<TerminalEvent>& out) {
    pending_.append(reinterpret_cast<const char*>(data), size);
    size_t i = 0;
    while (i < pending_.size()) {
        // The rest of a garbled reply goes up to the next Esc, which starts a sequence anew, or
        // to the quiet time (flush).
        if (garbled_ && pending_[i] != static_cast<char>(kEsc)) {
            ++i;
            continue;
        }
        garbled_ = false;
        size_t used = parseOne(pending_, i, out, garbled_);
        if (used == 0) break;
        i += used;
    }
    pending_.erase(0, i);
}

void TerminalInputDecoder::flush(std::vector<TerminalEvent>& out) {
    garbled_ = false;
    if (pending_ == "\x1b") {
        keyEvent(out, keyCodes(Esc).plain);
    } else if (pending_.size() == 2 && pending_[0] == '\x1b') {
        std::optional<uint16_t> key = altByte(static_cast<uint8_t>(pending_[1]));
        keyEvent(out, key ? *key : keyCodes(Esc).plain);
    }
    pending_.clear();
}

} // namespace orb
