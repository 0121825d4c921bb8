/*
 * Turns a page of metrics text into samples, one line at a time. parseExposition cuts the text
 * into lines, passes over blank and comment lines and asks the caller's filter about the name;
 * parseSample then walks a cursor along the line through name, labels, value and timestamp. Lines
 * the filter turns down take the same walk with nothing stored, so a fault in them still fails the
 * whole text. The helpers share only the cursor, and each leaves it just behind what it has read.
 */
#include "machine/fleet/exposition.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace orb {

// The first label of that name wins. The view points into this sample, so it must not outlive it;
// a label with an empty value looks the same as a missing one.
std::string_view Sample::label(std::string_view key) const {
    for (const auto& [k, v] : labels)
        if (k == key) return v;
    return {};
}

namespace {

bool nameStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
}

bool nameChar(char c) {
    return nameStart(c) || (c >= '0' && c <= '9');
}

// A cursor over one line.
struct Line {
    std::string_view text;
    size_t at = 0;
    bool end() const { return at >= text.size(); }
    char peek() const { return end() ? '\0' : text[at]; }
    void skipBlanks() {
        while (!end() && (text[at] == ' ' || text[at] == '\t'))
            ++at;
    }
    // Metric names may hold colons, label names not: for a label, a:b gives "a" and stops at the
    // colon, where the caller then misses its '='. An empty result means no name starts here, and
    // the cursor has not moved.
    std::string_view name(bool colons) {
        size_t start = at;
        if (end() || !nameStart(text[at]) || (!colons && text[at] == ':')) return {};
        while (!end() && nameChar(text[at]) && (colons || text[at] != ':'))
            ++at;
        return text.substr(start, at - start);
    }
};

// A label's value between quotes, with \\, \" and \n decoded; false on a broken one.
bool quotedValue(Line& line, std::string* out) {
    if (line.peek() != '"') return false;
    ++line.at;
    while (!line.end()) {
        char c = line.text[line.at++];
        if (c == '"') return true;
        if (c == '\\') {
            if (line.end()) return false;
            char e = line.text[line.at++];
            // An unknown escape is kept as written: \d stays a backslash and a d, while \n becomes
            // a line feed.
            c = e == 'n' ? '\n' : e;
            if (e != 'n' && e != '\\' && e != '"') {
                if (out) *out += '\\';
            }
        }
        if (out) *out += c;
    }
    return false;
}

} // namespace

bool parseSampleValue(std::string_view text, double& value) {
    if (text == "+Inf" || text == "Inf") {
        value = HUGE_VAL;
        return true;
    }
    if (text == "-Inf") {
        value = -HUGE_VAL;
        return true;
    }
    if (text == "NaN") {
        value = std::nan("");
        return true;
    }
    // std::from_chars takes no leading plus, so it is removed first.
    if (!text.empty() && text[0] == '+') text.remove_prefix(1);
    // Looking at the first character keeps out words such as "nan" and "infinity", which
    // from_chars would read as numbers.
    if (text.empty() || (text[0] != '-' && text[0] != '.' && (text[0] < '0' || text[0] > '9')))
        return false;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must fill the whole text: 12abc stops at the a and is refused.
    return end == text.data() + text.size() &&
           (error == std::errc() || error == std::errc::result_out_of_range);
}

namespace {

std::string_view token(Line& line) {
    size_t start = line.at;
    while (!line.end() && line.text[line.at] != ' ' && line.text[line.at] != '\t')
        ++line.at;
    return line.text.substr(start, line.at - start);
}

// One sample line; `keep` null when it is only checked. The reason of a fault in `why`.
bool parseSample(std::string_view text, Sample* keep, const char*& why) {
    Line line{text};
    std::string_view name = line.name(true);
    if (name.empty()) {
        why = "no metric name";
        return false;
    }
    if (keep) keep->name = name;
    line.skipBlanks();
    if (line.peek() == '{') {
        ++line.at;
        // A comma leads back to the top, where '}' may follow at once, so both {} and {a="1",} are
        // accepted.
        for (;;) {
            line.skipBlanks();
            if (line.peek() == '}') break;
            std::string_view key = line.name(false);
            if (key.empty()) {
                why = "a broken label";
                return false;
            }
            line.skipBlanks();
            if (line.peek() != '=') {
                why = "a label without '='";
                return false;
            }
            ++line.at;
            line.skipBlanks();
            std::string value;
            if (!quotedValue(line, keep ? &value : nullptr)) {
                why = "a label value not in quotes";
                return false;
            }
            if (keep) keep->labels.emplace_back(std::string(key), std::move(value));
            line.skipBlanks();
            if (line.peek() == ',') {
                ++line.at;
                continue;
            }
            if (line.peek() != '}') {
                why = "labels not closed with '}'";
                return false;
            }
            break;
        }
        // Both ways out of the loop leave the cursor on '}', which is stepped over here.
        ++line.at;
    }
    line.skipBlanks();
    double value = 0;
    if (!parseSampleValue(token(line), value)) {
        why = "no value a number";
        return false;
    }
    if (keep) keep->value = value;
    line.skipBlanks();
    // The timestamp is checked and then dropped. It has to be a whole number: 12.5 stops at the
    // point and is refused.
    if (!line.end()) {
        std::string_view stamp = token(line);
        int64_t ms = 0;
        auto [end, error] = std::from_chars(stamp.data(), stamp.data() + stamp.size(), ms);
        line.skipBlanks();
        if (error != std::errc() || end != stamp.data() + stamp.size() || !line.end()) {
            why = "text after the value";
            return false;
        }
    }
    return true;
}

} // namespace

std::optional<std::vector<Sample>> parseExposition(std::string_view text, WantedName wanted,
                                                   std::string& error) {
    std::vector<Sample> samples;
    size_t pos = 0, number = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        // A last line without a line feed ends with the text; `pos` then lies past the end and the
        // loop stops.
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        // Blank and comment lines count as well, so the number in an error matches the line in the
        // text.
        ++number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        size_t first = line.find_first_not_of(" \t");
        if (first == std::string_view::npos || line[first] == '#') continue;
        line.remove_prefix(first);
        size_t nameEnd = 0;
        while (nameEnd < line.size() && nameChar(line[nameEnd]))
            ++nameEnd;
        const bool keep = wanted && wanted(line.substr(0, nameEnd));
        const char* why = "";
        // The sample is added before its line is parsed and filled in place; should the line be
        // broken, the whole list is given up with it.
        if (keep) samples.emplace_back();
        if (!parseSample(line, keep ? &samples.back() : nullptr, why)) {
            error = "line " + std::to_string(number) + ": " + why;
            return std::nullopt;
        }
    }
    return samples;
}

} // namespace orb
