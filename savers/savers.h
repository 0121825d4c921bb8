#pragma once
#include <cstdint>

#include "core/records.h"
#include "core/step.h"
#include "graphics/graphics.h"
#include "machine/machine.h"

namespace orb {

enum class SaverResult { Completed, Stopped };

// The colour counter moves on by one; reaching `wrapAt` it starts again at `restart`.
inline void stepColour(int16_t& colour, int16_t wrapAt = bgi::WHITE, int16_t restart = bgi::GREEN) {
    colour = static_cast<int16_t>(colour + 1);
    if (colour == wrapAt) colour = restart;
}

// The 339 discs, then Step::HelpScreen when helpRequested, else Step::SaverRotation.
Step runInterlude(Machine& machine, Graphics& gfx, ViewState& view);
// The rotation until a saver is stopped by a key; then Step::EndProgram.
Step runSaverRotation(Machine& machine, Graphics& gfx, ViewState& view);

// One course of each saver; `colour` is the colour counter (GREEN on entry).
SaverResult runBarsSaver(Machine& machine, Graphics& gfx, ViewState& view, int16_t& colour);
SaverResult runPieSaver(Machine& machine, Graphics& gfx, ViewState& view, int16_t& colour);
SaverResult runStarfieldSaver(Machine& machine, Graphics& gfx, ViewState& view, int16_t& colour);
SaverResult runPolygonSaver(Machine& machine, Graphics& gfx, ViewState& view, int16_t& colour);
SaverResult runCounterScreen(Machine& machine, Graphics& gfx, ViewState& view, int16_t& colour);
SaverResult runEllipseSaver(Machine& machine, Graphics& gfx, ViewState& view, int16_t& colour);

// The frame and the usage lines; a key ends it: Step::EndProgram.
Step showHelpScreen(Machine& machine, Graphics& gfx, const ViewState& view);

} // namespace orb
