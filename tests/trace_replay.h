#pragma once
// Draws a recorded trace again: each line of the surface's calls is replayed onto a surface, so a
// test can draw the items of a recorded screen one by one, each on a screen of its own.
#include <sstream>
#include <string>
#include <vector>

#include "graphics/graphics.h"
#include "tests/memory_recorder.h"

namespace orb {

// The operation of a trace line (its first word).
inline std::string operationOf(const std::string& line) {
    return line.substr(0, line.find(' '));
}

// The quoted text that ends a trace line ("outtext \"K FREE\""), unquoted.
inline std::string textOf(const std::string& line) {
    return unquoted(line.substr(line.find('"')));
}

// The integer arguments of a trace line ("bar 1 2 3 4" gives 1 2 3 4); stops at a quoted text.
inline std::vector<int> args(const std::string& line) {
    std::istringstream in(line.substr(line.find(' ') + 1));
    std::vector<int> out;
    int v;
    while (in >> v)
        out.push_back(v);
    return out;
}

// Replays one traced call of the surface onto `gfx`: a setting, a move, a shape or a text. False
// for any other line (a wait, a key poll, the opening), which it leaves alone.
inline bool replayCall(Graphics& gfx, const std::string& line) {
    const std::string op = operationOf(line);
    const std::vector<int> n = args(line);
    auto has = [&n](size_t count) { return n.size() >= count; };
    if (op == "setcolor" && has(1))
        gfx.setcolor(n[0]);
    else if (op == "setfillstyle" && has(2))
        gfx.setfillstyle(n[0], n[1]);
    else if (op == "settextstyle" && has(3))
        gfx.settextstyle(n[0], n[1], n[2]);
    else if (op == "setusercharsize" && has(4))
        gfx.setusercharsize(n[0], n[1], n[2], n[3]);
    else if (op == "moveto" && has(2))
        gfx.moveto(n[0], n[1]);
    else if (op == "outtext")
        gfx.outtext(textOf(line));
    else if (op == "outtextxy" && has(2))
        gfx.outtextxy(n[0], n[1], textOf(line));
    else if (op == "bar" && has(4))
        gfx.bar(n[0], n[1], n[2], n[3]);
    else if (op == "bar3d" && has(6))
        gfx.bar3d(n[0], n[1], n[2], n[3], n[4], n[5]);
    else if (op == "pieslice" && has(5))
        gfx.pieslice(n[0], n[1], n[2], n[3], n[4]);
    else if (op == "fillellipse" && has(4))
        gfx.fillellipse(n[0], n[1], n[2], n[3]);
    else if (op == "putpixel" && has(3))
        gfx.putpixel(n[0], n[1], n[2]);
    else if (op == "fillpoly" && has(1) && n.size() == 1 + 2 * static_cast<size_t>(n[0]))
        gfx.fillpoly(n[0], n.data() + 1);
    else
        return false;
    return true;
}

} // namespace orb
