/*
 * Turns the JSON text of a machine file into a MachineDescription, or into one line that says
 * where the text is wrong. loadMachineDescription reads the file up to a size limit and hands the
 * text to parseMachineDescription, which first lets DocumentBuilder build the whole document and
 * then has readDescription walk it. The read functions carry along the path of the value they look
 * at, and a fault leaves them as an exception that parseMachineDescription turns into the message.
 * A key that is absent leaves its field alone, so the defaults in description.h hold for whatever
 * a file does not give.
 */
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <limits>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include "machine/dos_codes.h"
#include "machine/sim/description.h"
#include "machine/sim/key_names.h"
#include "os/quit_signals.h"
#include "output/printable_text.h"

namespace orb {

namespace {

using nlohmann::json;

// A fault in the description: where it is (a path such as "drives[1].letter") and what is wrong.
struct DescriptionFault {
    // An empty `where` stands for the document as a whole; the message then has no path in it.
    std::string where, what;
};

// Does not return, so code after a failed check may rely on what was checked, and letter() may end
// in a call of it without a return value.
[[noreturn]] void fault(const std::string& where, const std::string& what) {
    throw DescriptionFault{where, what};
}

// A quit signal came while the file was read or parsed.
struct ReadInterrupted {};

// A key is input: a long one is cut, as every message quotes input.
std::string member(const std::string& where, const std::string& key) {
    // No dot at the root: "drives" under "" stays "drives", while "letter" under "drives[1]"
    // becomes "drives[1].letter".
    return where.empty() ? shortenedInput(key) : where + "." + shortenedInput(key);
}

// The index counts from 0: "drives[1]" is the second drive of the file.
std::string element(const std::string& where, size_t index) {
    return where + "[" + std::to_string(index) + "]";
}

// Refuses a key that is not in `allowed`, so that a misspelt one is reported instead of quietly
// leaving a default in place. "comment" is let through in every object checked here, provided that
// it is a text. Returns its argument, so the result lives as long as the document does.
const json& object(const json& value, const std::string& where,
                   std::initializer_list<const char*> allowed) {
    if (!value.is_object()) fault(where, "expected an object");
    for (const auto& item : value.items()) {
        const std::string& key = item.key();
        if (key == "comment") {
            if (!item.value().is_string()) fault(member(where, key), "expected a text");
            continue;
        }
        bool known = std::any_of(allowed.begin(), allowed.end(),
                                 [&key](const char* name) { return key == name; });
        if (!known) fault(member(where, key), "unknown key");
    }
    return value;
}

// The pointer leads into the document and is null when the key is absent. A key given as JSON null
// is present: the caller gets a pointer to a null value, which readAnswer gives a meaning and the
// other readers refuse.
const json* find(const json& obj, const char* key) {
    auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
}

// A whole number given as a JSON number or as a text in decimal or "0x" hexadecimal.
uint64_t number(const json& value, const std::string& where, uint64_t max) {
    uint64_t result = 0;
    // The order of the tests matters: is_number_integer() is true for unsigned numbers as well, so
    // the second branch is left with the negative ones. A number with a fraction or an exponent,
    // such as 640.0, matches neither and ends in the last branch.
    if (value.is_number_unsigned()) {
        result = value.get<uint64_t>();
    } else if (value.is_number_integer()) {
        fault(where, "expected a number from 0 to " + std::to_string(max));
    } else if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        // "0x3C" is read as the digits "3C", giving 60. A bare "0x" is too short to count as
        // hexadecimal; it is read as decimal, stops at the x and is refused because the end was
        // not reached.
        bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
        std::string_view digits = std::string_view(text).substr(hex ? 2 : 0);
        // Digits only: from_chars takes no space, sign or second prefix into an unsigned number,
        // and sixteen digits of either base fit 64 bits.
        const char* end = digits.data() + digits.size();
        auto parsed = std::from_chars(digits.data(), end, result, hex ? 16 : 10);
        if (digits.empty() || digits.size() > 16 || parsed.ec != std::errc() || parsed.ptr != end)
            fault(where, "expected a number, got \"" + shortenedInput(text) + "\"");
    } else {
        fault(where, "expected a number");
    }
    // One range check for both spellings: 300 and "0x12C" are refused alike where `max` is 255.
    if (result > max) fault(where, "expected a number from 0 to " + std::to_string(max));
    return result;
}

// A field as wide as its register (the register's whole range unless `max` is less).
template <typename T>
void readNumber(const json& obj, const char* key, const std::string& where, T& out,
                uint64_t max = std::numeric_limits<T>::max()) {
    // The cast loses nothing as long as `max` fits T, which the default guarantees: a "cmos17" of
    // 256 is refused, not cut to 0. An absent key leaves `out` untouched; defaults, and answers
    // carried over from an earlier state, depend on that.
    if (const json* v = find(obj, key)) out = static_cast<T>(number(*v, member(where, key), max));
}

// The described DOS answers these in 16-bit registers; the fields are wider only so that tests can
// stand a described machine in for a host whose figures do not fit.
constexpr uint64_t kWord = 0xFFFF;

// Only the JSON values true and false will do; 0, 1 or "true" are faults.
void readBool(const json& obj, const char* key, const std::string& where, bool& out) {
    if (const json* v = find(obj, key)) {
        if (!v->is_boolean()) fault(member(where, key), "expected true or false");
        out = v->get<bool>();
    }
}

// Takes a text of any length, an empty one included; a caller with a limit checks it afterwards,
// as readProcessor does for the vendor.
void readText(const json& obj, const char* key, const std::string& where, std::string& out) {
    if (const json* v = find(obj, key)) {
        if (!v->is_string()) fault(member(where, key), "expected a text");
        out = v->get<std::string>();
    }
}

// The result is in upper case, so "c" and "C" name the same drive when letters are compared or
// counted from 'A'.
char letter(const json& value, const std::string& where) {
    if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        // The casts to unsigned char are needed: isalpha and toupper are undefined for negative
        // values, which a byte above 127 has where char is signed.
        if (text.size() == 1 && std::isalpha(static_cast<unsigned char>(text[0])))
            return static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    }
    fault(where, "expected a letter A-Z");
}

