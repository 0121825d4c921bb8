#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>

#include "machine/dos_codes.h"
#include "machine/sim/description.h"
#include "machine/sim/key_names.h"
#include "output/printable_text.h"

namespace orb {

namespace {

using nlohmann::json;

// A fault in the description: where it is (a path such as "drives[1].letter") and what is wrong.
struct DescriptionFault {
    std::string where, what;
};

[[noreturn]] void fault(const std::string& where, const std::string& what) {
    throw DescriptionFault{where, what};
}

std::string member(const std::string& where, const std::string& key) {
    return where.empty() ? key : where + "." + key;
}

std::string element(const std::string& where, size_t index) {
    return where + "[" + std::to_string(index) + "]";
}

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

const json* find(const json& obj, const char* key) {
    auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
}

// A whole number given as a JSON number or as a text in decimal or "0x" hexadecimal.
uint64_t number(const json& value, const std::string& where, uint64_t max) {
    uint64_t result = 0;
    if (value.is_number_unsigned()) {
        result = value.get<uint64_t>();
    } else if (value.is_number_integer()) {
        fault(where, "expected a number from 0 to " + std::to_string(max));
    } else if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
        std::string_view digits = std::string_view(text).substr(hex ? 2 : 0);
        // Digits only: from_chars takes no space, sign or second prefix into an unsigned number,
        // and sixteen digits of either base fit 64 bits.
        const char* end = digits.data() + digits.size();
        auto parsed = std::from_chars(digits.data(), end, result, hex ? 16 : 10);
        if (digits.empty() || digits.size() > 16 || parsed.ec != std::errc() || parsed.ptr != end)
            fault(where, "expected a number, got \"" + text + "\"");
    } else {
        fault(where, "expected a number");
    }
    if (result > max) fault(where, "expected a number from 0 to " + std::to_string(max));
    return result;
}

// A field as wide as its register (the register's whole range unless `max` is less).
template <typename T>
void readNumber(const json& obj, const char* key, const std::string& where, T& out,
                uint64_t max = std::numeric_limits<T>::max()) {
    if (const json* v = find(obj, key)) out = static_cast<T>(number(*v, member(where, key), max));
}

// The described DOS answers these in 16-bit registers; the fields are wider only so that tests can
// stand a described machine in for a host whose figures do not fit.
constexpr uint64_t kWord = 0xFFFF;

void readBool(const json& obj, const char* key, const std::string& where, bool& out) {
    if (const json* v = find(obj, key)) {
        if (!v->is_boolean()) fault(member(where, key), "expected true or false");
        out = v->get<bool>();
    }
}

void readText(const json& obj, const char* key, const std::string& where, std::string& out) {
    if (const json* v = find(obj, key)) {
        if (!v->is_string()) fault(member(where, key), "expected a text");
        out = v->get<std::string>();
    }
}

char letter(const json& value, const std::string& where) {
    if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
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
        uint64_t g = number(*v, member(where, "generation"), 4);
        if (g == 1) fault(member(where, "generation"), "expected 0, 2, 3 or 4");
        p.generation = static_cast<int>(g);
    }
    readBool(o, "identification", where, p.identification);
    readText(o, "vendor", where, p.vendor);
    if (p.vendor.size() > 12) fault(member(where, "vendor"), "at most 12 characters");
    readNumber(o, "signature", where, p.signature);
    readBool(o, "coprocessor", where, p.coprocessor);
    readBool(o, "projectiveInfinity", where, p.projectiveInfinity);
    readNumber(o, "statusAfterInit", where, p.statusAfterInit);
    readNumber(o, "controlAfterInit", where, p.controlAfterInit);
    readNumber(o, "timerTicks", where, p.timerTicks);
}

void readMemory(const json& value, const std::string& where, DescribedMemory& m) {
    const json& o = object(value, where,
                           {"allocateError", "largestBlockParagraphs", "allocatedSegment", "cmos17",
                            "cmos18", "baseMemoryK"});
    if (const json* v = find(o, "allocateError")) {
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
    for (auto [name, reg] : {std::pair{"ax", &a.ax}, {"bx", &a.bx}, {"cx", &a.cx}, {"dx", &a.dx}})
        if (const json* r = find(o, name))
            *reg = static_cast<uint16_t>(number(*r, member(where, name), 0xFFFF));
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

constexpr std::initializer_list<const char*> kStateKeys = {
    "ioctlFails",    "deviceWord",     "disketteStatus",   "availableClusters",
    "totalClusters", "bytesPerSector", "sectorsPerCluster"};

void readStateFields(const json& o, const std::string& where, DriveState& s) {
    readBool(o, "ioctlFails", where, s.ioctlFails);
    readNumber(o, "deviceWord", where, s.deviceWord);
    readNumber(o, "disketteStatus", where, s.disketteStatus);
    readNumber(o, "availableClusters", where, s.availableClusters, kWord);
    readNumber(o, "totalClusters", where, s.totalClusters, kWord);
    readNumber(o, "bytesPerSector", where, s.bytesPerSector, kWord);
    readNumber(o, "sectorsPerCluster", where, s.sectorsPerCluster, kWord);
}

DescribedDrive readDrive(const json& value, const std::string& where) {
    const json& o =
        object(value, where,
               {"letter", "states", "ioctlFails", "deviceWord", "disketteStatus",
                "availableClusters", "totalClusters", "bytesPerSector", "sectorsPerCluster"});
    DescribedDrive d;
    const json* l = find(o, "letter");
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
            DriveState s = d.states.empty() ? DriveState{} : d.states.back();
            s.fromMs = 0;
            readNumber(so, "from", ew, s.fromMs, kMaxTimeMs);
            if (i > 0 && s.fromMs <= previous)
                fault(member(ew, "from"), "states must follow in time");
            previous = s.fromMs;
            readStateFields(so, ew, s);
            d.states.push_back(s);
        }
    } else {
        DriveState s;
        readStateFields(o, where, s);
        d.states.push_back(s);
    }
    return d;
}

