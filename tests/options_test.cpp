// The binary's own command line: what is refused (one line naming the fault, with the usage) and
// what reaches the classic command line, which then chooses the drive as it always did.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/options.h"
#include "tests/app_fixture.h"

namespace orb {
namespace {

using namespace apptest;

// Each row must come back as an empty optional with the complete error line, compared character
// for character, so the prefix, the quoting and the usage tail are all fixed here. The two rows
// that swap --json and --drives expect the same text: the order of names in a clash message does
// not follow the command line.
TEST(Options, ADashThatIsNoOptionAndClashingModesAreRefused) {
    struct Case {
        std::vector<std::string> args;
        const char* message; // after "orb: "
    };
    const Case cases[] = {
        {{"-v"}, "unrecognized option '-v'"},
        {{"-x"}, "unrecognized option '-x'"},
        {{"C", "-s"}, "unrecognized option '-s'"},
        {{"-"}, "unrecognized option '-'"},
        {{"-hV"}, "unrecognized option '-hV'"},
        {{"-\x1b[2J"}, "unrecognized option '-\\x1b[2J'"},
        {{"--jsn"}, "unrecognized option '--jsn'"},
        {{"--json", "--drives"}, "--json and --drives cannot be given together"},
        {{"--drives", "--json", "C"}, "--json and --drives cannot be given together"},
        {{"--json", "--window"}, "--json and --window cannot be given together"},
        {{"--json", "--snapshot=x.png"}, "--json and --snapshot cannot be given together"},
        {{"--drives", "--trace", "t"}, "--drives and --trace cannot be given together"},
        {{"--drives", "--quit-after", "5"}, "--drives and --quit-after cannot be given together"},
        {{"--drives", "--machine", "m.json"}, "--drives and --machine cannot be given together"},
        {{"--drives", "D"}, "--drives takes no drive letter ('D')"},
        {{"--headless", "--window"}, "--headless and --window cannot be given together"},
        {{"--terminal", "--headless"}, "--terminal cannot be given with --headless or --window"},
    };
    for (const Case& c : cases) {
        std::string error;
        std::optional<Options> options = parseOptions(c.args, error);
        // Labels a failure with the first argument, which exists because no row above is empty.
        std::string line = c.args[0];
        EXPECT_FALSE(options) << line;
        EXPECT_EQ(error, std::string("orb: ") + c.message +
                             "; usage: orb [OPTION]... [DRIVE [S|B [S|B]]] (see orb --help)")
            << line;
    }
}

// Joins parser and program: the words that parseOptions leaves in classicArguments start a
// simulated session, and the drives it shows are the result. A scan word counts in second or third
// place but not in fourth, and a scan wraps round, so D goes on to Z and then C.
TEST(Options, WordsWithoutADashChooseTheDriveAsBefore) {
    struct Case {
        std::vector<std::string> args;
        const char* shown; // the drives of the first dashboards
        // Sets both the length of the run and whether scanCounter must end non-zero.
        bool scan;
    };
    // Drives C, D and Z answer; the program was started from C.
    const Case cases[] = {
        {{"d"}, "D", false},
        {{"1"}, "C", false},
        {{"ZZ"}, "Z", false},
        {{"["}, "C", false},
        {{"--", "-x"}, "C", false},
        {{"--", "-h"}, "C", false},
        {{}, "C", false},
        {{"D", "scan"}, "DZC", true},
        {{"Z", "X", "S"}, "ZCD", true},
        {{"C", "X", "Y", "S"}, "C", false},
    };
    for (const Case& c : cases) {
        std::string error;
        std::optional<Options> options = parseOptions(c.args, error);
        // Has to be an ASSERT, since options is dereferenced just below.
        ASSERT_TRUE(options) << error;
        // A scan shows a drive every 10 s: three of them by 21 s.
        Session s(machineWith("CDZ"), options->classicArguments, c.scan ? 21000 : 1000);
        s.run();
        std::string line = c.args.empty() ? "(none)" : c.args[0];
        // Compares only as many drives as the row names, so later dashboards are ignored, while a
        // run that shows too few still fails.
        EXPECT_EQ(s.shownDrives().substr(0, std::string(c.shown).size()), c.shown) << line;
        EXPECT_EQ(s.program.view.scanCounter != 0, c.scan) << line;
    }
}

// The same combinations without -h or -V are clashes that get refused, so this holds the rule that
// help and version win over those checks.
TEST(Options, HelpAndVersionAreAnsweredWhateverElseIsGiven) {
    // The first element spells out its type so that the list's element type can be deduced; bare
    // braces throughout would not compile.
    for (std::vector<std::string> args : {std::vector<std::string>{"--json", "--drives", "-h"},
                                          {"--window", "--headless", "-V"},
                                          {"--drives", "C", "-h"}}) {
        std::string error;
        std::optional<Options> options = parseOptions(args, error);
        ASSERT_TRUE(options) << error;
        EXPECT_TRUE(options->help || options->version);
    }
}

} // namespace
} // namespace orb
