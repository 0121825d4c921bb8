#pragma once
// A drawing surface on a framebuffer of its own, every call recorded: all a drawing test needs,
// no machine.
#include "display/framebuffer.h"
#include "graphics/graphics.h"
#include "output/tracer.h"
#include "tests/memory_recorder.h"

namespace orb {

using namespace bgi;

struct Canvas {
    explicit Canvas(Adapter adapter = Adapter::VGA) {
        screen.adapter = adapter;
        tracer.attach(&rec);
    }
    Framebuffer screen;
    MemoryRecorder rec;
    Tracer tracer;
    Graphics gfx{screen, tracer};
};

} // namespace orb
