/*
 * Runs CheckCD2F on machines scripted with different answers to interrupt 2Fh function 1500h, then
 * checks both values it hands back and the registers it sent.
 */
#include <gtest/gtest.h>

#include <optional>

#include "probes/cdrom.h"
#include "tests/probes_machine.h"

namespace orb {
namespace {

const std::optional<MultiplexAnswer> none;

TEST(ProbesEnvironment, CdRomExtensionsCheck) {
    struct Case {
        const char* what;
        std::optional<MultiplexAnswer> answer;
        int16_t loaded, drive;
    };
    auto answer = [](uint16_t bx, uint16_t cx) {
        MultiplexAnswer a;
        a.bx = bx;
        a.cx = cx;
        return std::optional<MultiplexAnswer>(a);
    };
    const Case cases[] = {
        {"not loaded", none, 0, 0},
        {"one letter at E:", answer(1, 4), 1, 4},
        {"two letters from E:", answer(2, 4), 2, 4},
        {"a drive at A:", answer(1, 0), 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MachineDescription d;
        d.environment.cdrom1500 = c.answer;
        ProbeMachine machine(d);
        // No case expects -1, so an output that is left unwritten fails even where 0 is the right
        // answer.
        int16_t loaded = -1, drive = -1;

        CheckCD2F(machine, loaded, drive);

        EXPECT_EQ(loaded, c.loaded);
        EXPECT_EQ(drive, c.drive);
        // BX has to go in as 0: when nothing handles the call it comes back unchanged and reads as
        // no drives.
        auto checks = machine.callsOf(0x2F, 0x1500);
        ASSERT_EQ(checks.size(), 1u);
        EXPECT_EQ(checks[0].in.bx, 0u);
        EXPECT_EQ(checks[0].in.cx, 0u);
    }
}

} // namespace
} // namespace orb