void readProcessor(const json& value, const std::string& where, DescribedProcessor& p) {
    const json& o =
        object(value, where,
               {"generation", "identification", "vendor", "signature", "coprocessor",
                "projectiveInfinity", "statusAfterInit", "controlAfterInit", "timerTicks"});
    if (const json* v = find(o, "generation")) {
        // The limit of 4 catches larger values; 1 lies within the range but has no behaviour
        // described for it, so it gets a test of its own.
        uint64_t g = number(*v, member(where, "generation"), 4);
        if (g == 1) fault(member(where, "generation"), "expected 0, 2, 3 or 4");
        p.generation = static_cast<int>(g);
    }
    readBool(o, "identification", where, p.identification);
    readText(o, "vendor", where, p.vendor);
    // The vendor is answered in three 32-bit registers, which hold 3 * 4 = 12 characters. A
    // shorter text passes here as it is.
    if (p.vendor.size() > 12) fault(member(where, "vendor"), "at most 12 characters");
    readNumber(o, "signature", where, p.signature);
    readBool(o, "coprocessor", where, p.coprocessor);
    readBool(o, "projectiveInfinity", where, p.projectiveInfinity);
    readNumber(o, "statusAfterInit", where, p.statusAfterInit);
    readNumber(o, "controlAfterInit", where, p.controlAfterInit);
    readNumber(o, "timerTicks", where, p.timerTicks);
}

// The answers that may stand either beside "letter"-less fields of "memory" or inside its states.
// A key added to readMemoryFields belongs here too: otherwise, given next to "states", it would
// pass the key check and then be ignored without a message.
constexpr std::initializer_list<const char*> kMemoryKeys = {
    "allocateError", "largestBlockParagraphs", "allocatedSegment", "cmos17", "cmos18",
    "baseMemoryK"};

