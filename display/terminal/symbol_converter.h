#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace orb {

// The block symbols of a picture of 8 x 8-pixel cells, made by the text module (orb-text.so,
// libchafa), which the program loads only to show the screen as characters: no other run pays
// for libchafa and GLib, whose start-up also ends the process when memory is short.
class SymbolConverter {
  public:
    virtual ~SymbolConverter() = default;
    // `rgb`: columns * 8 x rows * 8 pixels of 3 bytes. For each cell, row by row: its symbol
    // and its two colours as 0xRRGGBB.
    virtual void convert(const uint8_t* rgb, int columns, int rows, char32_t* symbols,
                         int32_t* foreground, int32_t* background) = 0;
};

// The module's entry: a converter to half blocks, or with `quadrants` to quadrants as well.
using NewSymbolConverter = SymbolConverter* (*)(bool quadrants);

// A converter from the text module; nullptr, with `error`, when the module cannot be loaded.
std::unique_ptr<SymbolConverter> newSymbolConverter(bool quadrants, std::string& error);

} // namespace orb
