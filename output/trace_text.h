#pragma once
#include <string>
#include <string_view>

namespace orb {

// A text as the trace shows it: in double quotes, with \" \\ and \xNN escapes for every byte
// outside printable ASCII.
std::string quoted(std::string_view text);

} // namespace orb