// Changes just the fields whose keys are present. The caller therefore decides what the rest hold:
// the defaults for direct answers, the previous state's answers within a list.
void readMemoryFields(const json& o, const std::string& where, DescribedMemory& m) {
    if (const json* v = find(o, "allocateError")) {
        // number() refuses anything above the largest error code with its range message; the test
        // below sorts out the values in between, such as 3.
        uint64_t e = number(*v, member(where, "allocateError"), kInsufficientMemory);
        if (e != 0 && e != kMemoryBlocksDestroyed && e != kInsufficientMemory)
            fault(member(where, "allocateError"), "expected 0, 7 or 8");
        m.allocateError = static_cast<int>(e);
    }
    readNumber(o, "largestBlockParagraphs", where, m.largestBlockParagraphs, kWord);
    readNumber(o, "allocatedSegment", where, m.allocatedSegment);
    readNumber(o, "cmos17", where, m.cmos17);
    readNumber(o, "cmos18", where, m.cmos18);
    readNumber(o, "baseMemoryK", where, m.baseMemoryK, kWord);
}

// The memory answers, given directly (for the whole run) or as a list "states" that changes over
// time, as a drive's answers do.
void readMemory(const json& value, const std::string& where, MachineDescription& d) {
    const json& o = object(value, where,
                           {"states", "allocateError", "largestBlockParagraphs", "allocatedSegment",
                            "cmos17", "cmos18", "baseMemoryK"});
    const json* states = find(o, "states");
    // Without a list the answers hold for the whole run, and memoryChanges stays empty.
    if (!states) {
        readMemoryFields(o, where, d.memory);
        return;
    }
    for (const char* key : kMemoryKeys)
        if (find(o, key))
            fault(member(where, key), "give the answers either here or in \"states\", not both");
    std::string sw = member(where, "states");
    if (!states->is_array() || states->empty()) fault(sw, "expected a list of one or more states");
    DescribedMemory m; // each state keeps the answers of the one before that it does not give
    uint64_t previous = 0;
    for (size_t i = 0; i < states->size(); ++i) {
        std::string ew = element(sw, i);
        const json& so = object((*states)[i], ew,
                                {"from", "allocateError", "largestBlockParagraphs",
                                 "allocatedSegment", "cmos17", "cmos18", "baseMemoryK"});
        uint64_t from = 0;
        readNumber(so, "from", ew, from, kMaxTimeMs);
        // Times must rise strictly. A later state without "from" reads as 0 and is refused here
        // too, since no earlier time is below 0.
        if (i > 0 && from <= previous) fault(member(ew, "from"), "states must follow in time");
        previous = from;
        // The first state applies from the start whatever "from" it gives, yet the time it gave
        // still counts in the comparison: after a first "from" of 500, a second state at 400 is
        // refused.
        m.fromMs = i == 0 ? 0 : from;
        readMemoryFields(so, ew, m);
        // Three states at 0, 1000 and 5000 thus become d.memory and two entries of memoryChanges,
        // at 1000 and 5000, each a full set of answers.
        if (i == 0)
            d.memory = m;
        else
            d.memoryChanges.push_back(m);
    }
}

// Three cases: an absent key leaves `out` as it was, null makes it "nobody answers", and an object
// replaces the whole answer.
void readAnswer(const json& obj, const char* key, const std::string& parent,
                std::optional<MultiplexAnswer>& out) {
    const json* v = find(obj, key);
    if (!v) return;
    std::string where = member(parent, key);
    if (v->is_null()) {
        out.reset();
        return;
    }
    const json& o = object(*v, where, {"ax", "bx", "cx", "dx"});
    MultiplexAnswer a;
    // Pairs each key with the address of its optional, so that one loop serves four registers. A
    // register that is not named stays empty, which means the call leaves it unchanged, and is not
    // the same as one given as 0.
    for (auto [name, reg] : {std::pair{"ax", &a.ax}, {"bx", &a.bx}, {"cx", &a.cx}, {"dx", &a.dx}})
        if (const json* r = find(o, name))
            *reg = static_cast<uint16_t>(number(*r, member(where, name), 0xFFFF));
    // Even an empty object sets an answer here: somebody answers, but changes no register.
    out = a;
}

