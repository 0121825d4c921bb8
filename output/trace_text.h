#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace orb {

// How the trace writes what it records.

// A text as the trace shows it: in double quotes, with \" \\ and \xNN escapes for every byte
// outside printable ASCII.
std::string quoted(std::string_view text);

// A call and its integer arguments as passed: "bar 10 419 199 449".
std::string callLine(const char* operation, std::initializer_list<int> arguments);

// Appends the low `digits` hexadecimal digits of `value`, the most significant first: in upper
// case as the trace writes them ("011B"), or in lower case as a message's escapes ("\xff").
enum class HexCase { Upper, Lower };
void appendHex(std::string& out, uint64_t value, int digits, HexCase letters = HexCase::Upper);

} // namespace orb
