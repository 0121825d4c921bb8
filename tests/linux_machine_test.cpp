#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cfenv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <vector>

#include "display/window/sdl_display.h"
#include "display/window/sdl_input.h"
#include "machine/linux/host_drives.h"
#include "machine/linux/host_facts.h"
#include "machine/linux/machine.h"
#include "machine/linux/timed_call.h"
#include "machine/runtime.h"
#include "os/paths.h"
#include "tests/memory_recorder.h"

namespace orb {
namespace {

std::string fileText(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The value after "key:" on the first line of /proc/cpuinfo or /proc/meminfo that has it.
std::string procField(const std::string& path, const std::string& key) {
    std::istringstream lines(fileText(path));
    for (std::string line; std::getline(lines, line);) {
        if (line.compare(0, key.size(), key) != 0) continue;
        size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(" \t"));
        return value;
    }
    return {};
}

uint64_t memInfoField(const std::string& key) {
    return std::stoull(procField("/proc/meminfo", key + ":"));
}

std::string command(const std::string& line) {
    std::string out;
    if (FILE* pipe = popen(line.c_str(), "r")) {
        char buffer[256];
        while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
            out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

LinuxMachine headless() {
    return LinuxMachine("orb", {}, nullptr);
}

TEST(LinuxMachine, DriveCIsTheRootFilesystem) {
    std::vector<HostDrive> drives = hostDrives();
    auto c = std::find_if(drives.begin(), drives.end(),
                          [](const HostDrive& d) { return d.letter == 'C'; });
    ASSERT_NE(c, drives.end());
    EXPECT_EQ(c->mountPoint, "/");
    for (const HostDrive& d : drives)
        EXPECT_TRUE(d.letter >= 'A' && d.letter <= 'Z');
    std::string listing = describeDrives(drives);
    EXPECT_EQ(listing.rfind("DRIVE ", 0), 0u);
    EXPECT_NE(listing.find("\nC:  "), std::string::npos);
}

TEST(LinuxMachine, FreeSpaceOfDriveCAgreesWithDf) {
    LinuxMachine machine = headless();
    // Other programs write to this disk meanwhile: look for a moment when df agrees before and
    // after the query.
    bool agreed = false;
    for (int attempt = 0; attempt < 20 && !agreed; ++attempt) {
        std::string before = command("df -B1 --output=avail / | tail -1");
        DiskFree record;
        getdfree(machine, 3, record);
        std::string after = command("df -B1 --output=avail / | tail -1");
        ASSERT_NE(record.sectorsPerCluster, kDriveRefused);
        uint64_t free = record.availableClusters * record.bytesPerSector * record.sectorsPerCluster;
        if (before == after && std::stoull(before) == free) agreed = true;
        EXPECT_GE(record.totalClusters, record.availableClusters);
        // A disk of this size has more clusters than 16 bits hold: the figure came whole.
        if (free > (2ull << 30)) {
            EXPECT_GT(record.availableClusters, 0xFFFFu);
        }
    }
    EXPECT_TRUE(agreed);

    // The total is free + used as df counts them.
    std::string line = command("df -B1 --output=used,avail / | tail -1");
    uint64_t used = 0, avail = 0;
    std::istringstream(line) >> used >> avail;
    DiskFree record;
    getdfree(machine, 3, record);
    uint64_t total = record.totalClusters * record.bytesPerSector * record.sectorsPerCluster;
    EXPECT_NEAR(static_cast<double>(total), static_cast<double>(used + avail), 64.0 * (1 << 20));
}

TEST(LinuxMachine, DriveServicesForLettersWithoutADrive) {
    LinuxMachine machine = headless();
    std::vector<HostDrive> drives = hostDrives();
    int missing = 0; // a letter from D to Z with no drive
    for (char letter = 'Z'; letter >= 'D' && !missing; --letter)
        if (std::none_of(drives.begin(), drives.end(),
                         [&](const HostDrive& d) { return d.letter == letter; }))
            missing = letter - 'A' + 1;
    ASSERT_NE(missing, 0);

    Registers ioctl;
    ioctl.ax = 0x4409;
    ioctl.bx = static_cast<uint64_t>(missing);
    machine.interrupt(0x21, ioctl);
    EXPECT_TRUE(ioctl.carry);
    EXPECT_EQ(ioctl.ax, 0x0Fu);

    DiskFree record;
    getdfree(machine, missing, record);
    EXPECT_EQ(record.sectorsPerCluster, kDriveRefused);

    Registers local;
    local.ax = 0x4409;
    local.bx = 3;
    local.dx = 0xFFFF;
    machine.interrupt(0x21, local);
    EXPECT_FALSE(local.carry);
    EXPECT_EQ(local.dx & 0x1000, 0u);

    // No diskette device here: the equipment word counts none and a read times out.
    if (std::none_of(drives.begin(), drives.end(), [](const HostDrive& d) { return d.floppy; })) {
        EXPECT_EQ(biosequip(machine) & 1, 0);
        Registers read;
        read.ax = 0x0201;
        read.cx = 0x0001;
        machine.interrupt(0x13, read);
        EXPECT_TRUE(read.carry);
        EXPECT_EQ(read.ah(), 0x80);
    }
}

TEST(LinuxMachine, MemoryFiguresComeFromMeminfo) {
    LinuxMachine machine = headless();
    uint64_t total = memInfoField("MemTotal");
    EXPECT_EQ(static_cast<uint64_t>(biosmemory(machine)), total);
    EXPECT_EQ(machine.wideExtendedMemoryK(), total - 1024);

    // The CMOS holds what fits in 16 bits.
    uint64_t capped = std::min<uint64_t>(total - 1024, 0xFFFF);
    machine.outport(0x70, 0x18);
    uint8_t high = machine.inport(0x71);
    machine.outport(0x70, 0x17);
    uint8_t low = machine.inport(0x71);
    EXPECT_EQ(high * 256u + low, capped);
    machine.outport(0x70, 0x10);
    EXPECT_EQ(machine.inport(0x71), 0);

    Registers allocate;
    allocate.ax = 0x4800;
    allocate.bx = 0xFFFF;
    uint64_t availableBefore = memInfoField("MemAvailable");
    machine.interrupt(0x21, allocate);
    uint64_t availableAfter = memInfoField("MemAvailable");
    EXPECT_EQ(allocate.ax, 8u);
    // In paragraphs of 16 bytes, whole: no 16-bit wrap.
    EXPECT_GE(allocate.bx, std::min(availableBefore, availableAfter) * 64 * 9 / 10);
    EXPECT_LE(allocate.bx, std::max(availableBefore, availableAfter) * 64 * 11 / 10);
}

// The calendar is the wall clock moved by the logical clock's lead or lag, whatever the wall
// clock says: near the year 1 and the year 9999 its seconds in nanoseconds do not fit 64 bits.
TEST(LinuxMachine, CalendarSecondIsTheWallClockMovedByTheLead) {
    constexpr int64_t kYear1 = -62135596800;       // 0001-01-01 00:00:00 UTC
    constexpr int64_t kYear9999End = 253402300799; // 9999-12-31 23:59:59 UTC
    struct Case {
        int64_t seconds, ns, lead, expected;
    } cases[] = {
        {1'700'000'000, 0, 0, 1'700'000'000},
        {1'700'000'000, 950'000'000, 60'000'000, 1'700'000'001}, // ahead into the next second
        {1'700'000'000, 50'000'000, -60'000'000, 1'699'999'999}, // behind into the one before
        {1'700'000'000, 999'999'999, -999'999'999, 1'700'000'000},
        {0, 0, -1, -1}, // before 1970 the second is rounded down too
        {-1, 500'000'000, -600'000'000, -2},
        {kYear1, 0, 0, kYear1},
        {kYear1, 50'000'000, -100'000'000, kYear1 - 1},
        {kYear9999End, 999'000'000, 100'000'000, kYear9999End + 1},
        {kYear9999End, 0, 5'000'000'000, kYear9999End + 5},
        {INT64_MAX, 999'999'999, INT64_MAX, INT64_MAX}, // held, never wrapped
        {INT64_MIN, 0, INT64_MIN, INT64_MIN},
    };
    for (const Case& c : cases)
        EXPECT_EQ(movedCalendarSecond(c.seconds, c.ns, c.lead), c.expected)
            << c.seconds << " " << c.ns << " " << c.lead;
}

TEST(LinuxMachine, DosVersionIsTheKernelVersion) {
    LinuxMachine machine = headless();
    std::string release = fileText("/proc/sys/kernel/osrelease");
    unsigned major = 0, minor = 0;
    ASSERT_EQ(std::sscanf(release.c_str(), "%u.%u", &major, &minor), 2);
    Registers r;
    r.ax = 0x3000;
    machine.interrupt(0x21, r);
    EXPECT_EQ(r.al(), major);
    EXPECT_EQ(r.ah(), minor);

    KernelVersion parsed = parseKernelRelease("5.15.153.1-microsoft-standard-WSL2");
    EXPECT_EQ(parsed.major, 5u);
    EXPECT_EQ(parsed.minor, 15u);
    EXPECT_EQ(parseKernelRelease("garbage").major, 0u);
}

TEST(LinuxMachine, MultiplexAndMouseUnansweredWhereNothingServes) {
    LinuxMachine machine = headless();
    Registers r;
    r.ax = 0x4680;
    r.bx = 0x1234;
    machine.interrupt(0x2F, r);
    EXPECT_EQ(r.ax, 0x4680u);
    EXPECT_EQ(r.bx, 0x1234u);

    Registers windows;
    windows.ax = 0x1600;
    machine.interrupt(0x2F, windows);
    EXPECT_EQ(windows.ax, insideWindowsSubsystem() ? 0x1604u : 0x1600u);

    std::vector<HostDrive> drives = hostDrives();
    auto optical =
        std::find_if(drives.begin(), drives.end(), [](const HostDrive& d) { return d.optical; });
    Registers cd;
    cd.ax = 0x1500;
    machine.interrupt(0x2F, cd);
    if (optical == drives.end()) {
        EXPECT_EQ(cd.bx, 0u);
        EXPECT_EQ(cd.cx, 0u);
    } else {
        EXPECT_GE(cd.bx, 1u);
        EXPECT_EQ(cd.cx, static_cast<uint64_t>(optical->letter - 'A'));
    }

    Registers mouse; // no window, no mouse driver: the reset reads 0
    machine.interrupt(0x33, mouse);
    EXPECT_EQ(mouse.ax, 0u);
}

TEST(LinuxMachine, FlagsComeBackAsTheCallerHadThem) {
    LinuxMachine machine = headless();
    uint16_t entry = machine.flags16();
    // Bits 12-15 cleared and set: neither an 8086 nor a 286 answer.
    EXPECT_NE(machine.loadFlags16(entry & 0x0FFF) & 0xF000, 0xF000);
    EXPECT_NE(machine.loadFlags16(entry | 0xF000) & 0xF000, 0);
    // The direction flag is taken while loaded and gone afterwards; trap is never taken.
    EXPECT_TRUE(machine.loadFlags16(entry | 0x0400) & 0x0400);
    EXPECT_FALSE(machine.loadFlags16(entry | 0x0100) & 0x0100);
    EXPECT_EQ(machine.flags16() & 0x0700, entry & 0x0700);

    uint32_t flags = machine.flags32();
    EXPECT_NE(machine.loadFlags32(flags ^ 0x40000u), flags);  // alignment check flips
    EXPECT_NE(machine.loadFlags32(flags ^ 0x200000u), flags); // identification flag flips
    EXPECT_EQ(machine.flags32() & 0x240400u, flags & 0x240400u);
}

TEST(LinuxMachine, IdentificationAndCoprocessorAnswerNatively) {
    LinuxMachine machine = headless();
    CpuidResult vendor = machine.cpuid(0);
    char text[13] = {};
    std::memcpy(text, &vendor.ebx, 4);
    std::memcpy(text + 4, &vendor.edx, 4);
    std::memcpy(text + 8, &vendor.ecx, 4);
    EXPECT_EQ(std::string(text), procField("/proc/cpuinfo", "vendor_id"));
    std::string family = procField("/proc/cpuinfo", "cpu family");
    CpuidResult signature = machine.cpuid(1);
    if (std::stoi(family) < 15) {
        EXPECT_EQ((signature.eax >> 8) & 0xF, std::stoul(family));
    }

    // The program's coprocessor probe must not disturb the process's own settings.
    ASSERT_EQ(std::fesetround(FE_DOWNWARD), 0);
    machine.fpuInit();
    uint16_t status = 0x5A5A, control = 0x5A5A;
    machine.fpuStoreStatus(status);
    machine.fpuStoreControl(control);
    EXPECT_EQ(status & 0xFF, 0);
    EXPECT_EQ(control & 0x103F, 0x003F);
    EXPECT_FALSE(machine.fpuInfinitiesEqual()); // affine infinities since the 80387
    EXPECT_EQ(std::fegetround(), FE_DOWNWARD);
    std::fesetround(FE_TONEAREST);

    machine.runTimedBlock(TimedInstruction::SignedDivide16);
    machine.runTimedBlock(TimedInstruction::BitScan32);
}

TEST(LinuxMachine, ClockIsMeasuredOnceAndLiesWithinCoreClocks) {
    LinuxMachine machine = headless();
    std::optional<uint64_t> hz = machine.measuredClockHz();
#if defined(__x86_64__)
    ASSERT_TRUE(hz.has_value());
    EXPECT_GT(*hz, 200'000'000u);    // no x86-64 core runs this chain slower
    EXPECT_LT(*hz, 10'000'000'000u); // nor one cycle an addition faster than 10 GHz
    EXPECT_EQ(machine.measuredClockHz(), hz) << "the figure is kept, not measured again";
#else
    EXPECT_FALSE(hz.has_value());
#endif
}

TEST(LinuxMachine, ArgumentZeroIsTheExecutableOnItsDrive) {
    LinuxMachine machine("orb", {"C", "S"}, nullptr);
    std::vector<std::string> line = machine.commandLine();
    ASSERT_EQ(line.size(), 3u);
    EXPECT_EQ(line[0].substr(0, 3), "C:\\");
    EXPECT_EQ(line[0].substr(line[0].size() - 10), "\\orb_tests");
    EXPECT_EQ(line[0].find('/'), std::string::npos);
    EXPECT_EQ(line[1], "C");
    EXPECT_EQ(line[2], "S");
}

TEST(LinuxMachine, AFirstArgumentThatNamesAPathComesAsThatPathOnItsDrive) {
    // The tests run on the root filesystem (drive C).
    const std::string here = realPath(".");
    const std::string self = executablePath();
    const std::string selfFromHere = std::filesystem::relative(self).string();
    auto dos = [](std::string path) {
        for (char& c : path)
            if (c == '/') c = '\\';
        return "C:" + path;
    };
    struct Case {
        std::string arg, delivered;
    };
    const Case cases[] = {
        {"/", "C:\\"},
        {".", dos(here)},
        {selfFromHere, dos(self)}, // a relative path, a plain word where it lies beside us
        {"./.", dos(here)},
        {"/proc/self", "C:\\"}, // on no drive: C, as argument 0 there
        {"d", "d"},             // a letter stays a letter, whatever lies beside it
        {"D:", "D:"},
        {"scan", "scan"}, // names nothing: the classic first character
        {"/no/such/place", "/no/such/place"},
        {"", ""},
    };
    for (const Case& c : cases) {
        LinuxMachine machine("orb", {c.arg, "S"}, nullptr);
        std::vector<std::string> line = machine.commandLine();
        ASSERT_EQ(line.size(), 3u);
        EXPECT_EQ(line[1], c.delivered) << c.arg;
        EXPECT_EQ(line[2], "S") << "only the first argument can be a path";
    }
}

TEST(LinuxMachine, CurrentDriveAndStandardOutput) {
    LinuxMachine machine = headless();
    MemoryRecorder recorder;
    machine.setRecorder(&recorder);
    EXPECT_EQ(machine.getdisk(), 2); // the tests run on the root filesystem
    machine.setdisk(4);
    EXPECT_EQ(machine.getdisk(), 4);
    machine.writeStdout("");
    EXPECT_EQ(recorder.count("setdisk 4"), 1u);
    EXPECT_EQ(recorder.count("stdout \"\""), 1u);
}

TEST(LinuxMachine, HeadlessRunEndsAtTheQuitAfterTime) {
    LinuxMachine machine = headless();
    machine.setQuitAfter(machine.nowMs() + 30);
    // No key can come without a window: the key read ends the run in order.
    EXPECT_THROW(machine.bioskey(0), QuitRequested);
    EXPECT_GE(machine.nowMs(), 30u);
    EXPECT_THROW(machine.delay(1), QuitRequested);
}

TEST(LinuxMachine, AStuckCallIsLeftBehindInAChildAndNotRepeated) {
    using namespace std::chrono_literals;
    // The answer comes from another process: the child's pid, not ours.
    std::optional<pid_t> child = runWithin<pid_t>("test pid", 1000ms, [] { return getpid(); });
    ASSERT_TRUE(child);
    EXPECT_NE(*child, getpid());
    EXPECT_EQ(runWithin<int>("test answer", 1000ms, [] { return 42; }), 42);

    // A call that never ends is refused after its limit and leaves no thread behind.
    auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(runWithin<int>("test stuck", 50ms, [] {
        pause();
        return 1;
    }));
    EXPECT_LT(std::chrono::steady_clock::now() - started, 900ms);
    // While the child lives the same key is refused; once the kill has gone through it is free.
    std::optional<int> again;
    for (int attempt = 0; attempt < 40 && !again; ++attempt) {
        again = runWithin<int>("test stuck", 1000ms, [] { return 7; });
        if (!again) std::this_thread::sleep_for(50ms);
    }
    EXPECT_EQ(again, 7);

    // A directory that does not exist: statvfs refuses.
    EXPECT_FALSE(filesystemSpace("/nonexistent/mount", 1000ms));
    EXPECT_TRUE(filesystemSpace("/", 1000ms));
    // A local filesystem is asked directly, with the same answer.
    EXPECT_FALSE(filesystemSpace("/nonexistent/mount"));
    EXPECT_TRUE(filesystemSpace("/"));
}

TEST(LinuxMachine, MeminfoFigures) {
    const char* text = "MemTotal:       16318652 kB\nMemFree:         1234 kB\n"
                       "MemAvailable:   40000000000 kB\n";
    EXPECT_EQ(memInfoK(text, "MemTotal"), 16318652u);
    EXPECT_EQ(memInfoK(text, "MemAvailable"), 40000000000u); // wider than 32 bits, whole
    EXPECT_EQ(memInfoK(text, "Mem"), std::nullopt);
    EXPECT_EQ(memInfoK(text, "SwapTotal"), std::nullopt);
}

// The figures the host answers with make sense whatever meminfo says: no more available than
// there is, and nothing so large that bytes or paragraphs of it would wrap; what is missing or
// absurd is what the kernel itself says.
TEST(LinuxMachine, MemoryFiguresHoldToTheirSense) {
    const MemoryFigures kernel{16318652u, 9000000u};
    struct Case {
        const char* meminfo;
        std::optional<uint64_t> totalK, availableK;
        bool kernelSilent = false;
    } cases[] = {
        {"MemTotal: 16318652 kB\nMemAvailable: 8000000 kB\n", 16318652u, 8000000u},
        // A container's own limit, below the kernel's total, is its total.
        {"MemTotal: 1000000 kB\nMemAvailable: 500000 kB\n", 1000000u, 500000u},
        // Missing or absurd: the kernel's figures (these were 78142 %, 20200 % and 11100 % free).
        {"MemAvailable: 500000 kB\n", 16318652u, 500000u},
        {"MemTotal: 1000 kB\nMemAvailable: 202000 kB\n", 16318652u, 202000u},
        {"MemTotal: 1 kB\nMemAvailable: 1 kB\n", 16318652u, 1u},
        {"MemTotal: 16318652 kB\nMemAvailable: 18014398509481984 kB\n", 16318652u, 9000000u},
        {"MemTotal: 16318652 kB\nMemAvailable: 18446744073709551615 kB\n", 16318652u, 9000000u},
        {"MemTotal: 16318652 kB\nMemAvailable: 16318653 kB\n", 16318652u, 9000000u},
        {"MemTotal: 16318653 kB\nMemAvailable: 5 kB\n", 16318652u, 5u},
        {"MemTotal: 4503599627370497 kB\nMemAvailable: 18014398509481983 kB\n", 16318652u,
         9000000u},
        {"MemTotal: 640 kB\nMemAvailable: x kB\n", 16318652u, 9000000u},
        {"", 16318652u, 9000000u},
        // Without the kernel's figures: meminfo's, held to the same sense.
        {"MemTotal: 16318652 kB\nMemAvailable: 20000000 kB\n", 16318652u, 16318652u, true},
        {"MemTotal: 4503599627370496 kB\nMemAvailable: 5 kB\n", 4503599627370496u, 5u, true},
        {"MemTotal: 4503599627370497 kB\nMemAvailable: 5 kB\n", std::nullopt, 5u, true},
        {"MemAvailable: 18014398509481983 kB\n", std::nullopt, std::nullopt, true},
        {"MemAvailable: 300 kB\n", std::nullopt, 300u, true},
    };
    for (const Case& c : cases) {
        MemoryFigures figures = memoryFigures(c.meminfo, c.kernelSilent ? MemoryFigures{} : kernel);
        EXPECT_EQ(figures.totalK, c.totalK) << c.meminfo;
        EXPECT_EQ(figures.availableK, c.availableK) << c.meminfo;
        if (figures.totalK && figures.availableK) {
            EXPECT_LE(*figures.availableK, *figures.totalK);
        }
        // What the program makes of them stays whole and positive in 64 signed bits.
        if (figures.availableK) {
            EXPECT_LE(*figures.availableK, kLargestMemoryK);
            EXPECT_LT(*figures.availableK * 64 * 16 + 112656,
                      uint64_t{std::numeric_limits<int64_t>::max()});
        }
    }
}

TEST(LinuxMachine, BrokenMeminfoGivesNoFigure) {
    const std::pair<const char*, std::optional<uint64_t>> cases[] = {
        {"MemTotal: 640 kB", 640},
        {"MemTotal: 640", 640}, // the unit left out
        {"MemTotal:", std::nullopt},
        {"MemTotal: kB", std::nullopt},
        {"MemTotal: -5 kB", std::nullopt},
        {"MemTotal: 12 MB", std::nullopt},
        {"MemTotal: 12abc kB", std::nullopt},
        {"MemTotal: 99999999999999999999999 kB", std::nullopt}, // past 64 bits
        {"MemTotal: 18014398509481983 kB", 18014398509481983u}, // its bytes just fit 64 bits
        {"MemTotal: 18014398509481984 kB", std::nullopt},
        {"MemTotal: 18446744073709551615 kB", std::nullopt},
        {"MemTotal\n: 5 kB", std::nullopt},
        {"\x01\xff\n\n:::\nMemTotal 5 kB", std::nullopt},
    };
    for (const auto& [text, wanted] : cases)
        EXPECT_EQ(memInfoK(text, "MemTotal"), wanted) << text;
}

SDL_Keysym keysym(SDL_Scancode scancode, SDL_Keycode sym, uint16_t mod = KMOD_NONE) {
    SDL_Keysym k{};
    k.scancode = scancode;
    k.sym = sym;
    k.mod = mod;
    return k;
}

TEST(LinuxMachineKeys, BiosKeysOfAUsKeyboard) {
    struct Case {
        SDL_Scancode scancode;
        SDL_Keycode sym;
        uint16_t mod;
        uint16_t bios;
    };
    const Case cases[] = {
        {SDL_SCANCODE_A, SDLK_a, KMOD_NONE, 0x1E61},
        {SDL_SCANCODE_A, SDLK_a, KMOD_LSHIFT, 0x1E41},
        {SDL_SCANCODE_A, SDLK_a, KMOD_CAPS, 0x1E41},
        {SDL_SCANCODE_A, SDLK_a, KMOD_CAPS | KMOD_RSHIFT, 0x1E61},
        {SDL_SCANCODE_Z, SDLK_z, KMOD_NONE, 0x2C7A},
        {SDL_SCANCODE_D, SDLK_d, KMOD_LALT, 0x2000},
        {SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL, 0x2E03},
        {SDL_SCANCODE_Z, SDLK_z, KMOD_RCTRL, 0x2C1A},
        {SDL_SCANCODE_1, SDLK_1, KMOD_NONE, 0x0231},
        {SDL_SCANCODE_1, SDLK_1, KMOD_LSHIFT, 0x0221},
        {SDL_SCANCODE_0, SDLK_0, KMOD_NONE, 0x0B30},
        {SDL_SCANCODE_1, SDLK_1, KMOD_LALT, 0x7800},
        {SDL_SCANCODE_SEMICOLON, SDLK_SEMICOLON, KMOD_NONE, 0x273B}, // not F1
        {SDL_SCANCODE_SLASH, SDLK_SLASH, KMOD_LSHIFT, 0x353F},
        {SDL_SCANCODE_LEFTBRACKET, SDLK_LEFTBRACKET, KMOD_NONE, 0x1A5B},
        {SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_NONE, 0x1C0D},
        {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, KMOD_NONE, 0x011B},
        {SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, KMOD_NONE, 0x0E08},
        {SDL_SCANCODE_TAB, SDLK_TAB, KMOD_NONE, 0x0F09},
        {SDL_SCANCODE_SPACE, SDLK_SPACE, KMOD_NONE, 0x3920},
        {SDL_SCANCODE_F1, SDLK_F1, KMOD_NONE, 0x3B00},
        {SDL_SCANCODE_F2, SDLK_F2, KMOD_NONE, 0x3C00},
        {SDL_SCANCODE_F10, SDLK_F10, KMOD_NONE, 0x4400},
        {SDL_SCANCODE_F11, SDLK_F11, KMOD_NONE, 0x8500},
        {SDL_SCANCODE_F12, SDLK_F12, KMOD_NONE, 0x8600},
        {SDL_SCANCODE_F1, SDLK_F1, KMOD_LSHIFT, 0x5400},
        {SDL_SCANCODE_F1, SDLK_F1, KMOD_LALT, 0x6800},
        {SDL_SCANCODE_UP, SDLK_UP, KMOD_NONE, 0x4800},
        {SDL_SCANCODE_DOWN, SDLK_DOWN, KMOD_NONE, 0x5000},
        {SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_NONE, 0x4B00},
        {SDL_SCANCODE_RIGHT, SDLK_RIGHT, KMOD_NONE, 0x4D00},
        {SDL_SCANCODE_HOME, SDLK_HOME, KMOD_NONE, 0x4700},
        {SDL_SCANCODE_END, SDLK_END, KMOD_NONE, 0x4F00},
        {SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, KMOD_NONE, 0x4900},
        {SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, KMOD_NONE, 0x5100},
        {SDL_SCANCODE_INSERT, SDLK_INSERT, KMOD_NONE, 0x5200},
        {SDL_SCANCODE_DELETE, SDLK_DELETE, KMOD_NONE, 0x5300},
        {SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_LCTRL, 0x7300},
        {SDL_SCANCODE_KP_7, SDLK_KP_7, KMOD_NUM, 0x4737},
        {SDL_SCANCODE_KP_7, SDLK_KP_7, KMOD_NONE, 0x4700},
        {SDL_SCANCODE_KP_7, SDLK_KP_7, KMOD_NUM | KMOD_LSHIFT, 0x4700},
        {SDL_SCANCODE_KP_0, SDLK_KP_0, KMOD_NUM, 0x5230},
        {SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, KMOD_NONE, 0x5300},
        {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_NONE, 0x1C0D},
        {SDL_SCANCODE_KP_MINUS, SDLK_KP_MINUS, KMOD_NONE, 0x4A2D},
        {SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS, KMOD_NONE, 0x4E2B},
        {SDL_SCANCODE_KP_MULTIPLY, SDLK_KP_MULTIPLY, KMOD_NONE, 0x372A},
        // Another layout: the key at the US "Y" position types z, and z is what arrives.
        {SDL_SCANCODE_Y, SDLK_z, KMOD_NONE, 0x2C7A},
        // A character the US table does not have falls back to the key's position.
        {SDL_SCANCODE_SEMICOLON, 0xF6 /* o umlaut */, KMOD_NONE, 0x273B},
    };
    for (const Case& c : cases) {
        std::optional<uint16_t> key = biosKey(keysym(c.scancode, c.sym, c.mod));
        ASSERT_TRUE(key.has_value()) << SDL_GetScancodeName(c.scancode) << " mod " << c.mod;
        EXPECT_EQ(*key, c.bios) << SDL_GetScancodeName(c.scancode) << " mod " << c.mod;
    }
    // Keys the BIOS keeps to itself.
    for (SDL_Scancode s : {SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RCTRL, SDL_SCANCODE_LALT,
                           SDL_SCANCODE_CAPSLOCK, SDL_SCANCODE_NUMLOCKCLEAR})
        EXPECT_FALSE(biosKey(keysym(s, SDL_GetKeyFromScancode(s)))) << SDL_GetScancodeName(s);
    EXPECT_FALSE(biosKey(keysym(SDL_SCANCODE_KP_5, SDLK_KP_5)));
}

TEST(LinuxMachineWindow, ScreenCoordinatesWhateverTheWindowSize) {
    struct Case {
        int windowW, windowH, frameH;
        int wx, wy;
        int x, y;
    };
    const Case cases[] = {
        {640, 480, 480, 0, 0, 0, 0},
        {640, 480, 480, 639, 479, 639, 479},
        {1280, 960, 480, 641, 479, 320, 239},       // scale 2
        {1920, 1080, 480, 1920 / 2, 540, 320, 240}, // scale 2, centred with margins
        {1920, 1080, 480, 0, 0, 0, 0},              // in the margin: clamped
        {640, 480, 350, 320, 479, 320, 349},        // EGA lines shown over 480
        {1280, 960, 350, 0, 480, 0, 175},
        {320, 400, 480, 160, 200, 320, 240}, // smaller than the screen: a 4:3 fit
    };
    for (const Case& c : cases) {
        FrameView view = frameView(c.windowW, c.windowH);
        EXPECT_EQ(view.w * 3, view.h * 4);
        ScreenPoint p = screenPoint(view, c.frameH, c.wx, c.wy);
        EXPECT_EQ(p.x, c.x) << c.windowW << "x" << c.windowH << " at " << c.wx << "," << c.wy;
        EXPECT_EQ(p.y, c.y) << c.windowW << "x" << c.windowH << " at " << c.wx << "," << c.wy;
        ScreenPoint back = screenPoint(view, c.frameH, windowPoint(view, c.frameH, p.x, p.y).x,
                                       windowPoint(view, c.frameH, p.x, p.y).y);
        EXPECT_EQ(back.x, p.x);
        EXPECT_EQ(back.y, p.y);
    }
    FrameView big = frameView(1920, 1080);
    EXPECT_EQ(big.w, 1280);
    EXPECT_EQ(big.x, 320);
    EXPECT_EQ(big.y, 60);
}

// Input that a display delivered, in order.
struct RecordedInput : DisplayInput {
    std::vector<uint16_t> keys;
    std::vector<std::tuple<int, int, int>> pointers;
    int closes = 0;
    void key(uint16_t k) override { keys.push_back(k); }
    void pointer(int x, int y, int b) override { pointers.emplace_back(x, y, b); }
    void closed() override { ++closes; }
};

void pushKey(SDL_Scancode scancode, SDL_Keycode sym) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym = keysym(scancode, sym);
    SDL_PushEvent(&e);
}

void pushButton(Uint32 type, uint8_t button, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
}

TEST(LinuxMachineWindow, WindowInputReachesTheMachine) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    std::string error;
    std::unique_ptr<Display> display = openSdlWindow("ORB", error);
    ASSERT_TRUE(display) << error;
    EXPECT_TRUE(display->isWindow());
    Framebuffer frame;
    frame.graphics = true;
    frame.pixels[0] = 14;
    display->present(frame, true, 320, 240);

    RecordedInput input;
    display->pump(input); // whatever the window system had to say first
    input = RecordedInput{};
    pushKey(SDL_SCANCODE_D, SDLK_d);
    pushKey(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT);
    pushKey(SDL_SCANCODE_F1, SDLK_F1);
    // A click quicker than a pump: the press is seen in one pump, the release in the next.
    pushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 20);
    pushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 100, 20);
    display->pump(input);
    EXPECT_EQ(input.keys, (std::vector<uint16_t>{0x2064, 0x3B00}));
    ASSERT_EQ(input.pointers.size(), 1u);
    EXPECT_EQ(input.pointers[0], std::make_tuple(100, 20, 1));
    display->pump(input);
    ASSERT_EQ(input.pointers.size(), 2u);
    EXPECT_EQ(input.pointers[1], std::make_tuple(100, 20, 0));

    // The same through the machine: the key lands in the BIOS buffer, the click in the driver,
    // and closing the window ends the run in order.
    LinuxMachine machine("orb", {}, std::move(display));
    EXPECT_TRUE(machine.mouse().installed);
    pushKey(SDL_SCANCODE_E, SDLK_e);
    pushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 600, 400);
    machine.delay(5);
    EXPECT_EQ(machine.bioskey(1), 0x1265);
    EXPECT_EQ(machine.bioskey(0), 0x1265);
    EXPECT_EQ(machine.mouse().buttons, 2);
    EXPECT_EQ(machine.mouse().x, 600);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    // Waits that show nothing pass at once; the close is seen at the first block, when they
    // have run two seconds ahead.
    EXPECT_THROW(for (int i = 0; i < 1000; ++i) machine.delay(5), QuitRequested);
}

} // namespace
} // namespace orb
