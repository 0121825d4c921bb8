#pragma once
#include <string>
#include <string_view>

namespace orb {

// A mount point or device written as /proc/self/mountinfo writes it, so that it is one
// whitespace-free field: space, tab, newline and backslash become \040, \011, \012 and \134, and
// so does every other control byte and every byte that is not part of a valid UTF-8 character.
// Reading it back turns each backslash and three octal digits into that byte.
std::string escapeMountField(std::string_view text);

} // namespace orb