// "1994-01-02 09:05:07" (a T may stand for the space).
void readStart(const json& value, const std::string& where, MachineDescription& d) {
    int y, mo, da, h, mi, s;
    char sep, extra;
    if (!value.is_string() ||
        std::sscanf(value.get_ref<const std::string&>().c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d%c", &y,
                    &mo, &da, &sep, &h, &mi, &s, &extra) != 7 ||
        (sep != ' ' && sep != 'T'))
        fault(where, "expected a date and time \"YYYY-MM-DD HH:MM:SS\"");
    const std::chrono::year_month_day date{std::chrono::year{y},
                                           std::chrono::month{static_cast<unsigned>(mo)},
                                           std::chrono::day{static_cast<unsigned>(da)}};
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

std::vector<ScriptedKey> readKeys(const json& value, const std::string& where) {
    if (!value.is_array()) fault(where, "expected a list");
    std::vector<ScriptedKey> keys;
    for (size_t i = 0; i < value.size(); ++i) {
        std::string ew = element(where, i);
        const json& o = object(value[i], ew, {"at", "key"});
        ScriptedKey k;
        readNumber(o, "at", ew, k.atMs, kMaxTimeMs);
        const json* key = find(o, "key");
        if (!key) fault(member(ew, "key"), "missing");
        if (key->is_string()) {
            std::optional<uint16_t> code = keyFromName(key->get_ref<const std::string&>());
            if (code) {
                k.key = *code;
            } else {
                const std::string& text = key->get_ref<const std::string&>();
                if (text.size() < 3 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X'))
                    fault(member(ew, "key"), "unknown key name \"" + text + "\"");
                k.key = static_cast<uint16_t>(number(*key, member(ew, "key"), 0xFFFF));
            }
        } else {
            k.key = static_cast<uint16_t>(number(*key, member(ew, "key"), 0xFFFF));
        }
        keys.push_back(k);
    }
    return keys;
}

std::vector<ScriptedMouse> readMouseStates(const json& value, const std::string& where) {
    if (!value.is_array()) fault(where, "expected a list");
    std::vector<ScriptedMouse> states;
    for (size_t i = 0; i < value.size(); ++i) {
        std::string ew = element(where, i);
        const json& o = object(value[i], ew, {"at", "x", "y", "buttons"});
        ScriptedMouse m;
        readNumber(o, "at", ew, m.atMs, kMaxTimeMs);
        if (const json* v = find(o, "x")) m.x = static_cast<int>(number(*v, member(ew, "x"), 639));
        if (const json* v = find(o, "y")) m.y = static_cast<int>(number(*v, member(ew, "y"), 479));
        if (const json* v = find(o, "buttons")) {
            std::string bw = member(ew, "buttons");
            if (!v->is_array()) fault(bw, "expected a list of \"left\", \"right\", \"middle\"");
            for (const json& b : *v) {
                std::string name = b.is_string() ? b.get<std::string>() : "";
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

MachineDescription readDescription(const json& root) {
    const json& o =
        object(root, "",
               {"name", "processor", "memory", "environment", "equipment", "drives", "currentDrive",
                "programPath", "adapter", "mouse", "start", "keys", "mouseStates"});
    MachineDescription d;
    readText(o, "name", "", d.name);
    if (const json* v = find(o, "processor")) readProcessor(*v, "processor", d.processor);
    if (const json* v = find(o, "memory")) readMemory(*v, "memory", d.memory);
    if (const json* v = find(o, "environment")) readEnvironment(*v, "environment", d.environment);
    readNumber(o, "equipment", "", d.equipment);
    if (const json* v = find(o, "drives")) {
        if (!v->is_array()) fault("drives", "expected a list");
        for (size_t i = 0; i < v->size(); ++i) {
            DescribedDrive drive = readDrive((*v)[i], element("drives", i));
            for (const DescribedDrive& other : d.drives)
                if (other.letter == drive.letter)
                    fault(member(element("drives", i), "letter"),
                          std::string("drive ") + drive.letter + ": is described twice");
            d.drives.push_back(std::move(drive));
        }
    }
    if (const json* v = find(o, "currentDrive")) d.currentDrive = letter(*v, "currentDrive") - 'A';
    readText(o, "programPath", "", d.programPath);
    if (d.programPath.size() < 2 || !std::isalpha(static_cast<unsigned char>(d.programPath[0])) ||
        d.programPath[1] != ':')
        fault("programPath", "expected a full path beginning with a drive letter, as C:\\ORB.EXE");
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
    if (const json* v = find(o, "start")) readStart(*v, "start", d);
    if (const json* v = find(o, "keys")) d.keys = readKeys(*v, "keys");
    if (const json* v = find(o, "mouseStates")) d.mouseStates = readMouseStates(*v, "mouseStates");
    return d;
}

// Follows the parse to know where it is (for messages), and refuses what the JSON library lets
// pass: a key given twice in one object (the library would keep one silently) and nesting deeper
// than any machine file needs (which would only cost memory).
class ParseWatch {
  public:
    bool operator()(int, json::parse_event_t event, json& parsed) {
        switch (event) {
        case json::parse_event_t::object_start:
        case json::parse_event_t::array_start:
            if (levels_.size() >= kMaxDepth)
                fault(where(), "nested more than " + std::to_string(kMaxDepth) + " deep");
            levels_.push_back({event == json::parse_event_t::object_start, {}, {}, 0});
            break;
        case json::parse_event_t::object_end:
        case json::parse_event_t::array_end:
            levels_.pop_back();
            finishValue();
            break;
        case json::parse_event_t::key: {
            Level& level = levels_.back();
            level.key = parsed.get<std::string>();
            if (!level.keys.insert(level.key).second) fault(where(), "given twice");
            break;
        }
        case json::parse_event_t::value:
            finishValue();
            break;
        }
        return true;
    }

    // The path of the value being read, as "drives[1].letter".
    std::string where() const {
        std::string path;
        for (const Level& level : levels_)
            path = level.object ? member(path, level.key) : element(path, level.count);
        return path;
    }

  private:
    static constexpr size_t kMaxDepth = 16;
    struct Level {
        bool object;
        std::set<std::string> keys; // of an object, so far
        std::string key;            // of an object, the one being read
        size_t count;               // of a list, the elements read
    };
    void finishValue() {
        if (!levels_.empty() && !levels_.back().object) ++levels_.back().count;
    }
    std::vector<Level> levels_;
};

// nlohmann's messages begin with "[json.exception.parse_error.101] ".
std::string withoutTag(const char* message) {
    std::string text = message;
    if (!text.empty() && text[0] == '[') {
        size_t end = text.find("] ");
        if (end != std::string::npos) text.erase(0, end + 2);
    }
    return text;
}

} // namespace

std::optional<MachineDescription>
parseMachineDescription(const std::string& text, const std::string& origin, std::string& error) {
    // Whatever the text holds, the answer is a description or one line of printable text.
    auto failed = [&](const std::string& where, const std::string& what) {
        error = printableText(origin + ": " + (where.empty() ? "" : where + ": ") + what);
        return std::nullopt;
    };
    ParseWatch watch;
    try {
        json root = json::parse(text, std::ref(watch));
        return readDescription(root);
    } catch (const DescriptionFault& f) {
        return failed(f.where, f.what);
    } catch (const json::parse_error& e) {
        return failed("", withoutTag(e.what())); // it gives the line and column itself
    } catch (const json::exception& e) {
        return failed(watch.where(), withoutTag(e.what())); // a number too large, for one
    }
}

std::optional<MachineDescription> loadMachineDescription(const std::string& path,
                                                         std::string& error) {
    auto failed = [&](const std::string& what) {
        error = printableText(path + ": " + what);
        return std::nullopt;
    };
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored))
        return failed("is a directory, not a machine file");
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return failed(std::string("cannot open the file (") + std::strerror(errno) + ")");
    // Read in pieces up to one byte past the limit, so that an endless file (/dev/zero) is
    // refused as soon as it is known to be too large.
    std::string text;
    char piece[65536];
    int readError = 0;
    while (text.size() <= kMaxMachineFileBytes) {
        size_t got = std::fread(piece, 1, sizeof piece, file);
        text.append(piece, got);
        if (got < sizeof piece) {
            if (std::ferror(file)) readError = errno;
            break;
        }
    }
    std::fclose(file);
    if (readError != 0)
        return failed(std::string("cannot read the file (") + std::strerror(readError) + ")");
    if (text.size() > kMaxMachineFileBytes)
        return failed("too large for a machine file (more than " +
                      std::to_string(kMaxMachineFileBytes / (1024 * 1024)) + " MB)");
    return parseMachineDescription(text, path, error);
}

} // namespace orb
