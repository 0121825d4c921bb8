// The filled shapes: bars, 3-D bars, pie slices, ellipses and polygons.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "graphics/graphics.h"
#include "graphics/raster.h"
#include "output/trace_text.h"

namespace orb {

namespace {

// Half-width of the ellipse's row at vertical offset dy (|dy| <= ry): the pixels whose centres lie
// inside the ellipse with half-a-pixel larger radii, so that the top and bottom rows are flat
// rather than single points.
int halfWidth(int rx, int ry, int dy) {
    const double t = static_cast<double>(dy) / (ry + 0.5);
    const int w = static_cast<int>((rx + 0.5) * std::sqrt(std::max(0.0, 1.0 - t * t)));
    return std::min(w, rx);
}

// The angle's direction scaled to the ellipse's radii, with y pointing up. Whole quarter turns
// come out exact, so that a slice edge at 0, 90, 180 or 270 degrees is a straight row or column.
void direction(int degrees, int rx, int ry, double& dx, double& dy) {
    const int d = ((degrees % 360) + 360) % 360;
    double c, s;
    switch (d) {
    case 0:
        c = 1, s = 0;
        break;
    case 90:
        c = 0, s = 1;
        break;
    case 180:
        c = -1, s = 0;
        break;
    case 270:
        c = 0, s = -1;
        break;
    default: {
        const double a = d * (M_PI / 180.0);
        c = std::cos(a);
        s = std::sin(a);
    }
    }
    dx = c * rx;
    dy = s * ry;
}

// The part of an ellipse that a slice covers: everything, or the points counter-clockwise from
// the start direction A to the end direction B.
struct Sector {
    bool full = true;
    bool wide = false; // more than half a turn: the union of the two half-planes
    double ax = 0, ay = 0, bx = 0, by = 0;
    double lengthA = 0, lengthB = 0;

