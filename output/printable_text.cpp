/*
 * Makes quoted input fit for a message by cutting first and escaping second, so the limit counts
 * input characters and no escape is cut in half. The escaper asks the UTF-8 check about bytes from
 * 0x80 up.
 */
#include "output/printable_text.h"

#include <cstdint>

#include "output/trace_text.h"

namespace orb {

size_t printableUtf8Length(std::string_view text) {
    if (text.empty()) return 0;
    auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(0);
    size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || lead > 0xF4 || text.size() < length) return 0;
    // The mask keeps the lead byte's payload bits: for 0xC3 0xA9, length 2 gives mask 0x1F, and
    // code goes from 0x03 to 0xE9.
    uint32_t code = lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        code = code << 6 | (byte(i) & 0x3F);
    }
    // Indexed by length; a smaller code is an overlong form, such as 0xC0 0x80 for 0.
    static const uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    if (code <= 0x9F) return 0;
    return length;
}

std::string printableText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
            ++i;
        } else if (c == '\n' || c == '\t' || c == '\r') {
            out += c == '\n' ? "\\n" : c == '\t' ? "\\t" : "\\r";
            ++i;
        } else if (size_t length = c >= 0x80 ? printableUtf8Length(text.substr(i)) : 0) {
            out.append(text.substr(i, length));
            i += length;
        } else {
            // Consumes one byte only, so a valid character right after a broken lead byte still
            // passes unchanged.
            out += "\\x";
            appendHex(out, c, 2, HexCase::Lower);
            ++i;
        }
    }
    return out;
}

std::string shortenedInput(std::string_view text) {
    size_t characters = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue; // inside a character
        // Cuts before the byte that starts character 81, so no well-formed character is split.
        if (++characters > kQuotedCharacters) return std::string(text.substr(0, i)) + "...";
    }
    return std::string(text);
}

std::string quotedInput(std::string_view text) {
    return printableText(shortenedInput(text));
}

} // namespace orb
