#pragma once
#include <optional>

#include "app/program.h"
#include "core/step.h"

namespace orb {

// On a machine whose figures change while the dashboard shows them, asks again for the shown
// drive's free space and for the memory figures, and draws the dashboard again when anything it
// shows of them would change. Nothing else of the run moves: no idle count, scan or help flag.
// Returns the step to take instead of the rest of the pass: a drive that went away is left as a
// typed letter would leave it (the next drive that answers), and a screen that cannot be opened
// again ends the run as at a selection.
std::optional<Step> followFigures(Program& program);

} // namespace orb
