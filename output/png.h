#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "display/framebuffer.h"

namespace orb {

// The frame as an indexed-colour PNG in the 16 standard colours, in `bytes`. False (with `error`
// set to the cause) when there is no frame to encode.
bool encodePng(const Framebuffer& frame, std::string& bytes, std::string& error);

// Writes the frame's PNG to the file `path`. Returns false (with `error` set to the cause, without
// the file's name) when the file cannot be written.
bool writePng(const Framebuffer& frame, const std::string& path, std::string& error);

// Writes width x height pixels given as 0xAARRGGBB, row by row, as an RGBA PNG (for pictures
// with transparent parts, such as the icon). Errors as writePng.
bool writeArgbPng(int width, int height, const std::vector<uint32_t>& argb, const std::string& path,
                  std::string& error);

} // namespace orb
