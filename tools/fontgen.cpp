// Converts the Hershey roman triplex and roman simplex data files into the C++ tables of the two
// stroked fonts (graphics/fonts/fonts.h), so that the program reads no font file when it runs.
//
// usage: fontgen TRIPLEX.jhf SIMPLEX.jhf OUT.cpp
//
// A glyph in a .jhf file: a 5-character number, a 3-character count of coordinate pairs, then the
// pairs as two characters each, offset by 'R'; the first pair is the left and right bound, " R"
// lifts the pen. A glyph may wrap over several lines. The files hold ASCII 32 to 126 in order.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kFirstCode = 32;
constexpr int kLastCode = 126;
constexpr int kPenUp = -128;

struct Glyph {
    int left = 0, right = 0;
    std::vector<std::pair<int, int>> points; // {kPenUp, 0} lifts the pen
};

// The Hershey advances leave up to five units beside the ink; the classic layout expects letters
// set closer (a time text of six digits fits the idle cycle's erase band), so no glyph keeps more
// than two units of room on either side. A glyph without ink (the space) keeps its advance.
constexpr int kMaxSideBearing = 2;

void fitSideBearings(Glyph& g) {
    bool any = false;
    int lo = 0, hi = 0;
    for (auto [x, y] : g.points) {
        if (x == kPenUp) continue;
        lo = any ? std::min(lo, x) : x;
        hi = any ? std::max(hi, x) : x;
        any = true;
    }
    if (!any) return;
    g.left = std::max(g.left, lo - kMaxSideBearing);
    g.right = std::min(g.right, hi + kMaxSideBearing);
}

bool readFont(const std::string& path, std::vector<Glyph>& glyphs, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot open " + path;
        return false;
    }
    std::string text, line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        text += line;
        text += '\n';
    }
    size_t pos = 0;
    auto skipNewlines = [&] {
        while (pos < text.size() && text[pos] == '\n')
            ++pos;
    };
    while (static_cast<int>(glyphs.size()) < kLastCode - kFirstCode + 1) {
        skipNewlines();
        if (pos + 8 > text.size()) {
            error = path + ": only " + std::to_string(glyphs.size()) + " glyphs";
            return false;
        }
        int count = std::atoi(text.substr(pos + 5, 3).c_str());
        pos += 8;
        std::string data;
        while (static_cast<int>(data.size()) < 2 * count && pos < text.size()) {
            if (text[pos] != '\n') data += text[pos]; // a long glyph wraps onto the next line
            ++pos;
        }
        if (count < 1 || static_cast<int>(data.size()) < 2 * count) {
            error =
                path + ": glyph " + std::to_string(glyphs.size() + kFirstCode) + " is cut short";
            return false;
        }
        Glyph g;
        g.left = data[0] - 'R';
        g.right = data[1] - 'R';
        for (int i = 1; i < count; ++i) {
            char cx = data[2 * i], cy = data[2 * i + 1];
            if (cx == ' ' && cy == 'R')
                g.points.push_back({kPenUp, 0});
            else
                g.points.push_back({cx - 'R', cy - 'R'});
        }
        if (g.right <= g.left) {
            // A glyph without a width (the triplex 'J'): its ink plus the usual two units each
            // side.
            int lo = 0, hi = 0;
            bool any = false;
            for (auto [x, y] : g.points) {
                if (x == kPenUp) continue;
                lo = any ? std::min(lo, x) : x;
                hi = any ? std::max(hi, x) : x;
                any = true;
            }
            g.left = lo - 2;
            g.right = hi + 2;
        }
        fitSideBearings(g);
        glyphs.push_back(std::move(g));
    }
    return true;
}

// The extent of the capitals and the descenders, read from 'H' and 'p'.
void metrics(const std::vector<Glyph>& glyphs, int& capTop, int& baseline, int& descender) {
    auto extent = [&](char c, int& top, int& bottom) {
        top = 100;
        bottom = -100;
        for (auto [x, y] : glyphs[c - kFirstCode].points) {
            if (x == kPenUp) continue;
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    };
    int unused;
    extent('H', capTop, baseline);
    extent('p', unused, descender);
}

void writeFont(std::ostream& out, const std::string& name, const std::vector<Glyph>& glyphs) {
    out << "const StrokePoint k" << name << "Points[] = {\n";
    std::vector<int> first;
    int index = 0;
    for (const Glyph& g : glyphs) {
        first.push_back(index);
        out << "   ";
        for (auto [x, y] : g.points) {
            out << " {" << x << ", " << y << "},";
            ++index;
        }
        out << "\n";
    }
    out << "};\n\nconst StrokeGlyph k" << name << "Glyphs[] = {\n";
    for (size_t i = 0; i < glyphs.size(); ++i)
        out << "    {" << glyphs[i].left << ", " << glyphs[i].right << ", " << first[i] << ", "
            << glyphs[i].points.size() << "}, // " << static_cast<int>(i + kFirstCode) << "\n";
    out << "};\n\n";
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: fontgen TRIPLEX.jhf SIMPLEX.jhf OUT.cpp\n";
        return 2;
    }
    std::vector<Glyph> triplex, simplex;
    std::string error;
    if (!readFont(argv[1], triplex, error) || !readFont(argv[2], simplex, error)) {
        std::cerr << "fontgen: " << error << "\n";
        return 1;
    }
    std::ostringstream out;
    out << "// Generated by tools/fontgen from the Hershey fonts (see "
           "graphics/fonts/HERSHEY-NOTICE).\n"
           "// Do not edit.\n"
           "#include \"graphics/fonts/fonts.h\"\n\nnamespace orb {\nnamespace {\n\n";
    writeFont(out, "Triplex", triplex);
    writeFont(out, "Small", simplex);
    out << "} // namespace\n\n";
    auto font = [&](const std::string& name, const std::vector<Glyph>& glyphs) {
        int capTop, baseline, descender;
        metrics(glyphs, capTop, baseline, descender);
        out << "const StrokeFont k" << name << "Strokes = {k" << name << "Glyphs, k" << name
            << "Points, " << kFirstCode << ", " << kLastCode << ", " << capTop << ", " << baseline
            << ", " << descender << "};\n";
    };
    font("Triplex", triplex);
    font("Small", simplex);
    out << "\n} // namespace orb\n";

    std::ofstream file(argv[3]);
    file << out.str();
    if (!file) {
        std::cerr << "fontgen: cannot write " << argv[3] << "\n";
        return 1;
    }
    return 0;
}
