/*
 * Runs the two memory probes against a simulated PC and checks both the number returned and how it
 * was obtained. A test sets up a ProbeMachine through its description, its interrupt handler or
 * its host value, calls the probe once, then looks through the recorded interrupts or port
 * accesses.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "probes/memory.h"
#include "tests/probes_machine.h"

namespace orb {
namespace {

// Sizes are in paragraphs of 16 bytes, so 38000 gives 608000 bytes. An allocateError of 0 makes
// the allocation succeed, and `segment` is then what the probe has to release.
MachineDescription withMemory(int allocateError, uint64_t paragraphs, uint16_t segment = 0x2000) {
    MachineDescription d;
    d.memory.allocateError = allocateError;
    d.memory.largestBlockParagraphs = paragraphs;
    d.memory.allocatedSegment = segment;
    return d;
}

TEST(ProbesMemory, LargestFreeBlockFromTheDescribedDos) {
    struct Case {
        const char* what;
        MachineDescription description;
        uint64_t bytes;
        int releases;
    };
    const Case cases[] = {
        {"insufficient memory", withMemory(8, 38000), 608000, 0},
        {"nothing free", withMemory(8, 0), 0, 0},
        {"chain destroyed", withMemory(7, 38000), 0, 0},
        {"allocation succeeded", withMemory(0, 38000, 0x2000), 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProbeMachine machine(c.description);

        EXPECT_EQ(Get_Available_Memory(machine), c.bytes);

        auto asks = machine.callsOf(0x21, 0x4800);
        ASSERT_EQ(asks.size(), 1u);
        // Asking for FFFFh paragraphs, just under 1 MB, is meant to fail: DOS then answers error 8
        // with the largest free block in BX.
        EXPECT_EQ(asks[0].in.bx, 0xFFFFu);
        auto releases = machine.callsOf(0x21, 0x4900);
        ASSERT_EQ(releases.size(), static_cast<size_t>(c.releases));
        if (c.releases) {
            EXPECT_EQ(releases[0].in.es, 0x2000);
        }
    }
}

TEST(ProbesMemory, TheValueInAxDecidesNotTheCarry) {
    struct Answer {
        uint64_t ax, bx;
        bool carry;
        uint64_t bytes;
        std::optional<uint16_t> releasedSegment;
    };
    // Carry disagrees with AX on purpose: 8 without carry still yields a size, while 1234h with
    // carry still counts as an allocated segment and is released.
    const Answer answers[] = {
        {8, 38000, false, 608000, std::nullopt},
        {7, 38000, false, 0, std::nullopt},
        {0x1234, 38000, true, 0, 0x1234},
        {8, uint64_t{1} << 32, true, uint64_t{1} << 36, std::nullopt}, // a host's 64 GB, whole
    };
    for (const Answer& a : answers) {
        SCOPED_TRACE("ax " + std::to_string(a.ax) + " carry " + std::to_string(a.carry));
        ProbeMachine machine(MachineDescription{});
        // Only function 48h is answered here; false is returned for other calls, the release
        // included.
        machine.serve = [&a](int number, Registers& regs) {
            if (number != 0x21 || regs.ah() != 0x48) return false;
            regs.ax = a.ax;
            regs.bx = a.bx;
            regs.carry = a.carry;
            return true;
        };

        EXPECT_EQ(Get_Available_Memory(machine), a.bytes);

        auto releases = machine.callsOf(0x21, 0x4900);
        ASSERT_EQ(releases.size(), a.releasedSegment ? 1u : 0u);
        if (a.releasedSegment) {
            EXPECT_EQ(releases[0].in.es, *a.releasedSegment);
        }
    }
}

TEST(ProbesMemory, ExtendedMemoryFromCmosHighThenLow) {
    struct Case {
        uint8_t cmos18, cmos17;
        uint64_t k;
    };
    const Case cases[] = {
        {0x3C, 0x00, 15360}, {0xFF, 0xFF, 65535}, {0x12, 0x34, 0x1234}, {0x00, 0x00, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.k);
        MachineDescription d;
        d.memory.cmos18 = c.cmos18;
        d.memory.cmos17 = c.cmos17;
        ProbeMachine machine(d);

        EXPECT_EQ(getInstalledExtendedMemory(machine), c.k);

        char high[16], low[16];
        std::snprintf(high, sizeof high, "in 71 %02x", c.cmos18);
        std::snprintf(low, sizeof low, "in 71 %02x", c.cmos17);
        // Register 18h is the high byte: 12h and 34h make 1234h, and swapped bytes would give
        // 3412h. Each index goes to port 70h before its value is read from 71h.
        const std::vector<std::string> expected = {"out 70 18", high, "out 70 17", low};
        EXPECT_EQ(machine.portLog, expected);
    }
}

TEST(ProbesMemory, HostAnswersExtendedMemoryWiderThanCmos) {
    ProbeMachine machine(MachineDescription{});
    // 33554432 K less 1024 K, far above the 65535 K that two CMOS bytes can hold; the ports must
    // stay untouched.
    machine.hostExtendedK = 33553408; // 32 GB less the first megabyte
    EXPECT_EQ(getInstalledExtendedMemory(machine), 33553408u);
    EXPECT_TRUE(machine.portLog.empty());
}

} // namespace
} // namespace orb
