#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace orb {

// The BIOS key (scan code << 8 | character) of a key as a machine file names it: one printable
// character as typed on a US keyboard ("d", "D", "1", "?"), or a name, in any case: F1-F12, Esc,
// Enter, Space, Tab, Backspace, Up, Down, Left, Right, Home, End, PgUp, PgDn, Ins, Del.
std::optional<uint16_t> keyFromName(std::string_view name);

} // namespace orb
