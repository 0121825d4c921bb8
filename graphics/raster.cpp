#include "graphics/raster.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace orb {

using namespace bgi;

const uint8_t kFillPatterns[12][8] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, // empty: background
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, // solid
    {0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00}, // line: thick horizontal lines
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80}, // light slash: thin ///
    {0x07, 0x0E, 0x1C, 0x38, 0x70, 0xE0, 0xC1, 0x83}, // slash: thick ///
    {0xE0, 0x70, 0x38, 0x1C, 0x0E, 0x07, 0x83, 0xC1}, // backslash: thick \\\ .
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01}, // light backslash: thin \\\ .
    {0xFF, 0x88, 0x88, 0x88, 0xFF, 0x88, 0x88, 0x88}, // hatch: thin square grid
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81}, // cross-hatch: thin diagonal grid
    {0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33}, // interleave: woven pairs
    {0x80, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00}, // wide dot
    {0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00}, // close dot
};

Raster::Raster(Graphics& g)
    : frame(g.screen()), pixels(frame.pixels.data()), width(frame.width), height(frame.height),
      colour(static_cast<uint8_t>(g.colour_ & 15)),
      fillColour(static_cast<uint8_t>(g.fillColour_ & 15)),
      pattern(g.fillPattern_ == USER_FILL ? g.userPattern_ : kFillPatterns[g.fillPattern_]) {}

Raster::~Raster() {
    if (touched) {
        ++frame.generation;
        frame.markChanged(top, bottom, left, right);
    }
}

void Raster::span(int y, int64_t x0, int64_t x1, uint8_t c) {
    if (x0 > x1) std::swap(x0, x1);
    if (y < 0 || y >= height || x1 < 0 || x0 >= width) return;
    x0 = std::max<int64_t>(x0, 0);
    x1 = std::min<int64_t>(x1, width - 1);
    const size_t first = static_cast<size_t>(y) * width + static_cast<size_t>(x0);
    std::memset(pixels + first, c, static_cast<size_t>(x1 - x0 + 1));
    touch(static_cast<int>(x0), static_cast<int>(x1), y);
}

void Raster::fillSpan(int y, int64_t x0, int64_t x1) {
    if (x0 > x1) std::swap(x0, x1);
    if (y < 0 || y >= height || x1 < 0 || x0 >= width) return;
    const uint8_t bits = pattern[y & 7];
    if (bits == 0xFF || bits == 0x00) {
        span(y, x0, x1, bits ? fillColour : 0);
        return;
    }
    x0 = std::max<int64_t>(x0, 0);
    x1 = std::min<int64_t>(x1, width - 1);
    uint8_t row[8];
    for (int i = 0; i < 8; ++i)
        row[i] = (bits >> (7 - i)) & 1 ? fillColour : 0;
    uint8_t* p = pixels + static_cast<size_t>(y) * width;
    int64_t x = x0;
    for (; x <= x1 && (x & 7); ++x)
        p[x] = row[x & 7];
    for (; x + 7 <= x1; x += 8)
        std::memcpy(p + x, row, 8); // whole pattern cells
    for (; x <= x1; ++x)
        p[x] = row[x & 7];
    touch(static_cast<int>(x0), static_cast<int>(x1), y);
}

