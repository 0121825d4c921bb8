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

// The whole message is compared, prefix and usage included, so any change of wording in the parser
// has to be made here too.
TEST(Options, ADashThatIsNoOptionAndClashingModesAreRefused) {
    struct Case {
        std::vector<std::string> args;
        std::string message; // after "orb: "
    };
    // Short options are not bundled, so -hV is refused as one word. The escape byte must come back
    // as the four visible characters \x1b, or printing the message would send a control sequence
    // to the terminal. A clash is worded the same in either order of the options. In the long
    // cases the limit of 80 covers the argument's own dashes: two dashes and 78 x's, then the
    // dots.
    const Case cases[] = {
        {{"-x"}, "unrecognized option '-x'"},
        {{"C", "-s"}, "unrecognized option '-s'"},
        {{"-"}, "unrecognized option '-'"},
        {{"-hV"}, "unrecognized option '-hV'"},
        {{"-vv"}, "unrecognized option '-vv'"},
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
        // A message quotes at most 80 characters of an argument.
        {{"--" + std::string(100000, 'x')},
         "unrecognized option '--" + std::string(78, 'x') + "...'"},
        {{"--quit-after", std::string(100000, '9')},
         "invalid value '" + std::string(80, '9') +
             "...' for --quit-after (milliseconds from 0 to 1000000000000 expected)"},
        {{"--drives", std::string(200, 'D')},
         "--drives takes no drive letter ('" + std::string(80, 'D') + "...')"},
    };
    for (const Case& c : cases) {
        std::string error;
        std::optional<Options> options = parseOptions(c.args, error);
        // Only a label for failure output, cut to 100 characters because some arguments here are
        // 100000 long.
        std::string line = c.args[0].substr(0, 100);
        EXPECT_FALSE(options) << line;
        EXPECT_EQ(error, std::string("orb: ") + c.message +
                             "; usage: orb [OPTION]... [DRIVE [S|B [S|B]]] (see orb --help)")
            << line;
    }
}

// These cases go past the parser: its classicArguments start a whole session, and the drives that
// session shows are compared. A word that is no letter falls back to C, and ZZ counts as Z. After
// -- even dashed words are classic arguments. A scan begins at the given drive and wraps around,
// so D gives D, Z, C. An S in fourth place starts no scan.
TEST(Options, WordsWithoutADashChooseTheDriveAsBefore) {
    struct Case {
        std::vector<std::string> args;
        const char* shown; // the drives of the first dashboards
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
        ASSERT_TRUE(options) << error;
        // A scan shows a drive every 10 s: three of them by 21 s.
        Session s(machineWith("CDZ"), options->classicArguments, c.scan ? 21000 : 1000);
        s.run();
        std::string line = c.args.empty() ? "(none)" : c.args[0];
        // Only the beginning is compared, as a session may show more dashboards than the case
        // lists.
        EXPECT_EQ(s.shownDrives().substr(0, std::string(c.shown).size()), c.shown) << line;
        // Needed beside the prefix check: a scan that started at C would also match the expected
        // "C".
        EXPECT_EQ(s.program.view.scanCounter != 0, c.scan) << line;
    }
}

// The first three cases hold combinations that are refused on their own, yet parse here because -h
// or -V is present, even as the last word. A clash can therefore only be reported once the whole
// line has been looked at for these two.
TEST(Options, HelpAndVersionAreAnsweredWhateverElseIsGiven) {
    struct Case {
        std::vector<std::string> args;
        bool help, version;
    };
    const Case cases[] = {
        {{"--json", "--drives", "-h"}, true, false},
        {{"--window", "--headless", "-V"}, false, true},
        {{"--drives", "C", "-h"}, true, false},
        {{"-v"}, false, true}, // as other dashboards take it
        {{"C", "S", "-v"}, false, true},
        {{"--", "-v"}, false, false}, // a classic argument again: drive C
    };
    for (const Case& c : cases) {
        std::string error;
        std::optional<Options> options = parseOptions(c.args, error);
        ASSERT_TRUE(options) << error;
        // Both flags are checked in every case, so an option that set the other one as well would
        // fail.
        EXPECT_EQ(options->help, c.help) << c.args.back();
        EXPECT_EQ(options->version, c.version) << c.args.back();
    }
}

TEST(Options, EveryLineOfTheHelpFitsEightyColumns) {
    const std::string help = usageText();
    size_t start = 0;
    int lines = 0;
    // end is the index of the next line end, so end - start is the line's length without it. The
    // length is in bytes, which equals columns only for plain ASCII text.
    for (size_t end; (end = help.find('\n', start)) != std::string::npos; start = end + 1, ++lines)
        EXPECT_LE(end - start, 80u) << help.substr(start, end - start);
    // The loop measures only lines closed by a line end. If start stopped short of the size, a
    // last line would have gone unmeasured.
    EXPECT_EQ(start, help.size()) << "the help ends with a line end";
    // An empty help text would pass everything above, since the loop would never run and start and
    // size would both be 0.
    EXPECT_GT(lines, 20);
}

TEST(Options, AHeadlessRunOnThisHostSaysWhatItDoesAndHowItEnds) {
    struct Case {
        std::vector<std::string> args;
        bool told;
    };
    // The notice depends on --headless being given without --quit-after or --machine. A drive, a
    // scan or a snapshot makes no difference to it.
    const Case cases[] = {
        {{"--headless"}, true},
        {{"--headless", "D", "S"}, true},
        {{"--headless", "--snapshot", "x.png"}, true},
        {{"--headless", "--quit-after", "500"}, false}, // the end is the user's own
        {{"--headless", "--machine", "m.json"}, false}, // its minute passes at once
        {{}, false},
        {{"--window", "--machine", "m.json"}, false},
    };
    for (const Case& c : cases) {
        std::string error;
        std::optional<Options> options = parseOptions(c.args, error);
        ASSERT_TRUE(options) << error;
        const std::string notice = headlessNotice(*options);
        const std::string line = c.args.empty() ? "(none)" : c.args.back();
        EXPECT_EQ(!notice.empty(), c.told) << line;
        // The silent cases end here, as the checks below would fail on an empty notice.
        if (!c.told) continue;
        // rfind with position 0 can match only at the very start, so this tests for the prefix.
        EXPECT_EQ(notice.rfind("orb: ", 0), 0u) << notice;
        EXPECT_NE(notice.find("nothing is shown"), std::string::npos) << notice;
        EXPECT_NE(notice.find("a minute"), std::string::npos) << notice;
        EXPECT_NE(notice.find("Ctrl-C"), std::string::npos) << notice;
        EXPECT_EQ(notice.find('\n'), std::string::npos) << notice;
        // At most 79 characters, so the notice stays clear of the last column of an 80-column
        // terminal.
        EXPECT_LT(notice.size(), 80u) << "one line of a terminal: " << notice;
    }
}

} // namespace
} // namespace orb
