/*
 * Turns the argument words into an Options record, or into a single line saying what is wrong with
 * them. parseOptions hands the words to readOptions, which walks them once, looks each long name
 * up in kOptions and lets that row's store function fill its field. Only after the last word does
 * clashingOptions judge the combination, so the order in which options are given does not matter
 * there. Messages travel up through the error string, and parseOptions makes them printable and
 * adds the usage.
 */
#include "app/options.h"

#include <charconv>
#include <utility>

#include "machine/machine.h"
#include "output/printable_text.h"

namespace orb {

namespace {

// The command line in brief, for the help and for every message about a bad one.
constexpr const char* kSynopsis = "orb [OPTION]... [DRIVE [S|B [S|B]]]";

enum class Takes { Nothing, Value, Optional }; // Optional: a value only after '='

// Takes the whole text or nothing. For an unsigned type from_chars accepts no leading space or
// sign, reports overflow through ec and stops at the first non-digit: "12ab" stores 12 but leaves
// end short of the text's end, so it is refused. ms can therefore change even when the result is
// false.
bool parseMs(const std::string& text, uint64_t& ms) {
    if (text.empty()) return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), ms);
    return ec == std::errc() && end == text.data() + text.size() && ms <= kMaxTimeMs;
}

// An empty value is accepted and stored: "--terminal" and "--terminal=" both arrive here as "" and
// leave the field set, which is how later checks know the option was given.
bool setTerminal(Options& options, const std::string& value, std::string& error) {
    if (!value.empty() && value != "sixel" && value != "kitty" && value != "text") {
        error = "orb: invalid value '" + shortenedInput(value) +
                "' for --terminal (sixel, kitty or text expected)";
        return false;
    }
    options.terminal = value;
    return true;
}

bool setQuitAfter(Options& options, const std::string& value, std::string& error) {
    // Parsed into a local, so a refused number never reaches the options.
    uint64_t ms = 0;
    if (!parseMs(value, ms)) {
        error = "orb: invalid value '" + shortenedInput(value) +
                "' for --quit-after (milliseconds from 0 to " + std::to_string(kMaxTimeMs) +
                " expected)";
        return false;
    }
    // Zero is a legal time and differs from an unset field, so later tests ask whether the field
    // is set, not what it holds.
    options.quitAfterMs = ms;
    return true;
}

// Each option: its name, whether it takes a value, and how it is stored (false with `error` set
// when its value is no good).
struct OptionName {
    // Without the leading dashes, which readOptions cuts off before the lookup.
    const char* name;
    Takes takes;
    // Gets an empty value when the option takes none or its optional one was left out.
    bool (*store)(Options& options, const std::string& value, std::string& error);
};

// The value kept as given, in the option's field.
template <std::optional<std::string> Options::*field>
bool keepText(Options& options, const std::string& value, std::string&) {
    // Even an empty text, as from "--trace=", sets the optional, so the option counts as given. A
    // repeated option overwrites the earlier value: the last one wins.
    options.*field = value;
    return true;
}

// A flag that the option sets.
template <bool Options::*field> bool setFlag(Options& options, const std::string&, std::string&) {
    options.*field = true;
    return true;
}

// Naming the field as a template argument turns keepText and setFlag into plain function pointers,
// which keeps the table constexpr. A new option needs a row here, a line in usageText and, if it
// excludes others, a test in clashingOptions.
constexpr OptionName kOptions[] = {
    {"machine", Takes::Value, keepText<&Options::machineFile>},
    {"trace", Takes::Value, keepText<&Options::traceFile>},
    {"snapshot", Takes::Value, keepText<&Options::snapshotFile>},
    {"quit-after", Takes::Value, setQuitAfter},
    {"headless", Takes::Nothing, setFlag<&Options::headless>},
    {"window", Takes::Nothing, setFlag<&Options::window>},
    {"stay", Takes::Nothing, setFlag<&Options::stay>},
    {"drives", Takes::Nothing, setFlag<&Options::drives>},
    {"help", Takes::Nothing, setFlag<&Options::help>},
    {"version", Takes::Nothing, setFlag<&Options::version>},
    {"terminal", Takes::Optional, setTerminal},
    {"json", Takes::Nothing, setFlag<&Options::json>},
    {"from", Takes::Value, keepText<&Options::fromUrl>},
    {"netrc-file", Takes::Value, keepText<&Options::netrcFile>},
    {"host", Takes::Value, keepText<&Options::host>},
};

