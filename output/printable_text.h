#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace orb {

// A message that quotes input (a file name, a JSON key, an argument) as it can safely reach a
// terminal: control characters and bytes that are not UTF-8 become escapes (\n, \t, \r, \xNN),
// so input can neither move the cursor nor split a one-line message. Well-formed UTF-8 text
// other than the control characters passes unchanged.
std::string printableText(std::string_view text);

// The length of the well-formed UTF-8 character of two or more bytes at the start of `text`
// (shortest form, no surrogate, at most U+10FFFF) that is not a C1 control (U+0080-U+009F, which
// a terminal may read as a command); 0 when there is none.
size_t printableUtf8Length(std::string_view text);

} // namespace orb
