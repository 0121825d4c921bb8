#pragma once
#include <cstdint>

namespace orb {

// DOS's answers that more than one side reads or writes: the error codes in AX (carry set) and
// the remote bit of the IOCTL device word.
inline constexpr uint16_t kInvalidDrive = 0x0F;
inline constexpr uint16_t kMemoryBlocksDestroyed = 7;
inline constexpr uint16_t kInsufficientMemory = 8;
// Bit 12 of DX after IOCTL 4409h: the drive is remote (a network drive).
inline constexpr uint16_t kRemoteDrive = 0x1000;

} // namespace orb