// Exact match only: "--head" does not stand for "--headless". The result points into the static
// table and is null for an unknown name.
const OptionName* findOption(const std::string& name) {
    for (const OptionName& option : kOptions)
        if (name == option.name) return &option;
    return nullptr;
}

// Options that ask for things that exclude each other, in words; nothing when they agree.
// --help and --version are answered whatever else is given.
std::optional<std::string> clashingOptions(const Options& options) {
    // This excuses contradictions only. A bad word or value has already ended readOptions, so
    // "--help --bogus" still fails.
    if (options.help || options.version) return std::nullopt;
    if (options.headless && options.window)
        return "--headless and --window cannot be given together";
    if (options.terminal && (options.headless || options.window))
        return "--terminal cannot be given with --headless or --window";
    if (options.json && options.drives) return "--json and --drives cannot be given together";
    if (options.fromUrl && options.machineFile)
        return "--from and --machine cannot be given together";
    if (options.netrcFile && !options.fromUrl) return "--netrc-file is read only with --from";
    if (options.host && !options.fromUrl) return "--host is read only with --from";
    // A report or a list shows no screen and runs no program: the options of a run mean nothing
    // there.
    if (options.json || options.drives) {
        // The test above has ruled out both at once, so the mode named here is unambiguous.
        const char* mode = options.json ? "--json" : "--drives";
        // The last row depends on the mode: "--json --machine FILE" passes, "--drives --machine
        // FILE" does not. The first row that holds supplies the message, so "--json --stay --trace
        // f" names --trace.
        const std::pair<bool, const char*> runOptions[] = {
            {options.traceFile.has_value(), "--trace"},
            {options.snapshotFile.has_value(), "--snapshot"},
            {options.quitAfterMs.has_value(), "--quit-after"},
            {options.headless, "--headless"},
            {options.window, "--window"},
            {options.stay, "--stay"},
            {options.terminal.has_value(), "--terminal"},
            {options.drives && options.machineFile.has_value(), "--machine"},
        };
        for (const auto& [given, name] : runOptions)
            if (given) return std::string(mode) + " and " + name + " cannot be given together";
    }
    // Drive words are refused for the list only; with --json they pass, as its help line offers
    // them.
    if (options.drives && !options.classicArguments.empty())
        return "--drives takes no drive letter ('" + shortenedInput(options.classicArguments[0]) +
               "')";
    return std::nullopt;
}

// Stops at the first bad word and drops what was read so far; error is written only on failure.
std::optional<Options> readOptions(const std::vector<std::string>& args, std::string& error) {
    Options options;
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // The short forms every Linux user tries (-v as other dashboards take it); no drive
        // letter begins with '-'.
        if (!optionsEnded && (arg == "-h" || arg == "-V" || arg == "-v")) {
            (arg == "-h" ? options.help : options.version) = true;
            continue;
        }
        // A word without a dash belongs to the classic command line (and so does everything
        // after "--"); a dash means an option was meant, and a typo is answered, not run.
        if (optionsEnded || arg.empty() || arg[0] != '-') {
            // Kept in the order given and not checked here. An empty word lands here too, and
            // after "--" so does "-h".
            options.classicArguments.push_back(arg);
            continue;
        }
        // A single dash that was not one of the short forms above. A lone "-" is refused here as
        // well, though it can still be an option's value, as in "--trace -", because that word is
        // consumed with its option.
        if (arg.compare(0, 2, "--") != 0) {
            error = "orb: unrecognized option '" + shortenedInput(arg) + "'";
            return std::nullopt;
        }
        // Must come before the name is cut out, or "--" would be looked up as an empty name and
        // refused.
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        size_t equals = arg.find('=');
        // For "--quit-after=500" equals is 12, so 10 characters from position 2 give "quit-after"
        // and the value starts at 13. Without '=' the rest of the word is the name.
        std::string name =
            arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
        const OptionName* option = findOption(name);
        if (!option) {
            error = "orb: unrecognized option '" + shortenedInput(arg.substr(0, equals)) + "'";
            return std::nullopt;
        }
        std::string value;
        if (option->takes == Takes::Value) {
            if (equals != std::string::npos) {
                value = arg.substr(equals + 1);
            } else if (i + 1 < args.size()) {
                // Advancing i consumes the next word, so the loop does not read it again. It is
                // taken whatever it looks like: "--trace --stay" names a file "--stay" and sets no
                // flag.
                value = args[++i];
            } else {
                error = "orb: option '--" + shortenedInput(name) + "' requires an argument";
                return std::nullopt;
            }
        } else if (option->takes == Takes::Optional) {
            // The next word is never taken: in "--terminal C" the value stays empty and C becomes
            // a classic argument.
            if (equals != std::string::npos) value = arg.substr(equals + 1);
        } else if (equals != std::string::npos) {
            error = "orb: option '--" + shortenedInput(name) + "' doesn't allow an argument";
            return std::nullopt;
        }
        if (!option->store(options, value, error)) return std::nullopt;
    }
    if (std::optional<std::string> clash = clashingOptions(options)) {
        error = "orb: " + *clash;
        return std::nullopt;
    }
    return options;
}

} // namespace

