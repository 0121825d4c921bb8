#pragma once
#include <string>

namespace orb {

// The entry `entry` of orb's module `file` (looked for where modulePaths says), which stays
// loaded for the run; nullptr when it cannot be loaded, with `error` saying so in
// words ("cannot load the window module: ..." for `what` "window", naming every place it was
// looked for with the loader's reason).
void* moduleEntry(const std::string& file, const char* entry, const char* what, std::string& error);

} // namespace orb
