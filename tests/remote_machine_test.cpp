// Another machine's figures shown by the Linux machine draw what a described machine with the
// same figures draws: the remote machine differs from a PC only in where its figures come from.
#include <gtest/gtest.h>

#include "app/main_loop.h"
#include "app/start_up.h"
#include "machine/fleet/node_source.h"
#include "machine/fleet/prometheus_answer.h"
#include "machine/linux/machine.h"
#include "machine/sim/machine.h"
#include "tests/fleet_fixture.h"
#include "tests/memory_recorder.h"

namespace orb {
namespace {

DriveState space(uint64_t available, uint64_t total, uint64_t bytes, uint16_t word = 0) {
    DriveState s;
    s.availableClusters = available;
    s.totalClusters = total;
    s.bytesPerSector = bytes;
    s.sectorsPerCluster = 1;
    s.deviceWord = word;
    return s;
}

// tests/fleet/small.prom told as a machine file: the drives in blocks of the largest power of two
// up to 4 K that divides their bytes, total = avail + (size - free).
MachineDescription describedSmall() {
    MachineDescription d;
    d.processor.generation = 4; // unidentified, no coprocessor
    d.processor.identification = false;
    d.processor.coprocessor = false;
    d.processor.timerTicks = 0; // no clock told: 0.00
    d.memory.largestBlockParagraphs = 1000 * 64;
    d.memory.baseMemoryK = 32768;
    d.memory.cmos17 = 0x00; // 31744 K above the first megabyte
    d.memory.cmos18 = 0x7C;
    d.environment.dosMajor = 6;
    d.environment.dosMinor = 1;
    MultiplexAnswer cdrom;
    cdrom.bx = 1;
    cdrom.cx = 3; // D:
    d.environment.cdrom1500 = cdrom;
    d.equipment = 0;
    d.drives = {{'C', {space(3000, 8000, 4096)}},
                {'D', {space(0, 160000, 4096)}},
                {'E', {space(200000, 400000, 4096, 0x1000)}},
                {'F', {space(11718750, 13671875, 256)}}};
    d.mouse = false;
    return d;
}

// The forms of a run: start-up, then the dashboard of each drive in turn.
std::vector<std::string> dashboardLines(Machine& machine) {
    MemoryRecorder recorder;
    machine.setRecorder(&recorder);
    Graphics gfx(machine.screen(), machine.tracer());
    Program program{machine, gfx, {}, {}, {}};
    EXPECT_EQ(startUp(program), 0);
    for (char letter : {'C', 'E', 'F'}) {
        program.view.driveLetter = letter;
        EXPECT_EQ(selectDrive(program), Step::IdleCycle);
    }
    machine.setRecorder(nullptr);
    std::vector<std::string> lines;
    for (const auto& e : recorder.entries)
        lines.push_back(e.line);
    return lines;
}

// The name is drawn only for another machine; this source tells none, as a described machine.
class Nameless : public NodeSource {
  public:
    using NodeSource::NodeSource;
    std::string name() override { return {}; }
};

TEST(RemoteMachine, DrawsWhatADescribedMachineWithItsFiguresDraws) {
    std::string error;
    std::optional<NodeFigures> figures = readNodeText(fleetFixture("small.prom"), error);
    ASSERT_TRUE(figures) << error;
    LinuxMachine remote("/usr/bin/orb", {}, nullptr, nullptr, nullptr,
                        std::make_unique<Nameless>(FleetAddress{}, FetchSettings{}, "", *figures));
    SimMachine described(describedSmall(), {}, nullptr);
    std::vector<std::string> fromRemote = dashboardLines(remote);
    std::vector<std::string> fromDescribed = dashboardLines(described);
    // The described machine's timer and its program path are its own; everything drawn and every
    // answer of DOS and the BIOS are the same.
    auto drawn = [](const std::vector<std::string>& lines) {
        std::vector<std::string> out;
        for (const std::string& l : lines)
            if (l.rfind("inport", 0) != 0 && l.rfind("outport", 0) != 0) out.push_back(l);
        return out;
    };
    EXPECT_EQ(drawn(fromRemote), drawn(fromDescribed));
}

TEST(RemoteMachine, ShowsTheMachinesNameAndAStaleMark) {
    std::string error;
    std::optional<NodeFigures> figures = readNodeText(fleetFixture("small.prom"), error);
    ASSERT_TRUE(figures) << error;
    LinuxMachine remote(
        "/usr/bin/orb", {}, nullptr, nullptr, nullptr,
        std::make_unique<NodeSource>(FleetAddress{}, FetchSettings{}, "", *figures));
    EXPECT_EQ(remote.machineName(), "pi");
    EXPECT_FALSE(remote.figuresStale());
    std::vector<std::string> lines = dashboardLines(remote);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "outtextxy 4 4 \"pi\""), lines.end());
}

