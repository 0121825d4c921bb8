#include "output/trace_text.h"

namespace orb {

std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (unsigned char ch : text) {
        if (ch == '"' || ch == '\\') {
            out += '\\';
            out += static_cast<char>(ch);
        } else if (ch < 0x20 || ch > 0x7E) {
            out += "\\x";
            appendHex(out, ch, 2);
        } else {
            out += static_cast<char>(ch);
        }
    }
    out += '"';
    return out;
}

std::string callLine(const char* operation, std::initializer_list<int> arguments) {
    std::string line = operation;
    for (int a : arguments) {
        line += ' ';
        line += std::to_string(a);
    }
    return line;
}

// By hand rather than through a format: the savers poll the keyboard thousands of times a second
// and a traced poll should cost little more than an untraced one.
void appendHex(std::string& out, uint64_t value, int digits, HexCase letters) {
    const char* table = letters == HexCase::Upper ? "0123456789ABCDEF" : "0123456789abcdef";
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        out += table[(value >> shift) & 15];
}

} // namespace orb
