/*
 * Answers questions about recorded trace lines by scanning the entries front to back, comparing
 * whole lines or just the text before the first space, and puts text into the quoted form used in
 * traces.
 */
#include "platform/recorder.h"

namespace orb {

std::vector<std::string> MemoryRecorder::lines(std::string_view op) const {
    std::vector<std::string> out;
    for (const auto& e : entries) {
        std::string_view l = e.line;
        // With no space in the line, find gives npos and substr takes the whole line, so a bare
        // operation still matches.
        if (l.substr(0, l.find(' ')) == op) out.push_back(e.line);
    }
    return out;
}

size_t MemoryRecorder::count(std::string_view line) const {
    size_t n = 0;
    bool byOp = line.find(' ') == std::string_view::npos;
    for (const auto& e : entries) {
        std::string_view l = e.line;
        if (byOp ? l.substr(0, l.find(' ')) == line : l == line) ++n;
    }
    return n;
}

long MemoryRecorder::find(std::string_view line, size_t from) const {
    for (size_t i = from; i < entries.size(); ++i)
        if (entries[i].line == line) return static_cast<long>(i);
    return -1;
}

std::string quoted(std::string_view text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out = "\"";
    for (unsigned char ch : text) {
        if (ch == '"' || ch == '\\') {
            out += '\\';
            out += static_cast<char>(ch);
        } else if (ch < 0x20 || ch > 0x7E) {
            out += "\\x";
            // High nibble first: byte 0x1B becomes \x1B.
            out += hex[ch >> 4];
            out += hex[ch & 15];
        } else {
            out += static_cast<char>(ch);
        }
    }
    out += '"';
    return out;
}

} // namespace orb
