#include "app/options.h"

#include <charconv>

#include "machine/machine.h"
#include "output/printable_text.h"

namespace orb {

namespace {

enum class Takes { Nothing, Value, Optional }; // Optional: a value only after '='

bool parseMs(const std::string& text, uint64_t& ms) {
    if (text.empty()) return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), ms);
    return ec == std::errc() && end == text.data() + text.size() && ms <= kMaxTimeMs;
}

bool setTerminal(Options& options, const std::string& value, std::string& error) {
    if (!value.empty() && value != "sixel" && value != "kitty") {
        error = "orb: invalid value '" + value + "' for --terminal (sixel or kitty expected)";
        return false;
    }
    options.terminal = value;
    return true;
}

bool setQuitAfter(Options& options, const std::string& value, std::string& error) {
    uint64_t ms = 0;
    if (!parseMs(value, ms)) {
        error = "orb: invalid value '" + value + "' for --quit-after (milliseconds from 0 to " +
                std::to_string(kMaxTimeMs) + " expected)";
        return false;
    }
    options.quitAfterMs = ms;
    return true;
}

// Each option: its name, whether it takes a value, and how it is stored (false with `error` set
// when its value is no good).
struct OptionName {
    const char* name;
    Takes takes;
    bool (*store)(Options& options, const std::string& value, std::string& error);
};

// The value kept as given, in the option's field.
template <std::optional<std::string> Options::*field>
bool keepText(Options& options, const std::string& value, std::string&) {
    options.*field = value;
    return true;
}

// A flag that the option sets.
template <bool Options::*field> bool setFlag(Options& options, const std::string&, std::string&) {
    options.*field = true;
    return true;
}

constexpr OptionName kOptions[] = {
    {"machine", Takes::Value, keepText<&Options::machineFile>},
    {"trace", Takes::Value, keepText<&Options::traceFile>},
    {"snapshot", Takes::Value, keepText<&Options::snapshotFile>},
    {"quit-after", Takes::Value, setQuitAfter},
    {"headless", Takes::Nothing, setFlag<&Options::headless>},
    {"window", Takes::Nothing, setFlag<&Options::window>},
    {"drives", Takes::Nothing, setFlag<&Options::drives>},
    {"help", Takes::Nothing, setFlag<&Options::help>},
    {"version", Takes::Nothing, setFlag<&Options::version>},
    {"terminal", Takes::Optional, setTerminal},
    {"json", Takes::Nothing, setFlag<&Options::json>},
};

const OptionName* findOption(const std::string& name) {
    for (const OptionName& option : kOptions)
        if (name == option.name) return &option;
    return nullptr;
}

std::optional<Options> readOptions(const std::vector<std::string>& args, std::string& error) {
    Options options;
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // The two short forms every Linux user tries; no drive letter begins with '-'.
        if (!optionsEnded && (arg == "-h" || arg == "-V")) {
            (arg == "-h" ? options.help : options.version) = true;
            continue;
        }
        // Anything else, "-x" included, belongs to the classic command line.
        if (optionsEnded || arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
            options.classicArguments.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        size_t equals = arg.find('=');
        std::string name =
            arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
        const OptionName* option = findOption(name);
        if (!option) {
            error = "orb: unrecognized option '" + arg.substr(0, equals) + "'";
            return std::nullopt;
        }
        std::string value;
        if (option->takes == Takes::Value) {
            if (equals != std::string::npos) {
                value = arg.substr(equals + 1);
            } else if (i + 1 < args.size()) {
                value = args[++i];
            } else {
                error = "orb: option '--" + name + "' requires an argument";
                return std::nullopt;
            }
        } else if (option->takes == Takes::Optional) {
            if (equals != std::string::npos) value = arg.substr(equals + 1);
        } else if (equals != std::string::npos) {
            error = "orb: option '--" + name + "' doesn't allow an argument";
            return std::nullopt;
        }
        if (!option->store(options, value, error)) return std::nullopt;
    }
    if (options.headless && options.window) {
        error = "orb: --headless and --window cannot be given together";
        return std::nullopt;
    }
    if (options.terminal && (options.headless || options.window)) {
        error = "orb: --terminal cannot be given with --headless or --window";
        return std::nullopt;
    }
    return options;
}

} // namespace

std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string& error) {
    std::optional<Options> options = readOptions(args, error);
    if (!options) error = printableText(error); // the message quotes the argument
    return options;
}

std::string usageText() {
    return "Usage: orb [OPTION]... [DRIVE [S|B [S|B]]]\n"
           "Show the free space of a drive and a summary of the machine on a 640x480 dashboard.\n"
           "\n"
           "  DRIVE              the drive letter to show first (default: the program's drive)\n"
           "  S                  scan: step through every drive by itself\n"
           "  B                  write console text through the BIOS\n"
           "\n"
           "  --machine FILE     run on the machine described in FILE (JSON), in virtual time\n"
           "  --trace FILE       write one line per call to FILE ('-' for standard output)\n"
           "  --snapshot FILE    write the last frame to FILE as a PNG\n"
           "  --headless         show no window\n"
           "  --window           show a window for a described machine\n"
           "  --terminal[=sixel|kitty]  show the screen in this terminal (sixel or kitty\n"
           "                     graphics: asked of the terminal unless given)\n"
           "  --quit-after MS    end in order after MS milliseconds\n"
           "  --drives           list the drive letters of this host and exit\n"
           "  --json [DRIVE]...  print the machine and its drives as JSON and exit\n"
           "  -h, --help         show this help and exit\n"
           "  -V, --version      show the version and exit\n"
           "\n"
           "A run without a window ends a minute after its last scripted input (a described\n"
           "machine) or after a minute (this host), unless --quit-after says otherwise.\n"
           "On the dashboard a letter shows that drive, F1 the help screen; Esc, Enter or a digit "
           "ends.\n";
}

} // namespace orb
