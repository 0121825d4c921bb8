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

// How much of one input a message quotes: a name, a key or a number longer than this is cut.
constexpr size_t kQuotedCharacters = 80;

// `text` cut after its first kQuotedCharacters characters (a byte that is not part of a UTF-8
// character counts as one), with "..." after it when anything was cut; not yet escaped. For a
// message that is made printable as a whole.
std::string shortenedInput(std::string_view text);

// An input (a file name, an argument) as every message quotes it: shortened, then printable.
std::string quotedInput(std::string_view text);

// The length of the well-formed UTF-8 character of two or more bytes at the start of `text`
// (shortest form, no surrogate, at most U+10FFFF) that is not a C1 control (U+0080-U+009F, which
// a terminal may read as a command); 0 when there is none.
size_t printableUtf8Length(std::string_view text);

} // namespace orb
