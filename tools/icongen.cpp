// Draws ORB's icon, a drive pie, and writes it in every form the desktop and the window take:
//   DIR/orb-48.png   the pie drawn by the program's own surface, pixel for pixel
//   DIR/orb_icon.h   the same pixels as a C++ header of ARGB values, for the window
//   DIR/orb.svg      the same shapes as a scalable picture
//   DIR/orb-128.png, DIR/orb-256.png   the scalable picture's shapes, sampled at those sizes
// The pie is a third used (green hatch) and the rest free (yellow), outlined in white; a dark
// grey rim outside the outline keeps its edge visible on light panels, the white on dark ones.
// Around the rim the icon is transparent.
// Usage: icongen DIR
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "graphics/graphics.h"
#include "output/png.h"

namespace {

using orb::kEgaPalette;
using orb::Rgb;

// The shapes, in the units of the 48-pixel icon (a pixel is the unit square at its coordinates;
// y grows downwards). The centre and the radius are those the surface draws with.
constexpr int kSize = 48;
constexpr int kCentre = kSize / 2;
constexpr int kRadius = kSize / 2 - 2;
constexpr int kUsedFrom = 0, kUsedTo = 120; // degrees, counter-clockwise from the right
constexpr int kHatchPeriod = 4;             // the surface's hatch: one line every 4 pixels
constexpr int kOutline = 15, kRim = 8, kUsedColour = 2, kFreeColour = 14;

// The centre of the pie's centre pixel, and the radius out to the middle of its outline.
constexpr double kMiddle = kCentre + 0.5;

std::string hex(int colour) {
    const Rgb c = kEgaPalette[colour];
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", c.r, c.g, c.b);
    return text;
}

// The point at `degrees` on the circle of radius r around the centre.
std::pair<double, double> onCircle(double degrees, double r) {
    const double a = degrees * std::numbers::pi / 180;
    return {kMiddle + r * std::cos(a), kMiddle - r * std::sin(a)};
}

// The pie in the 16 colours, drawn by the surface at 48 pixels: ARGB pixels, the black around
// the rim transparent (every black pixel joined to the border; the hatch's black inside is
// enclosed by the outline and stays).
std::vector<uint32_t> drawnIcon() {
    using namespace orb;
    using namespace orb::bgi;
    Framebuffer pixels; // a VGA screen, nothing traced: the pixels are all the icon needs
    Tracer tracer;
    Graphics gfx(pixels, tracer);
    gfx.registerbgidriver(EGAVGA_driver);
    int16_t driver = DETECT, mode = 0;
    gfx.initgraph(driver, mode, " ");
    gfx.setcolor(kRim);
    gfx.setfillstyle(SOLID_FILL, kRim);
    gfx.fillellipse(kCentre, kCentre, kRadius + 1, kRadius + 1);
    gfx.setcolor(kOutline);
    gfx.setfillstyle(HATCH_FILL, kUsedColour);
    gfx.pieslice(kCentre, kCentre, kUsedFrom, kUsedTo, kRadius);
    gfx.setfillstyle(SOLID_FILL, kFreeColour);
    gfx.pieslice(kCentre, kCentre, kUsedTo, kUsedFrom + 360, kRadius);

    const Framebuffer& screen = pixels;
    std::vector<bool> outside(static_cast<size_t>(kSize) * kSize, false);
    std::vector<std::pair<int, int>> open;
    for (int i = 0; i < kSize; ++i)
        for (auto [x, y] : {std::pair{i, 0}, {i, kSize - 1}, {0, i}, {kSize - 1, i}})
            open.emplace_back(x, y);
    while (!open.empty()) {
        auto [x, y] = open.back();
        open.pop_back();
        if (x < 0 || y < 0 || x >= kSize || y >= kSize) continue;
        const size_t at = static_cast<size_t>(y) * kSize + x;
        if (outside[at] || screen.at(x, y) != 0) continue;
        outside[at] = true;
        for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}})
            open.emplace_back(x + dx, y + dy);
    }
    std::vector<uint32_t> argb(outside.size());
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const size_t at = static_cast<size_t>(y) * kSize + x;
            const Rgb c = kEgaPalette[screen.at(x, y) & 15];
            const uint32_t alpha = outside[at] ? 0x00 : 0xFF;
            argb[at] = alpha << 24 | uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b;
        }
    return argb;
}

// The scalable picture: the rim, the two slices (the used one filled with the hatch as a
// pattern in the same units) and the white outline over them, each a pixel wide at 48.
std::string svgIcon() {
    const auto [ux, uy] = onCircle(kUsedTo, kRadius);
    const auto [fx, fy] = onCircle(kUsedFrom, kRadius);
    char svg[2048];
    std::snprintf(
        svg, sizeof svg,
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" viewBox=\"0 0 %d "
        "%d\">\n"
        "  <title>ORB</title>\n"
        "  <defs>\n"
        "    <pattern id=\"hatch\" width=\"%d\" height=\"%d\" patternUnits=\"userSpaceOnUse\">\n"
        "      <rect width=\"%d\" height=\"%d\" fill=\"#000000\"/>\n"
        "      <rect width=\"%d\" height=\"1\" fill=\"%s\"/>\n"
        "      <rect width=\"1\" height=\"%d\" fill=\"%s\"/>\n"
        "    </pattern>\n"
        "  </defs>\n"
        "  <circle cx=\"%g\" cy=\"%g\" r=\"%g\" fill=\"%s\"/>\n"
        "  <path d=\"M %g %g L %.3f %.3f A %d %d 0 0 0 %.3f %.3f Z\" fill=\"url(#hatch)\"/>\n"
        "  <path d=\"M %g %g L %.3f %.3f A %d %d 0 1 0 %.3f %.3f Z\" fill=\"%s\"/>\n"
        "  <g fill=\"none\" stroke=\"%s\" stroke-width=\"1\" stroke-linejoin=\"round\">\n"
        "    <circle cx=\"%g\" cy=\"%g\" r=\"%d\"/>\n"
        "    <path d=\"M %.3f %.3f L %g %g L %.3f %.3f\"/>\n"
        "  </g>\n"
        "</svg>\n",
        kSize, kSize, kSize, kSize, kHatchPeriod, kHatchPeriod, kHatchPeriod, kHatchPeriod,
        kHatchPeriod, hex(kUsedColour).c_str(), kHatchPeriod, hex(kUsedColour).c_str(), kMiddle,
        kMiddle, kRadius + 1.5, hex(kRim).c_str(), kMiddle, kMiddle, fx, fy, kRadius, kRadius, ux,
        uy, kMiddle, kMiddle, ux, uy, kRadius, kRadius, fx, fy, hex(kFreeColour).c_str(),
        hex(kOutline).c_str(), kMiddle, kMiddle, kRadius, fx, fy, kMiddle, kMiddle, ux, uy);
    return svg;
}

