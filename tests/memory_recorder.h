#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "output/recorder.h"
#include "output/trace_text.h"

namespace orb {

// Keeps every traced line in memory, for the tests to look through.
class MemoryRecorder : public Recorder {
  public:
    struct Entry {
        uint64_t ms;
        std::string line;
    };
    void record(uint64_t ms, std::string_view line) override {
        entries.push_back({ms, std::string(line)});
    }

    // Lines whose operation (first word) is `op`, in order.
    std::vector<std::string> lines(std::string_view op) const {
        std::vector<std::string> out;
        for (const auto& e : entries) {
            std::string_view l = e.line;
            if (l.substr(0, l.find(' ')) == op) out.push_back(e.line);
        }
        return out;
    }

    // Number of lines equal to `line`, or, when `line` has no space, whose operation is `line`.
    size_t count(std::string_view line) const {
        size_t n = 0;
        bool byOp = line.find(' ') == std::string_view::npos;
        for (const auto& e : entries) {
            std::string_view l = e.line;
            if (byOp ? l.substr(0, l.find(' ')) == line : l == line) ++n;
        }
        return n;
    }

    // Index of the first entry at or after `from` equal to `line`, or -1.
    long find(std::string_view line, size_t from = 0) const {
        for (size_t i = from; i < entries.size(); ++i)
            if (entries[i].line == line) return static_cast<long>(i);
        return -1;
    }

    std::vector<Entry> entries;
};

// The text of a trace line's quoted argument: the inverse of `quoted`.
inline std::string unquoted(const std::string& quotedText) {
    std::string out;
    for (size_t i = 1; i + 1 < quotedText.size(); ++i) {
        if (quotedText[i] != '\\') {
            out += quotedText[i];
        } else if (quotedText[i + 1] == 'x') {
            out += static_cast<char>(std::stoi(quotedText.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else {
            out += quotedText[++i];
        }
    }
    return out;
}

} // namespace orb