// tests/fleet/prometheus.json's fleet: nas and web, and a machine that is not up.
std::unique_ptr<LinuxMachine> fleetOfThree() {
    std::string error;
    std::optional<std::vector<FleetMachine>> machines =
        readPrometheusAnswer(fleetFixture("prometheus.json"), error);
    EXPECT_TRUE(machines) << error;
    if (!machines) return nullptr;
    return std::make_unique<LinuxMachine>(
        "/usr/bin/orb", std::vector<std::string>{}, nullptr, nullptr, nullptr,
        std::make_unique<NodeSource>(FleetAddress{}, FetchSettings{}, *machines, 0));
}

TEST(RemoteMachine, PgDnAndPgUpStepThroughTheFleetAndOnlyThere) {
    std::unique_ptr<LinuxMachine> fleet = fleetOfThree();
    ASSERT_TRUE(fleet);
    LinuxMachine& remote = *fleet;
    MemoryRecorder recorder;
    remote.setRecorder(&recorder);
    Graphics gfx(remote.screen(), remote.tracer());
    Program program{remote, gfx, {}, {}, {}};
    ASSERT_EQ(startUp(program), 0);
    ASSERT_EQ(selectDrive(program), Step::IdleCycle);
    EXPECT_EQ(remote.machineName(), "nas");
    // PgDn: web; PgDn again passes over the machine that is not up, back to nas; Shift-Tab: web.
    for (auto [key, name] : {std::pair<uint16_t, const char*>{0x5100, "web"},
                             {0x5100, "nas"},
                             {0x0F00, "web"},
                             {0x4900, "nas"}}) {
        remote.pushKey(key);
        ASSERT_EQ(handleKey(program), Step::SelectDrive);
        ASSERT_EQ(selectDrive(program), Step::IdleCycle);
        EXPECT_EQ(remote.machineName(), name);
        EXPECT_EQ(recorder.lines("outtextxy").back(),
                  std::string("outtextxy 4 4 \"") + name + "\"");
    }
    // nas has a root of 8 K (4 K available, 4 K used): the drive figures follow the machine.
    EXPECT_EQ(program.report.totalClusters * program.report.bytesPerSector *
                  program.report.sectorsPerCluster,
              8192u);
    remote.setRecorder(nullptr);

    // On a described machine PgDn still starts the savers.
    SimMachine described(describedSmall(), {}, nullptr);
    Graphics sgfx(described.screen(), described.tracer());
    Program classic{described, sgfx, {}, {}, {}};
    ASSERT_EQ(startUp(classic), 0);
    described.pushKey(0x5100);
    EXPECT_EQ(handleKey(classic), Step::Interlude);
}

TEST(RemoteMachine, AScanGoesThroughEveryDriveOfEveryMachine) {
    std::unique_ptr<LinuxMachine> fleet = fleetOfThree();
    ASSERT_TRUE(fleet);
    LinuxMachine& remote = *fleet;
    Graphics gfx(remote.screen(), remote.tracer());
    Program program{remote, gfx, {}, {}, {}};
    ASSERT_EQ(startUp(program), 0);
    program.view.scanCounter = 99; // asked for: the scan starts at the drive shown
    // Each machine has only a C: past its Z the scan goes on with the next machine that is up,
    // round the fleet, and stays a scan.
    for (const char* name : {"nas", "web", "nas", "web"}) {
        ASSERT_EQ(selectDrive(program), Step::IdleCycle);
        EXPECT_EQ(remote.machineName(), name);
        EXPECT_EQ(program.view.driveNumber, 3);
        EXPECT_EQ(program.view.scanCounter, 3);
        ++program.view.scanCounter; // as the scan's pause moves on
    }
}

} // namespace
} // namespace orb