void readEnvironment(const json& value, const std::string& where, DescribedEnvironment& e) {
    const json& o = object(value, where,
                           {"dosMajor", "dosMinor", "windows4680", "windows1600", "windows1605",
                            "windows1606", "cdrom1500"});
    readNumber(o, "dosMajor", where, e.dosMajor);
    readNumber(o, "dosMinor", where, e.dosMinor);
    readAnswer(o, "windows4680", where, e.windows4680);
    readAnswer(o, "windows1600", where, e.windows1600);
    readAnswer(o, "windows1605", where, e.windows1605);
    readAnswer(o, "windows1606", where, e.windows1606);
    readAnswer(o, "cdrom1500", where, e.cdrom1500);
}

// The counterpart of kMemoryKeys for a drive, with the same duty: it has to list every key that
// readStateFields reads, or one given beside "states" would be dropped silently.
constexpr std::initializer_list<const char*> kStateKeys = {
    "ioctlFails",    "deviceWord",     "disketteStatus",   "availableClusters",
    "totalClusters", "bytesPerSector", "sectorsPerCluster"};

void readStateFields(const json& o, const std::string& where, DriveState& s) {
    readBool(o, "ioctlFails", where, s.ioctlFails);
    readNumber(o, "deviceWord", where, s.deviceWord);
    readNumber(o, "disketteStatus", where, s.disketteStatus);
    // The limit of 16 bits still admits 0xFFFF for sectorsPerCluster, the value that marks a
    // refused drive.
    readNumber(o, "availableClusters", where, s.availableClusters, kWord);
    readNumber(o, "totalClusters", where, s.totalClusters, kWord);
    readNumber(o, "bytesPerSector", where, s.bytesPerSector, kWord);
    readNumber(o, "sectorsPerCluster", where, s.sectorsPerCluster, kWord);
}

// The drive returned has at least one state, because an empty list is a fault and direct answers
// make a single state.
DescribedDrive readDrive(const json& value, const std::string& where) {
    const json& o =
        object(value, where,
               {"letter", "states", "ioctlFails", "deviceWord", "disketteStatus",
                "availableClusters", "totalClusters", "bytesPerSector", "sectorsPerCluster"});
    DescribedDrive d;
    const json* l = find(o, "letter");
    // The letter has to be given: DescribedDrive's default of 'C' would otherwise stand in for a
    // forgotten one.
    if (!l) fault(member(where, "letter"), "missing");
    d.letter = letter(*l, member(where, "letter"));
    if (const json* states = find(o, "states")) {
        for (const char* key : kStateKeys)
            if (find(o, key))
                fault(member(where, key),
                      "give the answers either here or in \"states\", not both");
        std::string sw = member(where, "states");
        if (!states->is_array() || states->empty())
            fault(sw, "expected a list of one or more states");
        uint64_t previous = 0;
        for (size_t i = 0; i < states->size(); ++i) {
            std::string ew = element(sw, i);
            const json& so =
                object((*states)[i], ew,
                       {"from", "ioctlFails", "deviceWord", "disketteStatus", "availableClusters",
                        "totalClusters", "bytesPerSector", "sectorsPerCluster"});
            // Answers not given carry over from the state before, but the time does not: it starts
            // again from 0, so a later state without "from" is refused below.
            DriveState s = d.states.empty() ? DriveState{} : d.states.back();
            s.fromMs = 0;
            readNumber(so, "from", ew, s.fromMs, kMaxScriptMs);
            // Times 0, 1000, 1000 are refused at "states[2].from". Unlike readMemory, this keeps
            // the first state's time as given.
            if (i > 0 && s.fromMs <= previous)
                fault(member(ew, "from"), "states must follow in time");
            previous = s.fromMs;
            readStateFields(so, ew, s);
            d.states.push_back(s);
        }
    } else {
        // Direct answers become one state with time 0, so users of the drive see a list in either
        // case.
        DriveState s;
        readStateFields(o, where, s);
        d.states.push_back(s);
    }
    return d;
}

