#pragma once
#include <string>

#include "display/framebuffer.h"

namespace orb {

// Writes the frame as an indexed-colour PNG in the 16 standard colours. Returns false (with
// `error` set to the cause, without the file's name) when the file cannot be written.
bool writePng(const Framebuffer& frame, const std::string& path, std::string& error);

} // namespace orb
