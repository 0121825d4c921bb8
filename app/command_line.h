#pragma once
#include <string>
#include <vector>

#include "core/records.h"
#include "machine/machine.h"

namespace orb {

// Reads the classic command line (argument 0, drive letter, two options) into the view state.
void readCommandLine(const std::vector<std::string>& args, ViewState& view, Machine& machine);

} // namespace orb