// The colour the scalable picture has at (u, v), in the 48-pixel units: a palette index, or -1
// outside the rim. Painted as the SVG paints: the rim, the slices, the outline on top.
int svgColourAt(double u, double v) {
    const double dx = u - kMiddle, dy = kMiddle - v;
    const double d = std::hypot(dx, dy);
    if (d > kRadius + 1.5) return -1;
    if (d > kRadius + 0.5) return kRim;
    if (d > kRadius - 0.5) return kOutline;
    // The two radii of the outline, half a unit either side of each.
    for (int degrees : {kUsedFrom, kUsedTo}) {
        const auto [ex, ey] = onCircle(degrees, 1);
        const double along = dx * (ex - kMiddle) + dy * (kMiddle - ey);
        const double across = dx * (kMiddle - ey) - dy * (ex - kMiddle);
        if (along >= -0.5 && std::abs(across) <= 0.5) return kOutline;
    }
    double degrees = std::atan2(dy, dx) * 180 / std::numbers::pi;
    if (degrees < 0) degrees += 360;
    if (degrees < kUsedFrom || degrees > kUsedTo) return kFreeColour;
    const bool line = static_cast<int>(std::floor(u)) % kHatchPeriod == 0 ||
                      static_cast<int>(std::floor(v)) % kHatchPeriod == 0;
    return line ? kUsedColour : 0;
}

// The scalable picture at `size` pixels, each pixel the mean of 8 x 8 samples (edges smoothed).
std::vector<uint32_t> sampledIcon(int size) {
    constexpr int kSamples = 8;
    std::vector<uint32_t> argb(static_cast<size_t>(size) * size);
    const double unit = static_cast<double>(kSize) / size;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            double r = 0, g = 0, b = 0, covered = 0;
            for (int sy = 0; sy < kSamples; ++sy)
                for (int sx = 0; sx < kSamples; ++sx) {
                    const int colour = svgColourAt((x + (sx + 0.5) / kSamples) * unit,
                                                   (y + (sy + 0.5) / kSamples) * unit);
                    if (colour < 0) continue;
                    r += kEgaPalette[colour].r;
                    g += kEgaPalette[colour].g;
                    b += kEgaPalette[colour].b;
                    ++covered;
                }
            if (covered == 0) continue; // transparent black
            const auto channel = [&](double sum) {
                return static_cast<uint32_t>(std::lround(sum / covered));
            };
            const auto alpha =
                static_cast<uint32_t>(std::lround(255 * covered / (kSamples * kSamples)));
            argb[static_cast<size_t>(y) * size + x] =
                alpha << 24 | channel(r) << 16 | channel(g) << 8 | channel(b);
        }
    return argb;
}

bool writeText(const std::string& path, const std::string& text) {
    std::FILE* out = std::fopen(path.c_str(), "w");
    if (!out) {
        std::perror(path.c_str());
        return false;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    return std::fclose(out) == 0 && written;
}

bool writeIconPng(const std::string& path, int size, const std::vector<uint32_t>& argb) {
    std::string error;
    if (orb::writeArgbPng(size, size, argb, path, error)) return true;
    std::fprintf(stderr, "icongen: %s: %s\n", path.c_str(), error.c_str());
    return false;
}

std::string header(const std::vector<uint32_t>& argb) {
    std::string text = "#pragma once\n// Generated by tools/icongen: ORB's window icon.\n"
                       "#include <cstdint>\n\nnamespace orb {\n\n";
    text += "inline constexpr int kOrbIconSize = " + std::to_string(kSize) + ";\n";
    text += "// 0xAARRGGBB, row by row; the black around the pie is transparent.\n";
    text += "inline constexpr uint32_t kOrbIconPixels[" + std::to_string(argb.size()) + "] = {\n";
    for (size_t i = 0; i < argb.size(); ++i) {
        char value[16];
        std::snprintf(value, sizeof value, "0x%08Xu,%s", argb[i], i % 8 == 7 ? "\n" : " ");
        text += value;
    }
    return text + "};\n\n} // namespace orb\n";
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: icongen DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    const std::vector<uint32_t> drawn = drawnIcon();
    bool ok = writeIconPng(dir + "/orb-48.png", kSize, drawn) &&
              writeText(dir + "/orb_icon.h", header(drawn)) &&
              writeText(dir + "/orb.svg", svgIcon());
    for (int size : {128, 256})
        ok = ok &&
             writeIconPng(dir + "/orb-" + std::to_string(size) + ".png", size, sampledIcon(size));
    return ok ? 0 : 1;
}
