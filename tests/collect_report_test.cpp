/*
 * Compares the JSON report with the dashboard it describes: the same machine description is run
 * once through the drawing code and once through collectReport and reportJson, and the figures and
 * texts of the two are matched. The document is read back from its written text in every check, so
 * the writer is tested along with the collector. Further tests cover which drives are listed and
 * why, how drive letters are read, and whether documents fit the schema file, using a small
 * validator defined here. Some tests use the machine they run on, and one of these compares its
 * free space with df.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/collect_report.h"
#include "app/json_run.h"
#include "app/start_up.h"
#include "machine/linux/host_drives.h"
#include "machine/linux/machine.h"
#include "tests/app_fixture.h"
#include "tests/probes_machine.h"

namespace orb {
namespace {

using nlohmann::json;
using namespace apptest;

// Reads the example description from the source tree. The function returns a value, so it can't
// use ASSERT; a failed load is recorded by EXPECT and an empty description is returned, which
// avoids reading an empty optional.
MachineDescription described486() {
    std::string error;
    std::optional<MachineDescription> d =
        loadMachineDescription(ORB_SOURCE_DIR "/docs/machines/486.json", error);
    EXPECT_TRUE(d) << error;
    return d.value_or(MachineDescription{});
}

// The document `orb --machine ... --json LETTERS` writes, read back.
json reportOf(MachineDescription description, const std::string& letters) {
    // The description is taken by value and moved into the machine, so a test can pass the same
    // one repeatedly and every report starts from its first state.
    SimMachine machine(std::move(description), {});
    Graphics gfx(machine.screen(), machine.tracer());
    Program program{machine, gfx, {}, {}, {}};
    ReportDocument document;
    // Set by the caller before collecting, and it ends up in the document as "machine":
    // "described". Left unset, the same code reports "host".
    document.described = true;
    EXPECT_TRUE(collectReport(program, letters, document));
    // Parsing throws on malformed output, so a writer error fails the test that asked for the
    // report.
    return json::parse(reportJson(document));
}

// The texts the dashboard drew, in order, each as the trace quotes it.
std::vector<std::string> drawnTexts(const MemoryRecorder& rec) {
    // Cuts each recorded text call down to its quoted string. "outtext " is eight characters long
    // and its trailing space keeps "outtextxy" from matching. The latter has coordinates before
    // the text, so there the cut is made at the first quote.
    std::vector<std::string> texts;
    for (const auto& e : rec.entries) {
        const std::string& line = e.line;
        if (line.rfind("outtext ", 0) == 0) texts.push_back(line.substr(8));
        if (line.rfind("outtextxy ", 0) == 0) texts.push_back(line.substr(line.find('"')));
    }
    return texts;
}

// Whether `parts` were drawn one right after the other.
bool drawnInOrder(const std::vector<std::string>& drawn, const std::vector<std::string>& parts) {
    // Adding on the left, not subtracting on the right, keeps the unsigned sizes from wrapping
    // when more parts are asked for than were drawn; the loop is then skipped and the answer is
    // false.
    for (size_t i = 0; i + parts.size() <= drawn.size(); ++i) {
        bool all = true;
        // The parts are quoted like the trace before comparing, and the first mismatch ends this
        // position.
        for (size_t k = 0; k < parts.size() && all; ++k)
            all = drawn[i + k] == orb::quoted(parts[k]);
        if (all) return true;
    }
    return false;
}

// Throws if the value isn't a string, null included, so a field that may be null has to be tested
// before it is passed here.
std::string text(const json& value) {
    return value.get<std::string>();
}

// For each letter a dashboard session and a report are made from separate copies of the
// description, and every text in the report must be found among the drawn ones. Texts drawn in
// pieces are looked for as a run of neighbours, so a figure can't be matched with the label of
// another.
TEST(JsonReport, GivesTheFiguresAndTextsTheDashboardDrawsForEachDrive) {
    for (char letter : std::string("ACDE")) {
        SCOPED_TRACE(std::string("drive ") + letter);
        Session session(described486(), {std::string(1, letter)}, 2000);
        session.run();
        // Makes sure the session really shows the drive in question before its texts are compared
        // with that drive's report.
        ASSERT_EQ(session.shownDrives().substr(0, 1), std::string(1, letter));
        const std::vector<std::string> drawn = drawnTexts(session.rec);

        json doc = reportOf(described486(), std::string(1, letter));
        ASSERT_EQ(doc["drives"].size(), 1u);
        const json& drive = doc["drives"][0];
        EXPECT_EQ(text(drive["letter"]), std::string(1, letter));
        EXPECT_TRUE(drive["answers"].get<bool>());
        for (const char* which : {"free", "used", "total"}) {
            const json& entry = drive["legend"][which];
            EXPECT_TRUE(drawnInOrder(drawn, {text(entry["figure"]), text(entry["label"])}))
                << entry.dump();
            EXPECT_EQ(text(entry["text"]), text(entry["figure"]) + text(entry["label"]));
        }
        const std::string percent = std::to_string(drive["freePercent"].get<int>());
        EXPECT_TRUE(drawnInOrder(drawn, {percent, "%", " Free"})) << percent;
        EXPECT_EQ(text(drive["headline"]), percent + "% Free");
        // The line reads "N Bytes Free"; the digits up to the first space are compared both with
        // the drawn text and with the number in the document.
        const std::string bytesLine = text(drive["freeBytesText"]);
        const std::string bytes = bytesLine.substr(0, bytesLine.find(' '));
        EXPECT_TRUE(drawnInOrder(drawn, {bytes, " Bytes Free"})) << bytesLine;
        EXPECT_EQ(bytes, std::to_string(drive["bytes"]["free"].get<uint64_t>()));
        // The comparison is between whole numbers, so used and free must add up to the total with
        // no byte lost to rounding.
        EXPECT_EQ(drive["bytes"]["used"].get<uint64_t>() + drive["bytes"]["free"].get<uint64_t>(),
                  drive["bytes"]["total"].get<uint64_t>());
        // E is the one remote drive among the four. The remote caption must be drawn for it and
        // for none of the others.
        const bool remote = text(drive["kind"]) == "remote";
        EXPECT_EQ(remote, letter == 'E');
        EXPECT_EQ(drawnInOrder(drawn, {" REMOTE DRIVE"}), remote);
        EXPECT_TRUE(drive["host"].is_null());

        const json& p = doc["profile"];
        const json& cpu = p["processor"];
        // With an empty suffix there is no second text to look for, so only the name is expected.
        if (text(cpu["suffix"]).empty()) {
            EXPECT_TRUE(drawnInOrder(drawn, {text(cpu["name"])}));
        } else {
            EXPECT_TRUE(drawnInOrder(drawn, {text(cpu["name"]), text(cpu["suffix"])}));
        }
        const std::string clock = text(p["clock"]["text"]); // "Speed tested 33.41 Mhz"
        // "Speed tested " takes 13 characters at the front and " Mhz" 4 at the end, so 17 come off
        // the length and "33.41" remains. The dashboard draws that in three pieces, which is why
        // it is split again at the point.
        const std::string mhz = clock.substr(13, clock.size() - 17);
        const std::string whole = mhz.substr(0, mhz.find('.'));
        const std::string hundredths = mhz.substr(mhz.find('.') + 1);
        EXPECT_TRUE(drawnInOrder(drawn, {"Speed tested ", whole, ".", hundredths, " Mhz"}))
            << clock;
        EXPECT_DOUBLE_EQ(p["clock"]["mhz"].get<double>(), std::stod(mhz));
        const json& dos = p["dos"];
        EXPECT_TRUE(drawnInOrder(drawn, {text(p["environment"]["label"]),
                                         std::to_string(dos["major"].get<int>()), ".",
                                         std::to_string(dos["minor"].get<int>()), " "}));
        const json& memory = p["memory"];
        // The unit K is written out here, which holds because this machine's memory figures are
        // small enough to be shown in K.
        EXPECT_TRUE(drawnInOrder(
            drawn, {std::to_string(memory["lowFreeK"].get<int64_t>()), "K Low memory"}));
        EXPECT_TRUE(drawnInOrder(
            drawn, {std::to_string(memory["extendedK"].get<int64_t>()), "K Ext memory "}));
        EXPECT_TRUE(drawnInOrder(
            drawn, {std::to_string(memory["lowFreePercent"].get<int64_t>()), "% free"}));
        EXPECT_TRUE(drawnInOrder(drawn, {std::to_string(memory["lowFreeBytes"].get<int64_t>())}));
        EXPECT_TRUE(drawnInOrder(drawn, {"CD-ROM detected Drive ", text(p["cdrom"]["drive"])}));
        EXPECT_EQ(text(p["cdrom"]["text"]), "CD-ROM detected Drive " + text(p["cdrom"]["drive"]));
    }
}

// Pins the report to fixed values, which the comparison with the dashboard can't do, since an
// error shared by both would pass there.
TEST(JsonReport, TheExample486InFigures) {
    json doc = reportOf(described486(), "D");
    EXPECT_EQ(doc["version"], 2);
    EXPECT_EQ(doc["machine"], "described");
    const json& p = doc["profile"];
    EXPECT_EQ(p["processor"]["text"], "486DX");
    EXPECT_EQ(p["processor"]["class"], 4);
    EXPECT_EQ(p["clock"]["text"], "Speed tested 33.41 Mhz");
    EXPECT_EQ(p["dos"]["text"], "6.22");
    EXPECT_EQ(p["environment"]["text"], "Dos 6.22 ");
    EXPECT_EQ(p["memory"]["baseK"], 640);
    EXPECT_EQ(p["cdrom"]["drive"], "F");
    // D: 30211 of 43520 clusters of 16 sectors of 512 bytes.
    const json& d = doc["drives"][0];
    EXPECT_EQ(d["record"]["availableClusters"], 30211);
    EXPECT_EQ(d["bytes"]["free"], 30211ull * 16 * 512);
    EXPECT_EQ(d["bytes"]["total"], 43520ull * 16 * 512);
    // The free space of 30211 * 8 K is 236.02 M, the used space 103.98 M and the total 340 M. Each
    // is truncated by itself, so the shown 236 and 103 add up to 339, one less than the total.
    EXPECT_EQ(d["legend"]["free"]["text"], "236M FREE");
    EXPECT_EQ(d["legend"]["used"]["text"], "103M USED");
    EXPECT_EQ(d["legend"]["total"]["text"], "340M TOTAL");
    EXPECT_EQ(d["freePercent"], 69);
}

TEST(JsonReport, ListsEachDriveAskedForWithItsReasonOrEveryDriveThatAnswers) {
    // C answers, D refuses, G is a network drive, E is the CD-ROM, and F doesn't exist, so each
    // reason occurs once.
    MachineDescription d = machineWith("CDG");
    driveOf(d, 'D')->states[0] = refusedDrive();
    driveOf(d, 'G')->states[0].deviceWord = 0x1000; // a network drive
    withCdrom(d, 'E');
    struct Case {
        std::string asked;
        std::string listed; // letter and reason, "C-" when it answers
    };
    // Letters asked for are reported in the order given, repeats included, and a letter without a
    // drive is listed as absent. With no letters the list comes from the drives found, so F is
    // missing from it.
    const Case cases[] = {
        {"CDEFG", "C- Drefused Ecd-rom Fabsent G-"},
        {"Q", "Qabsent"},
        {"GGC", "G- G- C-"},
        {"", "C- Drefused Ecd-rom G-"}, // every drive the presence probe finds, and the CD-ROM
    };
    for (const Case& c : cases) {
        json doc = reportOf(d, c.asked);
        std::string listed;
        for (const json& drive : doc["drives"]) {
            if (!listed.empty()) listed += ' ';
            listed += text(drive["letter"]);
            // The null test has to come before text(), which accepts strings only.
            listed += drive["reason"].is_null() ? "-" : text(drive["reason"]);
            EXPECT_EQ(drive["answers"].get<bool>(), drive["reason"].is_null());
            // A drive that doesn't answer has no figures, and its legend must be null, not filled
            // with zeros.
            EXPECT_EQ(drive["legend"].is_null(), !drive["answers"].get<bool>());
            if (text(drive["letter"]) == "G") {
                EXPECT_EQ(drive["kind"], "remote");
            }
            if (text(drive["letter"]) == "C") {
                EXPECT_EQ(drive["kind"], "local");
            }
        }
        EXPECT_EQ(listed, c.listed) << "asked " << c.asked;
    }
}

// A letter may be lower case and may have a colon, and comes out as a bare capital. Anything
// longer, empty or outside A to Z is refused, and `bad` then holds the argument as it was typed.
TEST(JsonReport, ReadsDriveLettersOnly) {
    std::string letters, bad;
    EXPECT_TRUE(reportLetters({"c", "D:", "Z"}, letters, bad));
    EXPECT_EQ(letters, "CDZ");
    for (const char* arg : {"1", "CD", "", "[", "C:\\"}) {
        // A good letter goes first, so the test shows that `bad` names the argument at fault and
        // not simply the first one.
        EXPECT_FALSE(reportLetters({"C", arg}, letters, bad)) << arg;
        EXPECT_EQ(bad, arg);
    }
}

// A small validator for the subset of JSON Schema that docs/json.schema.json uses: type (one or
// a list), enum, required, properties, additionalProperties false, items and local $ref.
void validate(const json& value, const json& schema, const json& root, const std::string& where,
              std::vector<std::string>& faults) {
    // A reference replaces the schema it stands in, so nothing else in that schema is looked at.
    // Dropping the "#" leaves a JSON pointer, which is resolved from the root and not from the
    // current schema.
    if (schema.contains("$ref")) {
        std::string ref = schema["$ref"].get<std::string>(); // "#/$defs/name"
        validate(value, root.at(json::json_pointer(ref.substr(1))), root, where, faults);
        return;
    }
    if (schema.contains("type")) {
        // A single type is wrapped in an array so that one loop serves both forms. The value fits
        // if any listed type does.
        json types = schema["type"].is_array() ? schema["type"] : json::array({schema["type"]});
        bool fits = false;
        for (const json& t : types) {
            const std::string type = t.get<std::string>();
            fits = fits || (type == "object" && value.is_object()) ||
                   (type == "array" && value.is_array()) ||
                   (type == "string" && value.is_string()) ||
                   // A whole number, however written (a byte count past 64 bits has an
                   // exponent).
                   (type == "integer" && value.is_number() &&
                    std::trunc(value.get<double>()) == value.get<double>()) ||
                   (type == "number" && value.is_number()) ||
                   (type == "boolean" && value.is_boolean()) || (type == "null" && value.is_null());
        }
        // A value of the wrong type ends the check here. Going on could add more faults for the
        // same mistake, and the tests count them.
        if (!fits) {
            faults.push_back(where + ": " + value.dump() + " is not " + types.dump());
            return;
        }
    }
    if (schema.contains("enum")) {
        bool listed = false;
        for (const json& e : schema["enum"])
            listed = listed || e == value;
        if (!listed) faults.push_back(where + ": " + value.dump() + " not in the enum");
    }
    if (value.is_object()) {
        // A key that is required but missing is reported at its parent, as there is no value to
        // descend into.
        for (const json& key : schema.value("required", json::array()))
            if (!value.contains(key.get<std::string>()))
                faults.push_back(where + ": " + key.get<std::string>() + " missing");
        const json properties = schema.value("properties", json::object());
        for (const auto& [key, item] : value.items()) {
            // Keys named in the schema are checked in turn, with the path extended to say where a
            // fault lies. Others are faults only where additionalProperties is false; without that
            // keyword they are allowed.
            if (properties.contains(key))
                validate(item, properties[key], root, where + "." + key, faults);
            else if (schema.value("additionalProperties", true) == false)
                faults.push_back(where + ": unknown key " + key);
        }
    }
    if (value.is_array() && schema.contains("items"))
        for (size_t i = 0; i < value.size(); ++i)
            validate(value[i], schema["items"], root, where + "[" + std::to_string(i) + "]",
                     faults);
}

// Returns one line for each fault, with a path starting at "$"; an empty list means the document
// fits. Comparing with an empty list, as the tests do, prints the faults when a check fails.
std::vector<std::string> schemaFaults(const json& document) {
    std::ifstream file(ORB_SOURCE_DIR "/docs/json.schema.json");
    json schema = json::parse(file);
    std::vector<std::string> faults;
    validate(document, schema, schema, "$", faults);
    return faults;
}

TEST(JsonReport, DocumentsFitTheSchemaAndTheCheckCatchesOnesThatDoNot) {
    EXPECT_EQ(schemaFaults(reportOf(described486(), "")), std::vector<std::string>{});
    MachineDescription d = machineWith("CD");
    driveOf(d, 'D')->states[0] = refusedDrive();
    // One document with a drive that answers, one that refuses and one that is absent, so the null
    // forms of the fields are checked against the schema too.
    EXPECT_EQ(schemaFaults(reportOf(d, "CDQ")), std::vector<std::string>{});

    {
        LinuxMachine host("orb", {}, nullptr);
        Graphics gfx(host.screen(), host.tracer());
        Program program{host, gfx, {}, {}, {}};
        ReportDocument document;
        ASSERT_TRUE(collectReport(program, "", document));
        // Has to follow collectReport, which fills the list of drives that the mount places are
        // added to.
        addHostPlaces(document, hostDrives());
        json doc = json::parse(reportJson(document));
        EXPECT_EQ(schemaFaults(doc), std::vector<std::string>{});
        EXPECT_EQ(doc["machine"], "host");
        EXPECT_FALSE(doc["drives"][0]["host"].is_null());
    }

    // Another machine's document names it, after the kind of machine.
    {
        SimMachine machine(described486(), {});
        Graphics gfx(machine.screen(), machine.tracer());
        Program program{machine, gfx, {}, {}, {}};
        ReportDocument document;
        document.remote = ReportRemote{"nas", "http://nas:9100/metrics"};
        ASSERT_TRUE(collectReport(program, "C", document));
        // The places are filled in by hand here, since the machine behind this document is
        // simulated.
        for (ReportDrive& d : document.drives)
            d.host = ReportHostDrive{"/", "/dev/sda1", "ext4"};
        json doc = json::parse(reportJson(document));
        EXPECT_EQ(schemaFaults(doc), std::vector<std::string>{});
        EXPECT_EQ(doc["machine"], "remote");
        EXPECT_EQ(doc["remote"]["name"], "nas");
        // The order of keys can be seen only in the written text, because the parsed object sorts
        // its keys. The search includes the brace because "remote" alone would first match the
        // value of "machine".
        const std::string text = reportJson(document);
        EXPECT_LT(text.find("\"machine\""), text.find("\"remote\": {"));
        EXPECT_LT(text.find("\"remote\": {"), text.find("\"profile\""));
    }

    // Four separate mistakes: a string for a number, a required key removed, an unknown key, and a
    // version the schema doesn't list. Exactly four faults are expected, so the validator must
    // neither miss one nor count one twice.
    json broken = reportOf(described486(), "C");
    broken["drives"][0]["bytes"]["free"] = "12";
    broken["drives"][0].erase("host");
    broken["profile"]["extra"] = 1;
    broken["version"] = 1;
    EXPECT_EQ(schemaFaults(broken).size(), 4u);
}

// A machine whose DOS gives drive C the free-space record `record`, as a host of any size may.
void answerFreeSpace(ProbeMachine& machine, const DiskFree& record) {
    // Answers only the DOS free-space call, interrupt 0x21 with AH 0x36, and returns false for any
    // other with the registers untouched. The drive number isn't looked at, so every drive gets
    // this record. The record is captured by value because the function is kept in the machine and
    // called after this one has returned.
    machine.serve = [record](int number, Registers& regs) {
        if (number != 0x21 || regs.ah() != 0x36) return false;
        regs.ax = record.sectorsPerCluster;
        regs.bx = record.availableClusters;
        regs.cx = record.bytesPerSector;
        regs.dx = record.totalClusters;
        return true;
    };
}

TEST(JsonReport, GivesTheBytesTheDashboardShowsOnADriveOfAnySize) {
    struct Case {
        const char* name;
        DiskFree record; // available, total, bytes per sector, sectors per cluster
    };
    // The third case needs 2^53 + 1 free bytes, which a double can't hold, so a figure that passed
    // through floating point would show a wrong last digit. The last one comes to about 2^75
    // bytes, more than a 64-bit integer holds.
    const Case cases[] = {
        {"1.44M diskette", {1400, 2847, 512, 1}},
        {"4 TB host disk", {250000123, 1000000000, 4096, 1}},
        {"free bytes past 2^53", {(1ull << 53) + 1, 1ull << 54, 1, 1}},
        // Past 2^64 bytes, as a file system that reports nonsense can give it.
        {"huge", {~0ull >> 1, ~0ull, 4096, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProbeMachine screen(machineWith("C"));
        answerFreeSpace(screen, c.record);
        MemoryRecorder rec;
        screen.setRecorder(&rec);
        Graphics gfx(screen.screen(), screen.tracer());
        Program shown{screen, gfx, {}, {}, {}};
        // The drive is selected only after a successful start, and the step returned must be
        // IdleCycle before the recorded texts are used.
        ASSERT_EQ(startUp(shown), 0);
        ASSERT_EQ(selectDrive(shown), Step::IdleCycle);
        const std::vector<std::string> drawn = drawnTexts(rec);

        // The report is collected on a second machine with the same answers, so it can't lean on
        // anything the dashboard run left behind.
        ProbeMachine asked(machineWith("C"));
        answerFreeSpace(asked, c.record);
        Graphics askedGfx(asked.screen(), asked.tracer());
        Program program{asked, askedGfx, {}, {}, {}};
        ReportDocument document;
        ASSERT_TRUE(collectReport(program, "C", document));
        const json doc = json::parse(reportJson(document));
        EXPECT_EQ(schemaFaults(doc), std::vector<std::string>{});
        const json& drive = doc["drives"][0];

        const std::string line = text(drive["freeBytesText"]);
        const std::string digits = line.substr(0, line.find(' '));
        EXPECT_TRUE(drawnInOrder(drawn, {digits, " Bytes Free"})) << line;
        // The free bytes are the byte line's figure: exact while it fits 64 bits, else its value.
        const json& free = drive["bytes"]["free"];
        const json& used = drive["bytes"]["used"];
        const json& total = drive["bytes"]["total"];
        // The parser keeps a number as an unsigned integer while it fits 64 bits and turns a
        // larger one into a double, so the type tells which comparison is possible. In the second
        // branch the digits are converted the same way, and used is the difference of the two
        // doubles.
        if (free.is_number_unsigned()) {
            EXPECT_EQ(std::to_string(free.get<uint64_t>()), digits);
            EXPECT_EQ(used.get<uint64_t>() + free.get<uint64_t>(), total.get<uint64_t>());
        } else {
            EXPECT_EQ(free.get<double>(), std::stod(digits)) << free.dump();
            EXPECT_EQ(used.get<double>(), total.get<double>() - free.get<double>());
        }
        for (const char* which : {"free", "used", "total"}) {
            const json& entry = drive["legend"][which];
            EXPECT_TRUE(drawnInOrder(drawn, {text(entry["figure"]), text(entry["label"])}))
                << entry.dump();
        }
    }
}

// Returns all that the shell command prints, joined from pieces of up to 255 characters. If the
// command can't be started the result is empty, and its exit status is not looked at.
std::string command(const std::string& line) {
    std::string out;
    if (std::FILE* pipe = popen(line.c_str(), "r")) {
        char buf[256];
        while (std::fgets(buf, sizeof buf, pipe))
            out += buf;
        pclose(pipe);
    }
    return out;
}

TEST(JsonReport, FreeBytesOfEveryHostDriveAreDfAvail) {
    LinuxMachine host("orb", {}, nullptr);
    Graphics gfx(host.screen(), host.tracer());
    Program program{host, gfx, {}, {}, {}};
    ReportDocument document;
    ASSERT_TRUE(collectReport(program, "", document));
    addHostPlaces(document, hostDrives());
    int checked = 0;
    for (const ReportDrive& listed : document.drives) {
        // Only drives that answer and have a mount point can be put to df.
        if (!listed.reason.empty() || !listed.host || listed.host->mountPoint == "-") continue;
        // Other programs write to the disk meanwhile: look for a moment when df agrees before
        // and after the query.
        const std::string df = "df -B1 --output=avail '" + listed.host->mountPoint + "' | tail -1";
        bool agreed = false;
        for (int attempt = 0; attempt < 40 && !agreed; ++attempt) {
            std::string before = command(df);
            // The drive is queried anew in each attempt, between the two df calls. The figure
            // collected at the start would be out of date as soon as anything was written to the
            // disk.
            ReportDrive d = reportDrive(program, listed.letter);
            std::string after = command(df);
            ASSERT_TRUE(d.reason.empty()) << listed.letter << ": " << d.reason;
            // A file made and removed between the two df calls can hide a change; a wrong figure
            // never agrees, however still the disk.
            if (before == after && std::to_string(std::stoull(before)) == d.freeBytes)
                agreed = true;
        }
        EXPECT_TRUE(agreed) << listed.host->mountPoint << ": never equal to df's Avail";
        ++checked;
    }
    // Without this the test would pass on a host where every drive was skipped.
    EXPECT_GE(checked, 1); // C: at least
}

} // namespace
} // namespace orb
