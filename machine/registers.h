#pragma once
#include <cstdint>

namespace orb {

// The register block of a software interrupt, as the run time's int86x copies it in and out.
// The general registers are wider than a PC's 16 bits so that a host figure that does not fit
// (a 4 TB disk, 32 GB of memory) reaches the program whole; a described DOS machine never sets
// bits above 15. `carry` is the carry flag after the interrupt.
struct Registers {
    uint64_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0;
    uint16_t es = 0, ds = 0;
    bool carry = false;

    uint8_t al() const { return static_cast<uint8_t>(ax & 0xFF); }
    uint8_t ah() const { return static_cast<uint8_t>((ax >> 8) & 0xFF); }
    uint8_t bl() const { return static_cast<uint8_t>(bx & 0xFF); }
    uint8_t dl() const { return static_cast<uint8_t>(dx & 0xFF); }
    void setAl(uint8_t v) { ax = (ax & ~uint64_t{0xFF}) | v; }
    void setAh(uint8_t v) { ax = (ax & ~uint64_t{0xFF00}) | (uint64_t{v} << 8); }
};

} // namespace orb
