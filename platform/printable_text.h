#pragma once
#include <string>
#include <string_view>

namespace orb {

// A message that quotes input (a file name, a JSON key, an argument) as it can safely reach a
// terminal: control characters and bytes that are not UTF-8 become escapes (\n, \t, \r, \xNN),
// so input can neither move the cursor nor split a one-line message. Well-formed UTF-8 text
// other than the control characters passes unchanged.
std::string printableText(std::string_view text);

} // namespace orb
