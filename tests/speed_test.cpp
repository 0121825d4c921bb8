/*
 * Checks the processor speed measurement against a scripted machine whose timed block lasts a
 * chosen number of timer ticks. The measurement turns ticks into whole and hundredth megahertz
 * texts, using a factor and an instruction picked by processor class. One test drives the two
 * timing routines directly and compares their port traffic and interrupt state. The last supplies
 * a host clock figure, which must replace the timing altogether.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "probes/speed.h"
#include "tests/probes_machine.h"

namespace orb {
namespace {

MachineDescription ticking(uint16_t ticks) {
    MachineDescription d;
    d.processor.timerTicks = ticks;
    return d;
}

// The figure is 1193180 x factor / ticks in Hz, with the fraction dropped, then rounded to the
// nearest 0.01 MHz. Class 3 with 100 ticks has factor 2060: 24579508 Hz gives "24" and "58".
// Hundredths keep their leading zero.
struct TimerCase {
    int16_t cpuClass;
    uint16_t ticks;
    const char* whole;
    const char* hundredths;
};

TEST(ProbesSpeed, TimerTicksBecomeMegahertzTexts) {
    const TimerCase cases[] = {
        {4, 100, "10", "02"},                         // 1193180 x 840 / 100 = 10022712 Hz
        {0, 1, "3937", "49"},                         // the largest figure: 3937494000 Hz
        {1, 1, "3937", "49"},  {0, 179, "22", "00"},  // 21997173 Hz rounds up across the whole MHz
        {2, 199, "3", "00"},                          // 2997939 Hz
        {3, 410, "6", "00"},                          // 5995001 Hz
        {3, 100, "24", "58"},                         // 24579508 Hz rounds up to .58
        {5, 100, "10", "02"},  {4, 65535, "0", "02"}, // 15293 Hz
        {6, 100, "10", "02"},                     // later families take the last row of the table
        {15, 100, "10", "02"}, {4, 0, "0", "00"}, // shorter than one tick: no figure
        {0, 0, "0", "00"},
    };
    for (const TimerCase& c : cases) {
        SCOPED_TRACE("class " + std::to_string(c.cpuClass) + " ticks " + std::to_string(c.ticks));
        ProbeMachine machine(ticking(c.ticks));
        // Starting from "x" makes a text that is never written fail, even for the zero figures.
        std::string whole = "x", hundredths = "x";
        measureCpuSpeed(machine, c.cpuClass, whole, hundredths);
        EXPECT_EQ(whole, c.whole);
        EXPECT_EQ(hundredths, c.hundredths);
    }
}

TEST(ProbesSpeed, ClassPicksTheTimedInstruction) {
    for (int16_t cpuClass = 0; cpuClass <= 15; ++cpuClass) {
        SCOPED_TRACE(cpuClass);
        ProbeMachine machine(ticking(100));
        std::string whole, hundredths;
        measureCpuSpeed(machine, cpuClass, whole, hundredths);
        // Must stop the test on failure, because the next check indexes the first block.
        ASSERT_EQ(machine.timedBlocks.size(), 1u);
        EXPECT_EQ(machine.timedBlocks[0],
                  cpuClass < 3 ? TimedInstruction::SignedDivide16 : TimedInstruction::BitScan32);
    }
}

TEST(ProbesSpeed, ProgramsTimerChannelTwoAndReadsItRunning) {
    struct Routine {
        uint16_t (*run)(Machine&);
        TimedInstruction instruction;
    };
    for (Routine r : {Routine{speed286, TimedInstruction::SignedDivide16},
                      Routine{speed386, TimedInstruction::BitScan32}}) {
        ProbeMachine machine(ticking(0x1234));
        machine.outport(0x61, 0x32); // speaker data and other bits that must be kept
        // Drops the setup write, so the log holds only the routine's own traffic.
        machine.portLog.clear();
        machine.disableInterrupts(); // enabled at the end whatever the state before

        EXPECT_EQ(r.run(machine), 0x1234);

        // 65536 - 0x1234 = 0xEDCC, low byte first.
        const std::vector<std::string> expected = {
            "out 43 b8", "in 61 32", "out 61 33", "out 42 00",
            "out 42 00", "block",    "in 42 cc",  "in 42 ed",
        };
        // Port 61 goes from 32 to 33: only bit 0, the channel's gate, is added. The two zero bytes
        // load a full count of 65536, and the block must run between that load and the reads,
        // since the ticks are 65536 less the count read back.
        EXPECT_EQ(machine.portLog, expected);
        ASSERT_EQ(machine.timedBlocks.size(), 1u);
        EXPECT_EQ(machine.timedBlocks[0], r.instruction);
        EXPECT_EQ(machine.interruptsDuringBlock, false);
        EXPECT_TRUE(machine.interruptsOn);
    }
}

TEST(ProbesSpeed, HostClockFigureSkipsTheTimer) {
    struct HostCase {
        uint64_t hertz;
        const char* whole;
        const char* hundredths;
    };
    // Exact halves round up, so 5999995000 Hz carries into 6000.00, while 33994999 Hz stays at
    // 33.99. A supplied 0 still counts as a figure: falling back to the timer would give 10.02
    // here.
    const HostCase cases[] = {
        {33050000, "33", "05"},     {33996000, "34", "00"},     {33994999, "33", "99"},
        {5000000000, "5000", "00"}, // beyond 32 bits
        {4712345678, "4712", "35"}, {5999995000, "6000", "00"}, {0, "0", "00"},
    };
    for (const HostCase& c : cases) {
        SCOPED_TRACE(c.hertz);
        ProbeMachine machine(ticking(100));
        machine.hostClockHz = c.hertz;
        std::string whole, hundredths;
        measureCpuSpeed(machine, 6, whole, hundredths);
        EXPECT_EQ(whole, c.whole);
        EXPECT_EQ(hundredths, c.hundredths);
        EXPECT_TRUE(machine.portLog.empty());
        EXPECT_TRUE(machine.timedBlocks.empty());
    }
}

} // namespace
} // namespace orb
