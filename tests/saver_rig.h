#pragma once
// A described VGA or EGA machine with the surface open and the view as start-up leaves it, for the
// interlude, saver and help-screen tests.
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "core/records.h"
#include "graphics/graphics.h"
#include "machine/runtime.h"
#include "machine/sim/machine.h"
#include "output/png.h"
#include "savers/savers.h"
#include "tests/memory_recorder.h"
#include "tests/trace_replay.h"

namespace orb {

using namespace bgi;

// Keeps the trace and, beside each line, the fill and drawing colour in force when it was
// written: what a shape was really drawn with, refused fill requests included.
struct StyleRecorder : MemoryRecorder {
    struct Style {
        int pattern = -1, fill = -1, outline = -1;
    };
    const Graphics* gfx = nullptr;
    std::vector<Style> styles;
    void record(uint64_t ms, std::string_view line) override {
        MemoryRecorder::record(ms, line);
        styles.push_back(gfx ? Style{gfx->fillPattern(), gfx->fillColour(), gfx->getcolor()}
                             : Style{});
    }
    // Indices of the entries whose operation is `op`.
    std::vector<size_t> indices(std::string_view op) const {
        std::vector<size_t> out;
        for (size_t i = 0; i < entries.size(); ++i) {
            std::string_view line = entries[i].line;
            if (line.substr(0, line.find(' ')) == op) out.push_back(i);
        }
        return out;
    }
};

struct SaverRig {
    explicit SaverRig(std::vector<ScriptedKey> keys = {}, Adapter adapter = Adapter::VGA)
        : machine(describe(std::move(keys), adapter), {}), gfx(machine.screen(), machine.tracer()) {
        gfx.registerbgidriver(EGAVGA_driver);
        gfx.registerbgifont(triplex_font);
        gfx.registerbgifont(small_font);
        int16_t driver = 0, mode = 0;
        gfx.initgraph(driver, mode, " ");
        view.maxX = static_cast<int16_t>(gfx.getmaxx());
        view.maxY = static_cast<int16_t>(gfx.getmaxy());
        view.midX = static_cast<int16_t>(view.maxX / 2);
        view.midY = static_cast<int16_t>(view.maxY / 2);
        // The random values and generator as start-up leaves them.
        srand(machine, 345);
        view.randomSeed = 345;
        view.randomValue = static_cast<int16_t>(rand(machine));
        view.randomFifteenth = static_cast<int16_t>(view.randomValue / 15);
        rec.gfx = &gfx;
    }
    void record() { machine.setRecorder(&rec); }

    static MachineDescription describe(std::vector<ScriptedKey> keys, Adapter adapter) {
        MachineDescription d;
        d.adapter = adapter;
        d.keys = std::move(keys);
        return d;
    }

    // For a look by eye: with ORB_WRITE_SNAPSHOT set, writes the frame into the current folder.
    void snapshot(const std::string& name) {
        if (!std::getenv("ORB_WRITE_SNAPSHOT")) return;
        std::string error;
        EXPECT_TRUE(writePng(machine.screen(), name, error)) << name << ": " << error;
    }

    // Whether a key is still waiting (one that stopped a saver is left for the caller). A poll,
    // so it adds a line to the trace: ask it after looking at the trace.
    bool keyLeft() { return machine.bioskey(1) != 0; }

    bool screenIs(int colour) const {
        for (uint8_t p : machine.screen().pixels)
            if (p != colour) return false;
        return true;
    }

    SimMachine machine;
    Graphics gfx;
    ViewState view;
    StyleRecorder rec;
    int16_t colour = 2;
};

// The run-time generator, kept apart from the machine's, to say which values a seed gives.
struct ReferenceGenerator {
    uint32_t state;
    int rand() {
        state = state * 22695477u + 1u;
        return static_cast<int>((state >> 16) & 0x7FFF);
    }
    int random(int n) { return rand() * n / 32768; }
};

} // namespace orb
