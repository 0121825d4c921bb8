#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orb {

// What the command line of the `orb` binary asks for: its own --options, and the classic
// arguments (drive letter and options) that the program itself reads.
struct Options {
    std::optional<std::string> machineFile;  // --machine: run a described machine
    std::optional<std::string> traceFile;    // --trace: one line per call ("-": standard output)
    std::optional<std::string> snapshotFile; // --snapshot: the last frame as a PNG
    bool headless = false;
    bool window = false;
    bool stay = false; // --stay: the dashboard is never left for the interlude and savers
    std::optional<std::string> terminal; // --terminal[=sixel|kitty]: "" asks the terminal
    std::optional<uint64_t> quitAfterMs;
    bool drives = false;
    bool json = false;                    // --json: the profile and drives as JSON, no window
    std::optional<std::string> fromUrl;   // --from: another machine's node_exporter
    std::optional<std::string> netrcFile; // --netrc-file: its credentials
    std::optional<std::string> host;      // --host: the machine of a Prometheus server to show
    bool help = false;
    bool version = false;
    std::vector<std::string> classicArguments;
};

// Reads the arguments after argument 0. On a bad command line returns nullopt and sets `error`
// to one line that names the fault and gives the usage ("orb: unrecognized option '-x'; usage:
// orb [OPTION]... [DRIVE [S|B [S|B]]] (see orb --help)").
std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string& error);

// What a headless run on this host, which nothing on the screen would explain, says once on a
// terminal's standard error before it starts: what it does and how it ends. Empty for any other
// run.
std::string headlessNotice(const Options& options);

// The --help text.
std::string usageText();

// A headless run that nothing else would end stops this long after its last scripted input.
inline constexpr uint64_t kHeadlessIdleMs = 60000;

} // namespace orb
