#pragma once
#include <cstdio>
#include <cstdlib>
#include <string>

namespace orb {

// Stops the fuzzer with `what` when `holds` is false: a broken promise is a crash to keep.
inline void require(bool holds, const char* what, const std::string& detail = {}) {
    if (holds) return;
    std::fprintf(stderr, "broken: %s: %s\n", what, detail.c_str());
    std::abort();
}

// A message is one line of printable text: no control byte reaches the user's terminal.
inline void requireOneLine(const std::string& message, const char* prefix) {
    require(message.rfind(prefix, 0) == 0, "message without its prefix", message);
    for (char c : message) {
        unsigned char b = static_cast<unsigned char>(c);
        require(b >= 0x20 && b != 0x7F, "control byte in a message", message);
    }
}

} // namespace orb
