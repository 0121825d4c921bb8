/*
 * Turns probed mode and processor numbers into dashboard wording by plain lookup, with a fallback
 * for numbers outside the known ones.
 */
#include "core/labels.h"

namespace orb {

std::string environmentLabel(int16_t windowsMode) {
    static const char* const labels[7] = {
        "Dos ",
        "Windows/386 Dos ",
        "Windows 3.1 Dos ",
        "Windows 4.x Dos ",
        "Windows/386 Dos ",
        "Windows 3.1 Dos ",
        "Windows 3.0 Dos ",
    };
    if (windowsMode < 0 || windowsMode > 6) return labels[0];
    return labels[windowsMode];
}

std::string coprocessorSuffix(int16_t cpuClass, int16_t fpuKind) {
    if (fpuKind < 0) return "";
    switch (cpuClass) {
    case 2:
        return fpuKind > 0 ? "+ copr" : "";
    case 3:
        // Without a coprocessor class 3 gets no suffix, whereas class 4 with kind 0 becomes "SX".
        return fpuKind > 0 ? "DX" : "";
    case 4:
        return fpuKind > 0 ? "DX" : "SX";
    default:
        return "";
    }
}

} // namespace orb