// "1994-01-02 09:05:07" (a T may stand for the space).
void readStart(const json& value, const std::string& where, MachineDescription& d) {
    // Left without values on purpose of the count below: they may be read only once sscanf has
    // reported that it filled them.
    int y, mo, da, h, mi, s;
    char sep, extra;
    // The order of the tests matters: get_ref throws on a value that is not a text, and `sep` has
    // a value only when enough was read. Six numbers and the separator make 7; a text that is cut
    // short gives fewer, and one character after the seconds fills `extra` and gives 8. The widths
    // are upper limits, so a month written "1" passes as well as "01".
    if (!value.is_string() ||
        std::sscanf(value.get_ref<const std::string&>().c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d%c", &y,
                    &mo, &da, &sep, &h, &mi, &s, &extra) != 7 ||
        (sep != ' ' && sep != 'T'))
        fault(where, "expected a date and time \"YYYY-MM-DD HH:MM:SS\"");
    const std::chrono::year_month_day date{std::chrono::year{y},
                                           std::chrono::month{static_cast<unsigned>(mo)},
                                           std::chrono::day{static_cast<unsigned>(da)}};
    // %2d accepts a sign, so negative parts can get this far; they are tested as ints because the
    // casts to unsigned above lose the sign. date.ok() knows the lengths of the months: day 29 of
    // month 2 passes in a leap year and is refused in others.
    if (y < 1980 || mo < 1 || da < 1 || !date.ok() || h > 23 || mi > 59 || s > 59 || h < 0 ||
        mi < 0 || s < 0)
        fault(where, "no such date and time (from 1980 on)");
    d.year = y;
    d.month = mo;
    d.day = da;
    d.hour = h;
    d.minute = mi;
    d.second = s;
}

