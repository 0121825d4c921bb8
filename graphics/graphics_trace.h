#pragma once
// The surface's trace lines: the operation's name and its integer arguments as passed.
#include <initializer_list>
#include <string>

namespace orb {

inline std::string callLine(const char* op, std::initializer_list<int> args) {
    std::string line = op;
    for (int a : args) {
        line += ' ';
        line += std::to_string(a);
    }
    return line;
}

} // namespace orb
