#pragma once
#include <cstdint>
#include <string>

namespace orb {

// The environment label for windowsMode 0-6 ("Dos ", "Windows 3.1 Dos ", ...); any other index
// reads as plain DOS.
std::string environmentLabel(int16_t windowsMode);
// What follows the processor name: "+ copr" beside an 80286, "DX" or "SX" for the 80386 and
// 80486; nothing otherwise, and nothing for a negative coprocessor kind.
std::string coprocessorSuffix(int16_t cpuClass, int16_t fpuKind);

} // namespace orb