// Keeps the keys in the order of the file and does not compare their times. A key without "at" has
// time 0.
std::vector<ScriptedKey> readKeys(const json& value, const std::string& where) {
    if (!value.is_array()) fault(where, "expected a list");
    std::vector<ScriptedKey> keys;
    for (size_t i = 0; i < value.size(); ++i) {
        std::string ew = element(where, i);
        const json& o = object(value[i], ew, {"at", "key"});
        ScriptedKey k;
        readNumber(o, "at", ew, k.atMs, kMaxScriptMs);
        const json* key = find(o, "key");
        if (!key) fault(member(ew, "key"), "missing");
        if (key->is_string()) {
            // A text is tried as a key name first and as a number second, so a name wins wherever
            // both readings are possible.
            std::optional<uint16_t> code = keyFromName(key->get_ref<const std::string&>());
            if (code) {
                k.key = *code;
            } else {
                const std::string& text = key->get_ref<const std::string&>();
                // Asks for the 0x prefix before number() sees the text, so that a mistyped name is
                // reported as an unknown key rather than as a bad number. Decimal codes are
                // therefore given as JSON numbers, not as texts.
                if (text.size() < 3 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X'))
                    fault(member(ew, "key"), "unknown key name \"" + shortenedInput(text) + "\"");
                k.key = static_cast<uint16_t>(number(*key, member(ew, "key"), 0xFFFF));
            }
        } else {
            k.key = static_cast<uint16_t>(number(*key, member(ew, "key"), 0xFFFF));
        }
        keys.push_back(k);
    }
    return keys;
}

// Each entry is a complete state: a position or button list left out means 0 or no button, not the
// value of the entry before, unlike the states of a drive.
std::vector<ScriptedMouse> readMouseStates(const json& value, const std::string& where) {
    if (!value.is_array()) fault(where, "expected a list");
    std::vector<ScriptedMouse> states;
    for (size_t i = 0; i < value.size(); ++i) {
        std::string ew = element(where, i);
        const json& o = object(value[i], ew, {"at", "x", "y", "buttons"});
        ScriptedMouse m;
        readNumber(o, "at", ew, m.atMs, kMaxScriptMs);
        // Positions run from 0 to 639 and 0 to 479, the pixels of a 640 by 480 screen.
        if (const json* v = find(o, "x")) m.x = static_cast<int>(number(*v, member(ew, "x"), 639));
        if (const json* v = find(o, "y")) m.y = static_cast<int>(number(*v, member(ew, "y"), 479));
        if (const json* v = find(o, "buttons")) {
            std::string bw = member(ew, "buttons");
            if (!v->is_array()) fault(bw, "expected a list of \"left\", \"right\", \"middle\"");
            for (const json& b : *v) {
                std::string name = b.is_string() ? b.get<std::string>() : "";
                // The bits are joined, so ["left", "right"] gives 1 | 2 = 3 and a name given twice
                // changes nothing. An element that is not a text matches no name and gets the same
                // message.
                if (name == "left")
                    m.buttons |= 1;
                else if (name == "right")
                    m.buttons |= 2;
                else if (name == "middle")
                    m.buttons |= 4;
                else
                    fault(bw, "expected a list of \"left\", \"right\", \"middle\"");
            }
        }
        states.push_back(m);
    }
    return states;
}

// An empty object is a valid file and yields the default machine. The first fault ends the
// reading, and the partly filled description is lost with the exception.
MachineDescription readDescription(const json& root) {
    const json& o =
        object(root, "",
               {"name", "processor", "memory", "environment", "equipment", "drives", "currentDrive",
                "programPath", "adapter", "mouse", "start", "keys", "mouseStates", "liveFigures"});
    MachineDescription d;
    readText(o, "name", "", d.name);
    if (const json* v = find(o, "processor")) readProcessor(*v, "processor", d.processor);
    if (const json* v = find(o, "memory")) readMemory(*v, "memory", d);
    if (const json* v = find(o, "environment")) readEnvironment(*v, "environment", d.environment);
    readNumber(o, "equipment", "", d.equipment);
    if (const json* v = find(o, "drives")) {
        if (!v->is_array()) fault("drives", "expected a list");
        for (size_t i = 0; i < v->size(); ++i) {
            DescribedDrive drive = readDrive((*v)[i], element("drives", i));
            // Compares with the drives already taken, so the message points at the later of the
            // two. Letters are in upper case by now, which makes "c" and "C" a clash.
            for (const DescribedDrive& other : d.drives)
                if (other.letter == drive.letter)
                    fault(member(element("drives", i), "letter"),
                          std::string("drive ") + drive.letter + ": is described twice");
            d.drives.push_back(std::move(drive));
        }
    }
    // Given as a letter, kept as a number from 0: "C" becomes 2. Whether the list of drives has
    // that letter is not asked.
    if (const json* v = find(o, "currentDrive")) d.currentDrive = letter(*v, "currentDrive") - 'A';
    readText(o, "programPath", "", d.programPath);
    // The length is tested first because the two characters are then read by index. The default
    // path goes through the same test, and the rest of the path is not looked at.
    if (d.programPath.size() < 2 || !std::isalpha(static_cast<unsigned char>(d.programPath[0])) ||
        d.programPath[1] != ':')
        fault("programPath", "expected a full path beginning with a drive letter, as C:\\ORB.EXE");
    // The names are compared exactly, so "vga" is refused.
    if (const json* v = find(o, "adapter")) {
        std::string a = v->is_string() ? v->get<std::string>() : "";
        if (a == "VGA")
            d.adapter = Adapter::VGA;
        else if (a == "EGA")
            d.adapter = Adapter::EGA;
        else if (a == "none")
            d.adapter = Adapter::None;
        else
            fault("adapter", "expected \"VGA\", \"EGA\" or \"none\"");
    }
    readBool(o, "mouse", "", d.mouse);
    readBool(o, "liveFigures", "", d.liveFigures);
    if (const json* v = find(o, "start")) readStart(*v, "start", d);
    if (const json* v = find(o, "keys")) d.keys = readKeys(*v, "keys");
    if (const json* v = find(o, "mouseStates")) d.mouseStates = readMouseStates(*v, "mouseStates");
    return d;
}

// nlohmann's messages begin with "[json.exception.parse_error.101] " and may quote the text
// they stopped at ("last read: '...'", "number overflow parsing '...'"), which is cut as any
// quoted input is.
std::string withoutTag(const char* message) {
    std::string text = message;
    if (!text.empty() && text[0] == '[') {
        // Drops the tag with the "] " that ends it; a message without that ending is kept whole.
        size_t end = text.find("] ");
        if (end != std::string::npos) text.erase(0, end + 2);
    }
    // The first and the last quote mark are taken, since the quoted input may hold quote marks
    // itself. With a single mark both positions are equal and the text stays as it is.
    size_t open = text.find('\'');
    size_t close = text.rfind('\'');
    if (open != std::string::npos && close > open)
        text = text.substr(0, open + 1) + shortenedInput(text.substr(open + 1, close - open - 1)) +
               text.substr(close);
    return text;
}

// Builds the document from the parser's events, in one pass: each value goes straight into its
// place, so the time grows with the text and no faster. Knows where it is (for messages), and
// refuses what the JSON library lets pass: a key given twice in one object (the library would keep
// one silently), nesting deeper than any machine file needs, and lists and objects longer than any
// machine file needs (which would only cost memory and time). A quit signal ends it.
class DocumentBuilder {
  public:
    // Complete only once the parse has ended without an exception; until then it holds what was
    // read so far.
    json root;

    // The public functions from here to parse_error are the interface that json::sax_parse calls.
    // True tells the parser to go on; a refusal is thrown instead, so none of them returns false.
    bool null() { return add(nullptr); }
    bool boolean(bool value) { return add(value); }
    bool number_integer(json::number_integer_t value) { return add(value); }
    bool number_unsigned(json::number_unsigned_t value) { return add(value); }
    bool number_float(json::number_float_t value, const std::string&) { return add(value); }
    bool string(std::string& value) { return add(std::move(value)); }
    // Required by the interface, though JSON text has no binary values.
    bool binary(json::binary_t& value) { return add(std::move(value)); }
    bool start_object(std::size_t) { return open(json::value_t::object); }
    bool start_array(std::size_t) { return open(json::value_t::array); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool key(std::string& name) {
        Level& level = levels_.back();
        // Stored before the checks, so that where() names the key at fault. The checks in turn
        // must come before place(), which creates the entry: a second "name" would then overwrite
        // the first.
        level.key = std::move(name);
        if (level.value->contains(level.key)) fault(where(), "given twice");
        if (level.value->size() >= kMaxListEntries) tooMany();
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const json::exception& e) {
        // A syntax error gives its line and column itself; a number out of range is placed by
        // the path of the value.
        if (dynamic_cast<const json::parse_error*>(&e)) fault("", withoutTag(e.what()));
        fault(where(), withoutTag(e.what()));
    }

    // The path of the value being read, as "drives[1].letter".
    std::string where() const { return pathOf(levels_.size()); }

  private:
    struct Level {
        json* value;     // the object or list being filled
        std::string key; // of an object, the key being read
        size_t count;    // of a list, the elements read
    };

    // The path through the first `depth` levels.
    std::string pathOf(size_t depth) const {
        std::string path;
        for (size_t i = 0; i < depth; ++i) {
            const Level& level = levels_[i];
            // With the root object at key "drives", a list with count 1 and an object at key
            // "letter", the path grows from "drives" to "drives[1]" to "drives[1].letter".
            path = level.value->is_object() ? member(path, level.key) : element(path, level.count);
        }
        return path;
    }

    // Where the next value goes: the root, the end of a list or the current key of an object.
    json& place() {
        if (levels_.empty()) return root;
        Level& level = levels_.back();
        // In an object this creates the entry, which key() has already found to be new. In a list
        // a null is appended to hold the place until the caller assigns the value.
        if (level.value->is_object()) return (*level.value)[level.key];
        if (level.count >= kMaxListEntries) tooMany();
        level.value->push_back(nullptr);
        return level.value->back();
    }
    [[noreturn]] void tooMany() const {
        // Leaves out the innermost level, so that the message names the overlong list or object
        // itself and not the entry it stopped at.
        fault(pathOf(levels_.size() - 1),
              "more than " + std::to_string(kMaxListEntries) + " entries");
    }
    void counted() {
        // Called after a value is complete, so that while an element is being read the count is
        // its index. Objects are not counted here; key() uses their size.
        if (!levels_.empty() && levels_.back().value->is_array()) ++levels_.back().count;
    }
    void listen() {
        // Looks for the signal at every 4096th value or opening bracket, which spares the rest of
        // the events the call.
        if (++events_ % 4096 == 0 && quitSignal()) throw ReadInterrupted{};
    }
    template <class Value> bool add(Value&& value) {
        listen();
        // place() has to come before counted(): the limit and the path in its message depend on
        // the count of elements already finished.
        place() = std::forward<Value>(value);
        counted();
        return true;
    }
    bool open(json::value_t type) {
        listen();
        // Sixteen levels may be open; the seventeenth is refused before anything is created for
        // it.
        if (levels_.size() >= kMaxDepth)
            fault(where(), "nested more than " + std::to_string(kMaxDepth) + " deep");
        json& slot = place();
        slot = json(type);
        // The pointer stays good while the level is open: a list grows only when it is the
        // innermost level, so no append can move an element that is still being filled.
        levels_.push_back({&slot, {}, 0});
        return true;
    }
    bool close() {
        // The level goes first, because the finished list or object counts as an element of its
        // parent.
        levels_.pop_back();
        counted();
        return true;
    }

    static constexpr size_t kMaxDepth = 16;
    std::vector<Level> levels_;
    uint64_t events_ = 0;
};

} // namespace

std::optional<MachineDescription>
parseMachineDescription(const std::string& text, const std::string& origin, std::string& error) {
    // Whatever the text holds, the answer is a description or one line of printable text.
    auto failed = [&](const std::string& where, const std::string& what) {
        // The whole line goes through printableText, since the path and the text of the fault may
        // quote input as well as the origin does.
        error = printableText(shortenedInput(origin) + ": " + (where.empty() ? "" : where + ": ") +
                              what);
        return std::nullopt;
    };
    // Declared outside the try block so that the handler for the library's exceptions can still
    // ask it for the path.
    DocumentBuilder builder;
    try {
        // The result needs no test: the builder's functions either return true or throw, so coming
        // back means that the document is complete.
        json::sax_parse(text, &builder);
        return readDescription(builder.root);
    } catch (const DescriptionFault& f) {
        return failed(f.where, f.what);
    } catch (const json::exception& e) {
        // For exceptions the library throws itself instead of passing them to parse_error. Once
        // the parse is over no level is open, and the path is empty.
        return failed(builder.where(), withoutTag(e.what()));
    } catch (const ReadInterrupted&) {
        return failed("", "interrupted");
    }
}

std::optional<MachineDescription> loadMachineDescription(const std::string& path,
                                                         std::string& error) {
    auto failed = [&](const std::string& what) {
        error = printableText(shortenedInput(path) + ": " + what);
        return std::nullopt;
    };
    // Opening a FIFO waits for its writer and reading waits for its text: a quit signal ends
    // either wait (the caller sees the signal), any other signal does not.
    int fd = -1;
    while ((fd = open(path.c_str(), O_RDONLY | O_CLOEXEC)) < 0 && errno == EINTR && !quitSignal()) {
    }
    // The loop above gives up on EINTR only after a quit signal, so this error means just that; it
    // is told apart before the general message.
    if (fd < 0 && errno == EINTR) return failed("interrupted");
    if (fd < 0) return failed(std::string("cannot open the file (") + std::strerror(errno) + ")");
    struct stat info {};
    // A directory can be opened for reading and would fail only at the read; asking first gives a
    // clearer message. If fstat itself fails, the read below decides.
    if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        close(fd);
        return failed("is a directory, not a machine file");
    }
    // Read in pieces up to one byte past the limit, so that an endless file (/dev/zero) is
    // refused as soon as it is known to be too large.
    std::string text;
    char piece[65536];
    int readError = 0;
    // A file of exactly 4194304 bytes goes round once more, meets its end and is accepted; with
    // one byte more the loop ends and the size test below refuses it.
    while (text.size() <= kMaxMachineFileBytes) {
        ssize_t got = read(fd, piece, sizeof piece);
        if (got < 0 && errno == EINTR && !quitSignal()) continue;
        // Kept at once, because the close() after the loop may change errno.
        if (got < 0) readError = errno;
        if (got <= 0) break;
        text.append(piece, static_cast<size_t>(got));
    }
    close(fd);
    // As with the open, EINTR gets this far only through a quit signal, since the loop repeats the
    // read after other signals.
    if (readError == EINTR) return failed("interrupted");
    if (readError != 0)
        return failed(std::string("cannot read the file (") + std::strerror(readError) + ")");
    if (text.size() > kMaxMachineFileBytes)
        return failed("too large for a machine file (more than " +
                      std::to_string(kMaxMachineFileBytes / (1024 * 1024)) + " MB)");
    return parseMachineDescription(text, path, error);
}

} // namespace orb
