/*
 * Turns a band of picture rows into kitty graphics escape sequences. Palette indices become RGB
 * triples, which are deflated, turned into base64 and cut into chunks, each wrapped in its own
 * escape. Nothing reaches `out` until compression has succeeded, so an empty range or a zlib error
 * leaves it unchanged.
 */
#include "display/terminal/kitty_encoder.h"

#include <zlib.h>

#include <cstdio>
#include <vector>

namespace orb {

namespace {

// Chunks of base64 payload may be at most 4096 bytes each.
constexpr size_t kChunk = 4096;

void appendBase64(std::string& out, const uint8_t* data, size_t size) {
    static constexpr char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    size_t i = 0;
    for (; i + 3 <= size; i += 3) {
        uint32_t v = uint32_t{data[i]} << 16 | uint32_t{data[i + 1]} << 8 | data[i + 2];
        out += kDigits[v >> 18];
        out += kDigits[(v >> 12) & 63];
        out += kDigits[(v >> 6) & 63];
        out += kDigits[v & 63];
    }
    // One byte left over fills two digits and two bytes fill three; '=' pads the group to four.
    if (size - i == 1) {
        uint32_t v = uint32_t{data[i]} << 16;
        out += kDigits[v >> 18];
        out += kDigits[(v >> 12) & 63];
        out += "==";
    } else if (size - i == 2) {
        uint32_t v = uint32_t{data[i]} << 16 | uint32_t{data[i + 1]} << 8;
        out += kDigits[v >> 18];
        out += kDigits[(v >> 12) & 63];
        out += kDigits[(v >> 6) & 63];
        out += '=';
    }
}

} // namespace

void appendKitty(std::string& out, const TerminalPicture& picture, int top, int bottom, unsigned id,
                 int z) {
    if (bottom <= top) return;
    const int width = picture.width();
    // The check above also keeps a negative row count from turning into a huge size_t here.
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * (bottom - top) * 3);
    uint8_t* p = rgb.data();
    for (int row = top; row < bottom; ++row) {
        const uint8_t* line = picture.line(row);
        for (int x = 0; x < width; ++x) {
            // At scale 2, columns 0 and 1 both read source pixel 0; the mask keeps the index
            // within 16 colours.
            const Rgb& c = kEgaPalette[line[x / picture.scale] & 0x0F];
            *p++ = c.r;
            *p++ = c.g;
            *p++ = c.b;
        }
    }
    uLongf packedSize = compressBound(static_cast<uLong>(rgb.size()));
    std::vector<uint8_t> packed(packedSize);
    // packedSize goes in as the buffer's capacity and comes back as the compressed length, so the
    // code below uses it and not packed.size().
    if (compress2(packed.data(), &packedSize, rgb.data(), static_cast<uLong>(rgb.size()), 6) !=
        Z_OK)
        return;
    std::string payload;
    payload.reserve((packedSize + 2) / 3 * 4);
    appendBase64(payload, packed.data(), packedSize);

    char head[128];
    std::snprintf(head, sizeof head, "\x1b_Ga=T,f=24,o=z,s=%d,v=%d,i=%u,p=1,z=%d,q=2,C=1", width,
                  bottom - top, id, z);
    // A payload of 5000 characters goes out as 4096 with m=1, then 904 with m=0. One of exactly
    // 4096 fits the first chunk, which then carries no m key.
    for (size_t at = 0; at < payload.size(); at += kChunk) {
        const bool more = at + kChunk < payload.size();
        if (at == 0) {
            out += head;
            out += more ? ",m=1;" : ";";
        } else {
            out += more ? "\x1b_Gm=1;" : "\x1b_Gm=0;";
        }
        out.append(payload, at, kChunk);
        out += "\x1b\\";
    }
}

} // namespace orb