    void set(int start, int end, int rx, int ry) {
        full = false;
        wide = end - start > 180;
        direction(start, rx, ry, ax, ay);
        direction(end, rx, ry, bx, by);
        lengthA = std::hypot(ax, ay);
        lengthB = std::hypot(bx, by);
    }
    // Whether (u, v) (v pointing up) lies in the sector, widened by half a pixel.
    bool containsNear(double u, double v) const {
        if (full) return true;
        const double inA = (ax * v - ay * u) + 0.5 * lengthA; // left of A
        const double inB = (u * by - v * bx) + 0.5 * lengthB; // right of B
        return wide ? (inA >= 0 || inB >= 0) : (inA >= 0 && inB >= 0);
    }
};

// The integer u of row v on the left of A (cross(A, P) >= 0), as [lo, hi].
void halfPlaneA(const Sector& s, double v, double& lo, double& hi) {
    // ax * v - ay * u >= 0
    const double eps = 1e-9;
    lo = -HUGE_VAL, hi = HUGE_VAL;
    if (s.ay > eps)
        hi = s.ax * v / s.ay;
    else if (s.ay < -eps)
        lo = s.ax * v / s.ay;
    else if (s.ax * v < -eps)
        lo = HUGE_VAL; // empty
}

// The u of row v on the right of B (cross(P, B) >= 0).
void halfPlaneB(const Sector& s, double v, double& lo, double& hi) {
    // u * by - v * bx >= 0
    const double eps = 1e-9;
    lo = -HUGE_VAL, hi = HUGE_VAL;
    if (s.by > eps)
        lo = s.bx * v / s.by;
    else if (s.by < -eps)
        hi = s.bx * v / s.by;
    else if (v * s.bx > eps)
        lo = HUGE_VAL; // empty
}

// Fills the pixel columns cx+lo .. cx+hi (real bounds, pixel centres inside) that also lie in
// -w..w.
void fillPart(Raster& r, int y, int cx, int w, double lo, double hi) {
    const double eps = 1e-7;
    const double a = std::max<double>(-w, std::ceil(lo - eps));
    const double b = std::min<double>(w, std::floor(hi + eps));
    if (a > b) return;
    r.fillSpan(y, cx + static_cast<int64_t>(a), cx + static_cast<int64_t>(b));
}

// A filled ellipse (or the slice of it that `sector` keeps), outlined in the drawing colour along
// its rim. Only the rows on the screen are visited.
void drawEllipse(Raster& r, int cx, int cy, int rx, int ry, const Sector& sector) {
    const int64_t top = std::max<int64_t>(int64_t{cy} - ry, 0);
    const int64_t bottom = std::min<int64_t>(int64_t{cy} + ry, r.height - 1);
    if (top > bottom) return;
    // Half-widths by distance from the centre row, for the rows on the screen and one beyond.
    const int64_t nearest =
        top <= cy && cy <= bottom ? 0 : std::min(std::llabs(top - cy), std::llabs(bottom - cy));
    const int64_t farthest = std::max(std::llabs(top - cy), std::llabs(bottom - cy));
    std::vector<int> widths(static_cast<size_t>(farthest - nearest + 2));
    for (size_t i = 0; i < widths.size(); ++i) {
        const int64_t d = nearest + static_cast<int64_t>(i);
        widths[i] = d > ry ? -1 : halfWidth(rx, ry, static_cast<int>(d));
    }
    for (int64_t y = top; y <= bottom; ++y) {
        const int dy = static_cast<int>(y - cy);
        const size_t k = static_cast<size_t>(std::abs(dy) - nearest);
        const int w = widths[k];
        const int row = static_cast<int>(y);
        if (sector.full) {
            r.fillSpan(row, int64_t{cx} - w, int64_t{cx} + w);
        } else {
            double aLo, aHi, bLo, bHi;
            halfPlaneA(sector, -dy, aLo, aHi);
            halfPlaneB(sector, -dy, bLo, bHi);
            if (sector.wide) {
                fillPart(r, row, cx, w, aLo, aHi);
                fillPart(r, row, cx, w, bLo, bHi);
            } else {
                fillPart(r, row, cx, w, std::max(aLo, bLo), std::min(aHi, bHi));
            }
        }
        // The rim: the row's ends, stretched to meet the next row out so that it is closed.
        const int64_t inner =
            std::min<int64_t>(std::max<int64_t>(int64_t{widths[k + 1]} + 1, 0), w);
        for (int side = -1; side <= 1; side += 2) {
            const int64_t from = int64_t{cx} + side * inner;
            const int64_t to = int64_t{cx} + side * int64_t{w};
            const int64_t x0 = std::max<int64_t>(std::min(from, to), 0);
            const int64_t x1 = std::min<int64_t>(std::max(from, to), r.width - 1);
            for (int64_t x = x0; x <= x1; ++x)
                if (sector.containsNear(static_cast<double>(x - cx), -dy)) r.plot(x, row, r.colour);
        }
    }
}

// A radius counts by its size (the most negative int as the largest).
int radiusSize(int r) {
    return r >= 0 ? r : r == INT_MIN ? INT_MAX : -r;
}

} // namespace

void Graphics::bar(int left, int top, int right, int bottom) {
    if (tracer_.on()) tracer_.write(callLine("bar", {left, top, right, bottom}));
    if (!open_) return;
    Raster r(*this);
    const int y0 = std::max(std::min(top, bottom), 0);
    const int y1 = std::min(std::max(top, bottom), r.height - 1);
    for (int y = y0; y <= y1; ++y)
        r.fillSpan(y, left, right);
    screen_.coverTexts(std::min(left, right), y0, std::max(left, right) + 1, y1 + 1);
}

// The front is a filled bar outlined in the drawing colour; the side and the top go back `depth`
// pixels to the right and depth * 3 / 4 pixels up.
void Graphics::bar3d(int left, int top, int right, int bottom, int depth, int topflag) {
    if (tracer_.on()) tracer_.write(callLine("bar3d", {left, top, right, bottom, depth, topflag}));
    if (!open_) return;
    Raster r(*this);
    const int x0 = std::min(left, right), x1 = std::max(left, right);
    const int y0 = std::min(top, bottom), y1 = std::max(top, bottom);
    const int ylo = std::max(y0, 0), yhi = std::min(y1, r.height - 1);
    for (int y = ylo; y <= yhi; ++y)
        r.fillSpan(y, x0, x1);
    r.rectangle(x0, y0, x1, y1, r.colour);
    const int64_t dx = depth, dy = int64_t{depth} * 3 / 4;
    r.line(x1, y1, x1 + dx, y1 - dy, r.colour);
    r.line(x1 + dx, y1 - dy, x1 + dx, y0 - dy, r.colour);
    if (topflag) {
        r.line(x1, y0, x1 + dx, y0 - dy, r.colour);
        r.line(x0, y0, x0 + dx, y0 - dy, r.colour);
        r.line(x0 + dx, y0 - dy, x1 + dx, y0 - dy, r.colour);
    }
}

// Angles: a slice of 360 degrees or more (end - start) is the whole disc. Otherwise both angles
// are taken modulo 360 and the slice runs counter-clockwise from start to end, the end moved a
// turn on when it comes before the start; equal angles leave only the radius line.
void Graphics::pieslice(int x, int y, int startAngle, int endAngle, int radius) {
    if (tracer_.on()) tracer_.write(callLine("pieslice", {x, y, startAngle, endAngle, radius}));
    if (!open_) return;
    Raster r(*this);
    const int rx = radiusSize(radius);
    // Circular on the screen: the vertical radius follows the pixels' aspect (4:3 screen).
    const int ry = static_cast<int>(int64_t{rx} * r.height * 4 / (int64_t{r.width} * 3));
    const int s = ((startAngle % 360) + 360) % 360;
    int e = ((endAngle % 360) + 360) % 360;
    if (e < s) e += 360;
    Sector sector;
    const bool whole = int64_t{endAngle} - startAngle >= 360;
    if (!whole) sector.set(s, e, rx, ry);
    if (whole || e > s) drawEllipse(r, x, y, rx, ry, sector);
    double ex, ey;
    direction(s, rx, ry, ex, ey);
    r.line(x, y, x + std::lround(ex), y - std::lround(ey), r.colour);
    if (!whole && e != s) {
        direction(e, rx, ry, ex, ey);
        r.line(x, y, x + std::lround(ex), y - std::lround(ey), r.colour);
    }
}

void Graphics::fillellipse(int x, int y, int xradius, int yradius) {
    if (tracer_.on()) tracer_.write(callLine("fillellipse", {x, y, xradius, yradius}));
    if (!open_) return;
    Raster r(*this);
    drawEllipse(r, x, y, radiusSize(xradius), radiusSize(yradius), Sector{});
}

// Filled by the even-odd rule at pixel centres, then outlined, closing edge included.
void Graphics::fillpoly(int numpoints, const int* points) {
    if (tracer_.on()) {
        std::string line = "fillpoly " + std::to_string(numpoints);
        for (int i = 0; i < 2 * numpoints; ++i)
            line += ' ' + std::to_string(points[i]);
        tracer_.write(line);
    }
    if (!open_ || numpoints < 1 || points == nullptr) return;
    Raster r(*this);
    int64_t minY = points[1], maxY = points[1];
    for (int i = 1; i < numpoints; ++i) {
        minY = std::min<int64_t>(minY, points[2 * i + 1]);
        maxY = std::max<int64_t>(maxY, points[2 * i + 1]);
    }
    std::vector<double> crossings;
    const int64_t yFrom = std::max<int64_t>(minY, 0), yTo = std::min<int64_t>(maxY, r.height - 1);
    for (int64_t y = yFrom; y <= yTo; ++y) {
        crossings.clear();
        for (int i = 0; i < numpoints; ++i) {
            const int j = (i + 1) % numpoints;
            const int64_t x0 = points[2 * i], y0 = points[2 * i + 1];
            const int64_t x1 = points[2 * j], y1 = points[2 * j + 1];
            if (y0 == y1) continue;
            // Each edge counts for the rows from its upper end up to, not including, its lower.
            if ((y >= y0 && y < y1) || (y >= y1 && y < y0))
                crossings.push_back(x0 + static_cast<double>(y - y0) * (x1 - x0) / (y1 - y0));
        }
        std::sort(crossings.begin(), crossings.end());
        for (size_t k = 0; k + 1 < crossings.size(); k += 2) {
            const double a = std::ceil(crossings[k] - 1e-9),
                         b = std::floor(crossings[k + 1] + 1e-9);
            if (a > b || b < 0 || a >= r.width) continue;
            r.fillSpan(static_cast<int>(y), static_cast<int64_t>(std::max(a, -1.0)),
                       static_cast<int64_t>(std::min<double>(b, r.width)));
        }
    }
    for (int i = 0; i < numpoints; ++i) {
        const int j = (i + 1) % numpoints;
        r.line(points[2 * i], points[2 * i + 1], points[2 * j], points[2 * j + 1], r.colour);
    }
}

} // namespace orb
