/*
 * Walks the field once, copying plain ASCII and the multi-byte characters printableUtf8Length
 * accepts, and writing what remains in octal.
 */
#include "machine/linux/mount_escape.h"

#include <cstdint>

#include "output/printable_text.h"

namespace orb {

namespace {

void octal(std::string& out, uint8_t byte) {
    out += '\\';
    // Two bits remain for the first digit, so three digits always suffice: 0xFF gives \377.
    out += static_cast<char>('0' + (byte >> 6));
    out += static_cast<char>('0' + ((byte >> 3) & 7));
    out += static_cast<char>('0' + (byte & 7));
}

} // namespace

std::string escapeMountField(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const uint8_t byte = static_cast<uint8_t>(text[i]);
        if (byte > 0x20 && byte < 0x7F && byte != '\\') {
            out += static_cast<char>(byte);
            ++i;
        } else if (size_t length = byte >= 0x80 ? printableUtf8Length(text.substr(i)) : 0) {
            out.append(text.substr(i, length));
            i += length;
        } else {
            // Consumes one byte only, so a valid character right after a stray byte is still
            // recognised.
            octal(out, byte);
            ++i;
        }
    }
    return out;
}

} // namespace orb
