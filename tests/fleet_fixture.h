// The fleet's fixture files (tests/fleet/), read whole.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace orb {

inline std::string fleetFixture(const char* name) {
    std::ifstream in(std::string(ORB_SOURCE_DIR) + "/tests/fleet/" + name);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace orb
