/*
 * Runs the processor probe against a table of described processors and once against the real host.
 * Each row builds a DescribedProcessor, a ProbeMachine acts it out, and the word returned by
 * cputype is split into the class in its high byte and the coprocessor kind in its low byte. Those
 * two numbers then select the display name and suffix. The same rows serve again to check that the
 * probe puts the caller's flags back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "core/labels.h"
#include "machine/linux/machine.h"
#include "probes/cpu.h"
#include "tests/probes_machine.h"

namespace orb {
namespace {

struct ProcessorCase {
    const char* what;
    DescribedProcessor processor;
    int cpuClass, fpuKind;
    const char* name;
    const char* suffix;
};

// The projective flag separates the two coprocessors a 386 can have: in the table it leads to kind
// 2 (a 287), and without it to kind 3 (a 387).
DescribedProcessor chip(int generation, bool coprocessor, bool projective = false) {
    DescribedProcessor p;
    p.generation = generation;
    p.coprocessor = coprocessor;
    p.projectiveInfinity = projective;
    return p;
}

// The base is generation 4, so a vendor string that does not match exactly still gives class 4,
// whatever family the signature holds.
DescribedProcessor identified(const char* vendor, uint32_t signature, bool coprocessor = true) {
    DescribedProcessor p = chip(4, coprocessor);
    p.identification = true;
    p.vendor = vendor;
    p.signature = signature;
    return p;
}

DescribedProcessor withWords(DescribedProcessor p, uint16_t status, uint16_t control) {
    p.statusAfterInit = status;
    p.controlAfterInit = control;
    return p;
}

// The family comes from bits 8-11 of the signature: 0x000906EA gives 6, and 0x00B00F41 gives 15
// with the 0x0B in bits 20-27 ignored. A coprocessor counts only when both words read after its
// initialisation fit: the low status byte must be zero, so 0x3800 passes and 0x0001 fails, and the
// control word may differ in its rounding bits (0x0F7F) but not in bit 12 or by a cleared mask
// bit.
const ProcessorCase processorCases[] = {
    {"8088 alone", chip(0, false), 0, 0, "8088", ""},
    {"8088 with 8087", chip(0, true), 0, 1, "8088", ""},
    {"286 alone", chip(2, false), 2, 0, "286", ""},
    {"286 with 287", chip(2, true), 2, 1, "286", "+ copr"},
    {"386 alone", chip(3, false), 3, 0, "386", ""},
    {"386 with 287", chip(3, true, true), 3, 2, "386", "DX"},
    {"386 with 387", chip(3, true, false), 3, 3, "386", "DX"},
    {"486 without ID, FPU", chip(4, true), 4, 1, "486", "DX"},
    {"486 without ID, no FPU", chip(4, false), 4, 0, "486", "SX"},
    {"ID, other vendor", identified("AuthenticAMD", 0x0F00), 4, 1, "486", "DX"},
    {"ID, last letter differs", identified("GenuineIntek", 0x0500), 4, 1, "486", "DX"},
    {"ID, vendor words swapped", identified("GenuntelineI", 0x0500), 4, 1, "486", "DX"},
    {"Intel family 4", identified("GenuineIntel", 0x0480, false), 4, 0, "486", "SX"},
    {"Intel family 5", identified("GenuineIntel", 0x0543), 5, 1, "Pentium", ""},
    {"Intel family 6", identified("GenuineIntel", 0x000906EA), 6, 1, " ", ""},
    {"Intel family 15, extended family unread", identified("GenuineIntel", 0x00B00F41), 15, 1, " ",
     ""},
    {"status low byte set", withWords(chip(4, true), 0x0001, 0x037F), 4, 0, "486", "SX"},
    {"status high byte only", withWords(chip(4, true), 0x3800, 0x037F), 4, 1, "486", "DX"},
    {"control with bit 12", withWords(chip(4, true), 0x0000, 0x137F), 4, 0, "486", "SX"},
    {"control with a mask clear", withWords(chip(4, true), 0x0000, 0x037E), 4, 0, "486", "SX"},
    {"control rounding bits only", withWords(chip(4, true), 0x0000, 0x0F7F), 4, 1, "486", "DX"},
    {"386 with a bad control word", withWords(chip(3, true, true), 0, 0x0000), 3, 0, "386", ""},
};

TEST(ProbesCpu, IdentifiesEachDescribedProcessor) {
    for (const ProcessorCase& c : processorCases) {
        SCOPED_TRACE(c.what);
        MachineDescription d;
        d.processor = c.processor;
        ProbeMachine machine(d);

        uint16_t result = cputype(machine);

        EXPECT_EQ(result >> 8, c.cpuClass);
        EXPECT_EQ(result & 0xFF, c.fpuKind);
        EXPECT_EQ(processorName(static_cast<int16_t>(c.cpuClass)), c.name);
        EXPECT_EQ(
            coprocessorSuffix(static_cast<int16_t>(c.cpuClass), static_cast<int16_t>(c.fpuKind)),
            c.suffix);
    }
}

TEST(ProbesCpu, LeavesTheCallersFlagsAsTheyWere) {
    // Interrupts enabled, direction, carry, zero and sign set; on an 8086 bits 12-15 stay set.
    const uint16_t callerFlags[] = {0x0ED7, 0x0202, 0x0003};
    for (const ProcessorCase& c : processorCases) {
        // 0x0202 has interrupts enabled and 0x0003 has them disabled, so a probe that simply ended
        // by enabling or disabling interrupts would fail on one of them.
        for (uint16_t flags : callerFlags) {
            SCOPED_TRACE(std::string(c.what) + " flags " + std::to_string(flags));
            MachineDescription d;
            d.processor = c.processor;
            ProbeMachine machine(d);
            // The comparison uses the value the machine took, not the one requested: with bits
            // 12-15 stuck on, 0x0202 is held as 0xF202.
            uint16_t before = machine.loadFlags16(flags);

            uint16_t first = cputype(machine);
            EXPECT_EQ(machine.flags16(), before);
            // Nothing left behind changes a second identification.
            EXPECT_EQ(cputype(machine), first);
            EXPECT_EQ(machine.flags16(), before);
        }
    }
}

TEST(ProbesCpu, ProcessorNamesAndSuffixesBeyondTheTests) {
    EXPECT_EQ(processorName(1), " ");
    EXPECT_EQ(processorName(7), " ");
    EXPECT_EQ(coprocessorSuffix(1, 1), "");
    EXPECT_EQ(coprocessorSuffix(5, 1), "");
    EXPECT_EQ(coprocessorSuffix(6, 0), "");
    EXPECT_EQ(coprocessorSuffix(2, 3), "+ copr");
    EXPECT_EQ(coprocessorSuffix(4, 2), "DX");
}

// The first value of a /proc/cpuinfo field ("" when absent).
std::string cpuinfoField(const std::string& key) {
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line)) {
        // This is a prefix match, so a key that begins another field's name can pick up that field
        // if it comes first.
        if (line.compare(0, key.size(), key) != 0) continue;
        size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        size_t start = line.find_first_not_of(" \t", colon + 1);
        // A field that is present but blank also gives "", the same answer as an absent one.
        return start == std::string::npos ? "" : line.substr(start);
    }
    return "";
}

TEST(ProbesCpu, ThisHostIdentifiesAsItsCpuinfoSays) {
    std::string vendor = cpuinfoField("vendor_id");
    // The skip has to come before the family is parsed, because std::stoi throws on an empty
    // string.
    if (vendor.empty()) GTEST_SKIP() << "no x86 processor description in /proc/cpuinfo";
    int family = std::stoi(cpuinfoField("cpu family"));
    // cpuinfo adds the extended family above 15; only the base family bits are read.
    int expectedClass = vendor == "GenuineIntel" ? std::min(family, 15) : 4;

    LinuxMachine machine("orb", {}, nullptr);
    uint16_t result = cputype(machine);

    EXPECT_EQ(result >> 8, expectedClass) << vendor << " family " << family;
    EXPECT_EQ(result & 0xFF, 1);
}

} // namespace
} // namespace orb
