#pragma once
#include <cstdint>
#include <optional>

#include "machine/linux/host_figures.h"
#include "machine/machine.h"

namespace orb {

// A processor answered from what is told of it rather than asked natively. With a vendor it is an
// x86 with the identification instruction and a coprocessor; without one it is an unidentified
// later processor without coprocessor. `flags` holds the flags it was last loaded with.
uint16_t toldLoadFlags16(const ToldProcessor& told, uint32_t& flags, uint16_t value);
uint32_t toldLoadFlags32(const ToldProcessor& told, uint32_t& flags, uint32_t value);
CpuidResult toldCpuid(const ToldProcessor& told, uint32_t function);
bool toldFpuPresent(const ToldProcessor& told);
uint16_t toldFpuStatus(const ToldProcessor& told);
uint16_t toldFpuControl(const ToldProcessor& told);
// The told clock; 0 where none is told, so that no timer of this computer is read for it.
std::optional<uint64_t> toldClockHz(const ToldProcessor& told);

} // namespace orb
