/*
 * Checks the Windows and DOS version probes against scripted answers to the multiplex interrupt,
 * INT 2Fh. Each table row goes through iswin1, which gives a raw byte, and iswin, which gives an
 * index that environmentLabel turns into text. The other tests follow the registers from the start
 * broadcast 1605h into the exit broadcast 1606h, and check the label limits and the DOS version.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/labels.h"
#include "probes/iswin.h"
#include "tests/probes_machine.h"

namespace orb {
namespace {

std::optional<MultiplexAnswer> al(uint16_t ax) {
    MultiplexAnswer a;
    a.ax = ax;
    return a;
}

std::optional<MultiplexAnswer> cx(uint16_t value) {
    MultiplexAnswer a;
    a.cx = value;
    return a;
}

// An empty optional means that the call goes unanswered. raw is the result of iswin1, index that
// of iswin, and the broadcast counts belong to a single iswin1 run.
struct WindowsCase {
    const char* what;
    std::optional<MultiplexAnswer> w4680, w1600, w1605, w1606;
    uint16_t raw;
    int16_t index;
    const char* label;
    int broadcasts1605, broadcasts1606;
};

const std::optional<MultiplexAnswer> none;

// An answer of 0 from 4680h shows up in raw as 80h, joined with the low seven bits from 1600h or
// from CX after a broadcast: 3 from 1600h gives 0x83, CX = 5 gives 0x85 and FFFFh gives 0xFF.
// 1600h answering 80h counts as 0. Raw values without a label of their own, such as 0x83, end as
// index 0. The exit broadcast follows only when the start leaves CX at 0.
const WindowsCase windowsCases[] = {
    {"plain DOS", none, none, none, none, 0x00, 0, "Dos ", 0, 0},
    {"enhanced check says 80h", none, al(0x0080), none, none, 0x00, 0, "Dos ", 0, 0},
    {"Windows/386 2.x", none, al(0x0001), none, none, 0x01, 1, "Windows/386 Dos ", 0, 0},
    {"Windows 3.x enhanced", none, al(0x0003), none, none, 0x03, 2, "Windows 3.1 Dos ", 0, 0},
    {"Windows 4.x", none, al(0x0004), none, none, 0x04, 3, "Windows 4.x Dos ", 0, 0},
    {"Windows/386 answering FFh", none, al(0x00FF), none, none, 0x7F, 4, "Windows/386 Dos ", 0, 0},
    {"real or standard, broadcast accepted", al(0x0000), none, none, none, 0x80, 5,
     "Windows 3.1 Dos ", 1, 1},
    {"same with 1600h at 80h", al(0x0000), al(0x0080), cx(0x0000), cx(0x0000), 0x80, 5,
     "Windows 3.1 Dos ", 1, 1},
    {"broadcast refused with FFFFh", al(0x0000), none, cx(0xFFFF), none, 0xFF, 6,
     "Windows 3.0 Dos ", 1, 0},
    {"broadcast refused with 7Fh", al(0x0000), al(0x0080), cx(0x007F), none, 0xFF, 6,
     "Windows 3.0 Dos ", 1, 0},
    {"broadcast refused otherwise", al(0x0000), none, cx(0x0005), none, 0x85, 0, "Dos ", 1, 0},
    {"exit broadcast answers last", al(0x0000), none, cx(0x0000), cx(0x007F), 0xFF, 6,
     "Windows 3.0 Dos ", 1, 1},
    {"both checks answer", al(0x0000), al(0x0003), none, none, 0x83, 0, "Dos ", 0, 0},
    {"4680h high byte ignored", al(0x1280), al(0x0004), none, none, 0x04, 3, "Windows 4.x Dos ", 0,
     0},
};

TEST(ProbesEnvironment, WindowsChecksGiveRawAnswerIndexAndLabel) {
    for (const WindowsCase& c : windowsCases) {
        SCOPED_TRACE(c.what);
        MachineDescription d;
        d.environment.windows4680 = c.w4680;
        d.environment.windows1600 = c.w1600;
        d.environment.windows1605 = c.w1605;
        d.environment.windows1606 = c.w1606;

        // Each probe gets its own machine, so the counts below come from iswin1 alone.
        ProbeMachine rawMachine(d);
        EXPECT_EQ(iswin1(rawMachine), c.raw);
        EXPECT_EQ(rawMachine.calls.broadcasts1605, c.broadcasts1605);
        EXPECT_EQ(rawMachine.calls.broadcasts1606, c.broadcasts1606);

        ProbeMachine machine(d);
        int16_t index = iswin(machine);
        EXPECT_EQ(index, c.index);
        EXPECT_EQ(environmentLabel(index), c.label);
    }
}

TEST(ProbesEnvironment, BroadcastRegistersAreExact) {
    MachineDescription d;
    d.environment.windows4680 = al(0x0000);
    MultiplexAnswer init;
    init.bx = 0x1234;
    init.dx = 0x5678;
    // CX = 0 accepts the start; otherwise no exit broadcast would be sent.
    init.cx = 0x0000;
    d.environment.windows1605 = init;
    ProbeMachine machine(d);

    EXPECT_EQ(iswin1(machine), 0x80);

    auto starts = machine.callsOf(0x2F, 0x1605);
    ASSERT_EQ(starts.size(), 1u);
    const Registers& in = starts[0].in;
    EXPECT_EQ(in.es, 0);
    EXPECT_EQ(in.bx, 0u);
    EXPECT_EQ(in.ds, 0);
    EXPECT_EQ(in.si, 0u);
    EXPECT_EQ(in.cx, 0u);
    EXPECT_EQ(in.dx, 1u);
    EXPECT_EQ(in.di, 0x0300u);

    // The exit broadcast carries the registers as the start broadcast left them.
    auto exits = machine.callsOf(0x2F, 0x1606);
    ASSERT_EQ(exits.size(), 1u);
    Registers expected = starts[0].out;
    // AX alone is replaced, as it selects the function.
    expected.ax = 0x1606;
    const Registers& exitIn = exits[0].in;
    EXPECT_EQ(exitIn.bx, expected.bx);
    EXPECT_EQ(exitIn.cx, expected.cx);
    EXPECT_EQ(exitIn.dx, expected.dx);
    EXPECT_EQ(exitIn.si, expected.si);
    EXPECT_EQ(exitIn.di, expected.di);
    EXPECT_EQ(exitIn.es, expected.es);
    EXPECT_EQ(exitIn.ds, expected.ds);
    // The literal values show that the answer really reached the registers; comparing the two
    // calls alone would also pass if BX and DX had never changed.
    EXPECT_EQ(exitIn.bx, 0x1234u);
    EXPECT_EQ(exitIn.dx, 0x5678u);
}

TEST(ProbesEnvironment, LabelOutsideTheTableIsPlainDos) {
    // The table runs from 0 to 6, so these are the nearest values outside it on both sides.
    EXPECT_EQ(environmentLabel(-1), "Dos ");
    EXPECT_EQ(environmentLabel(7), "Dos ");
}

TEST(ProbesEnvironment, DosVersionMajorInAlMinorInAh) {
    struct Case {
        uint8_t major, minor;
    };
    for (Case c : {Case{6, 22}, Case{5, 0}, Case{3, 30}}) {
        MachineDescription d;
        d.environment.dosMajor = c.major;
        d.environment.dosMinor = c.minor;
        ProbeMachine machine(d);
        // No case expects -1, so an output left unwritten fails the test.
        int major = -1, minor = -1;
        dosVersion(machine, major, minor);
        EXPECT_EQ(major, c.major);
        EXPECT_EQ(minor, c.minor);
    }
}

} // namespace
} // namespace orb