// On success error is left as the caller passed it, so test the returned optional, not the string.
std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string& error) {
    std::optional<Options> options = readOptions(args, error);
    // One line: the message quotes the argument (shortened where it is put in), and the usage
    // follows it.
    if (!options) error = printableText(error) + "; usage: " + kSynopsis + " (see orb --help)";
    return options;
}

std::string headlessNotice(const Options& options) {
    // A described machine's minute passes in virtual time, and --quit-after says the end itself.
    if (!options.headless || options.machineFile || options.quitAfterMs) return "";
    // The minute is kHeadlessIdleMs put in words; a new value there has to be carried over here
    // and into usageText.
    return "orb: headless: nothing is shown; it ends by itself in a minute or at Ctrl-C";
}

std::string usageText() {
    // The std::string makes the + possible, as two character pointers cannot be added. The option
    // lines are typed by hand, not built from kOptions.
    return "Usage: " + std::string(kSynopsis) +
           "\n"
           "Show a drive's free space and a summary of the machine on a 640x480 dashboard.\n"
           "\n"
           "  DRIVE              the drive letter to show first, or a file or directory to\n"
           "                     show the drive that holds it (default: the drive that holds\n"
           "                     the orb program, not the working directory's)\n"
           "  S                  scan: step through every drive by itself, each for about\n"
           "                     10 s with a mouse, 8.3 s without (an idle cycle plus 4.4 s)\n"
           "  B                  write console text through the BIOS\n"
           "\n"
           "  --machine FILE     run the machine described in FILE (JSON), in virtual time\n"
           "  --trace FILE       write one line per call to FILE ('-' for standard output)\n"
           "  --snapshot FILE    write the last frame to FILE as a PNG\n"
           "  --headless         show no window\n"
           "  --window           show a window for a described machine\n"
           "  --stay             keep the dashboard on the screen for good: no interlude, no\n"
           "                     savers; F1 and the keys that would start them do nothing\n"
           "  --terminal[=sixel|kitty|text]  show the screen in this terminal: as a\n"
           "                     picture (sixel, kitty) where the terminal answers for one,\n"
           "                     else as characters (text: tmux, screen, the Linux console)\n"
           "  --quit-after MS    end in order after MS milliseconds\n"
           "  --drives           list the drive letters of this host and exit\n"
           "  --json [DRIVE]...  print the machine and its drives as JSON and exit\n"
           "  --from URL         show another machine, read from its node_exporter\n"
           "                     (http[s]://host:9100/metrics) or a Prometheus server\n"
           "                     (http[s]://host:9090): each machine it scrapes\n"
           "  --host NAME        the machine of a Prometheus server to show\n"
           "  --netrc-file FILE  the credentials for --from (default: ~/.netrc)\n"
           "  -h, --help         show this help and exit\n"
           "  -v, -V, --version  show the version and exit\n"
           "\n"
           "A run without a window ends a minute after its last scripted input (a described\n"
           "machine) or after a minute (this host), unless --quit-after says otherwise.\n"
           "On the dashboard a letter shows that drive, F1 the help screen; Esc, Enter or a\n"
           "digit ends.\n";
}

} // namespace orb