namespace {

// A line walked along its major axis: at step i (0 to dMa) the major coordinate is ma0 + sMa * i
// and the minor one mi0 + sMi * k, k the exact rounding of i * dMi / dMa (halves away from the
// start). lim* are the screen's sizes along each axis.
struct Walk {
    bool xMajor;
    int64_t ma0, mi0, dMa, dMi, sMa, sMi, limMa, limMi;
};

Walk walkOf(int64_t x0, int64_t y0, int64_t x1, int64_t y1, int width, int height) {
    const bool xMajor = std::llabs(x1 - x0) >= std::llabs(y1 - y0);
    const int64_t dMajor = xMajor ? x1 - x0 : y1 - y0, dMinor = xMajor ? y1 - y0 : x1 - x0;
    return {xMajor,
            xMajor ? x0 : y0,
            xMajor ? y0 : x0,
            std::llabs(dMajor),
            std::llabs(dMinor),
            dMajor < 0 ? -1 : 1,
            dMinor < 0 ? -1 : 1,
            xMajor ? width : height,
            xMajor ? height : width};
}

// The steps that can put a pixel on the screen, as [lo, hi] (empty when lo > hi). Steps off the
// screen are skipped by starting the walk at the first that can be on it.
std::pair<int64_t, int64_t> stepsOnScreen(const Walk& w) {
    // Steps whose major coordinate lies in 0..limMa-1.
    int64_t lo = w.sMa > 0 ? -w.ma0 : w.ma0 - (w.limMa - 1);
    int64_t hi = w.sMa > 0 ? w.limMa - 1 - w.ma0 : w.ma0;
    lo = std::max<int64_t>(lo, 0);
    hi = std::min(hi, w.dMa);
    const int64_t miEnd = w.mi0 + w.sMi * w.dMi;
    if (w.mi0 >= 0 && w.mi0 < w.limMi && miEnd >= 0 && miEnd < w.limMi) return {lo, hi};
    if (w.dMi == 0) {
        if (w.mi0 < 0 || w.mi0 >= w.limMi) return {1, 0};
        return {lo, hi};
    }
    // Minor offsets k (minor = mi0 + sMi * k) on the screen, then the steps that reach them,
    // widened by one each way; the per-pixel test of the walk is exact.
    int64_t kLo = w.sMi > 0 ? -w.mi0 : w.mi0 - (w.limMi - 1);
    int64_t kHi = w.sMi > 0 ? w.limMi - 1 - w.mi0 : w.mi0;
    if (kHi < 0 || kLo > w.dMi) return {1, 0};
    kLo = std::max<int64_t>(kLo, 0);
    kHi = std::min(kHi, w.dMi);
    // Offset k is reached from step (2k - 1) * dMa / (2 * dMi) on and left after step
    // (2k + 1) * dMa / (2 * dMi). 128-bit: coordinates may be anything an int holds.
    using Wide = __int128;
    lo = std::max(lo, static_cast<int64_t>((Wide(2 * kLo - 1) * w.dMa) / (2 * w.dMi)) - 1);
    hi = std::min(hi, static_cast<int64_t>((Wide(2 * kHi + 1) * w.dMa) / (2 * w.dMi)) + 1);
    return {std::max<int64_t>(lo, 0), hi};
}

// Steps lo to hi of the walk: visit(major, minor) for each.
template <class Visit> void walkSteps(const Walk& w, int64_t lo, int64_t hi, Visit visit) {
    const int64_t twoMa = 2 * w.dMa;
    int64_t k = 0, err = w.dMa; // minor offset = (2 * i * dMi + dMa) / twoMa, and its remainder
    if (lo > 0) {
        const __int128 num = __int128(2 * lo) * w.dMi + w.dMa;
        k = static_cast<int64_t>(num / twoMa);
        err = static_cast<int64_t>(num % twoMa);
    }
    for (int64_t i = lo; i <= hi; ++i) {
        visit(w.ma0 + w.sMa * i, w.mi0 + w.sMi * k);
        err += 2 * w.dMi;
        if (err >= twoMa) {
            ++k;
            err -= twoMa;
        }
    }
}

} // namespace

void Raster::line(int64_t x0, int64_t y0, int64_t x1, int64_t y1, uint8_t c) {
    if (y0 == y1) {
        if (y0 < 0 || y0 >= height) return;
        span(static_cast<int>(y0), x0, x1, c);
        return;
    }
    const Walk w = walkOf(x0, y0, x1, y1, width, height);
    const auto [lo, hi] = stepsOnScreen(w);
    if (lo > hi) return;
    walkSteps(w, lo, hi, [&](int64_t ma, int64_t mi) {
        if (mi >= 0 && mi < w.limMi && ma >= 0 && ma < w.limMa) {
            const int64_t x = w.xMajor ? ma : mi, y = w.xMajor ? mi : ma;
            set(static_cast<size_t>(y) * width + static_cast<size_t>(x), c);
            touch(static_cast<int>(x), static_cast<int>(x), static_cast<int>(y));
        }
    });
}

void linePixels(int64_t x0, int64_t y0, int64_t x1, int64_t y1,
                const std::function<void(int64_t x, int64_t y)>& visit) {
    if (y0 == y1) {
        for (int64_t x = std::min(x0, x1); x <= std::max(x0, x1); ++x)
            visit(x, y0);
        return;
    }
    const Walk w = walkOf(x0, y0, x1, y1, 0, 0);
    walkSteps(w, 0, w.dMa, [&](int64_t ma, int64_t mi) {
        if (w.xMajor)
            visit(ma, mi);
        else
            visit(mi, ma);
    });
}

void Raster::rectangle(int left, int top, int right, int bottom, uint8_t c) {
    line(left, top, right, top, c);
    line(left, bottom, right, bottom, c);
    line(left, top, left, bottom, c);
    line(right, top, right, bottom, c);
}

} // namespace orb
