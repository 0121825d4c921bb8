#include "display/window/x_frame.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <sys/socket.h>
#include <utility>
#include <vector>

#include "display/changed_columns.h"
#include "display/window/sdl_input.h"

// Last: Xlib's macros (None, Status, Bool ...) must not meet the program's headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace orb {

namespace {

// One image request carries at most this many pixels (64 KB): a whole frame goes in strips, so
// no buffer of a whole scaled window is ever held.
constexpr int kStripPixels = 16 * 1024;
// Room in the connection for a whole frame, so that a large change (a saver's bars) is handed
// to the server without waiting for it to read: the system caps what it grants.
constexpr int kSendBuffer = 2 * 1024 * 1024;

// A colour channel of 0-255 as the bits of `mask`.
unsigned long channel(uint8_t value, unsigned long mask) {
    if (mask == 0) return 0;
    int shift = std::countr_zero(mask);
    int bits = std::popcount(mask);
    unsigned long top = (1ul << bits) - 1;
    return ((value * top + 127) / 255) << shift;
}

// Changed rows at most this far apart go in one rectangle; a present sends at most kMostBands.
constexpr int kBandGap = 8;
constexpr int kMostBands = 16;

// A rectangle of changed pixels, [x0, x1) x [y0, y1).
struct Band {
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    bool empty() const { return y1 <= y0; }
    void add(int left, int right, int y) {
        if (empty()) {
            *this = {left, right, y, y + 1};
            return;
        }
        x0 = std::min(x0, left);
        x1 = std::max(x1, right);
        y1 = y + 1;
    }
};

int ceilDiv(int64_t a, int64_t b) {
    return static_cast<int>((a + b - 1) / b);
}

} // namespace

struct XFrame::Impl {
    ::Display* display = nullptr;
    ::Window window = 0;
    Visual* visual = nullptr;
    int depth = 0;
    GC gc = nullptr;
    std::array<uint32_t, 16> colours{};
    // What the window shows, in colour numbers: the next paint sends only what differs.
    Framebuffer shown;
    bool showsGraphics = false;
    int windowWidth = 0, windowHeight = 0;
    std::vector<uint32_t> strip;
    std::vector<int> sourceColumn;

    void clearAround(const FrameView& view) const;
    void paint(const FrameView& view, int x0, int x1, int y0, int y1);
};

std::unique_ptr<XFrame> XFrame::open(void* display, unsigned long window) {
    auto* x = static_cast<::Display*>(display);
    XWindowAttributes attributes{};
    if (!x || !XGetWindowAttributes(x, window, &attributes)) return nullptr;
    Visual* visual = attributes.visual;
    // SDL gives a direct-colour visual a colormap of straight ramps: its pixels are written as a
    // true-colour visual's.
    if (!visual || (visual->c_class != TrueColor && visual->c_class != DirectColor)) return nullptr;
    int bitsPerPixel = 0, count = 0;
    if (XPixmapFormatValues* formats = XListPixmapFormats(x, &count)) {
        for (int i = 0; i < count; ++i)
            if (formats[i].depth == attributes.depth) bitsPerPixel = formats[i].bits_per_pixel;
        XFree(formats);
    }
    if (bitsPerPixel != 32) return nullptr;

    int sendBuffer = kSendBuffer;
    setsockopt(ConnectionNumber(x), SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);

    auto impl = std::make_unique<Impl>();
    impl->display = x;
    impl->window = window;
    impl->visual = visual;
    impl->depth = attributes.depth;
    for (size_t i = 0; i < 16; ++i)
        impl->colours[i] = static_cast<uint32_t>(channel(kEgaPalette[i].r, visual->red_mask) |
                                                 channel(kEgaPalette[i].g, visual->green_mask) |
                                                 channel(kEgaPalette[i].b, visual->blue_mask));
    XGCValues values{};
    values.graphics_exposures = False;
    values.foreground = impl->colours[0];
    impl->gc = XCreateGC(x, window, GCGraphicsExposures | GCForeground, &values);
    if (!impl->gc) return nullptr;
    return std::unique_ptr<XFrame>(new XFrame(std::move(impl)));
}

XFrame::XFrame(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

XFrame::~XFrame() {
    XFreeGC(impl_->display, impl_->gc);
}

void XFrame::show(const Framebuffer& frame, int windowWidth, int windowHeight, bool whole) {
    Impl& m = *impl_;
    FrameView view = frameView(windowWidth, windowHeight);
    if (windowWidth != m.windowWidth || windowHeight != m.windowHeight) whole = true;
    m.windowWidth = windowWidth;
    m.windowHeight = windowHeight;
    if (!frame.graphics) {
        // Text mode: nothing of ours, a dark window.
        if (m.showsGraphics || whole)
            XFillRectangle(m.display, m.window, m.gc, 0, 0, static_cast<unsigned>(windowWidth),
                           static_cast<unsigned>(windowHeight));
        m.showsGraphics = false;
        XFlush(m.display);
        return;
    }
    const int columns = std::min(frame.width, 640), rows = std::min(frame.height, 480);
    if (!m.showsGraphics || columns != m.shown.width || rows != m.shown.height) whole = true;
    m.showsGraphics = true;

    if (whole) {
        m.shown.width = columns;
        m.shown.height = rows;
        m.shown.pixels.resize(static_cast<size_t>(columns) * rows);
        for (int y = 0; y < rows; ++y)
            std::memcpy(&m.shown.pixels[static_cast<size_t>(y) * columns],
                        &frame.pixels[static_cast<size_t>(y) * frame.width],
                        static_cast<size_t>(columns));
        m.clearAround(view);
        m.paint(view, 0, columns, 0, rows);
        return;
    }
    // Bands of changed rows, each sent as the rectangle of its changed columns: scattered
    // changes (a star here, a disc there) are not sent as the whole screen between them.
    Band band;
    int bands = 0;
    const int from = std::max(0, frame.changedTop), to = std::min(rows, frame.changedBottom);
    const int x0 = std::max(0, frame.changedLeft), x1 = std::min(columns, frame.changedRight);
    const auto n = static_cast<size_t>(std::max(0, x1 - x0));
    for (int y = from; y < to && n > 0; ++y) {
        const uint8_t* now = &frame.pixels[static_cast<size_t>(y) * frame.width + x0];
        uint8_t* before = &m.shown.pixels[static_cast<size_t>(y) * columns + x0];
        if (std::memcmp(now, before, n) == 0) continue;
        const auto [changedLeft, changedRight] = changedColumns(now, before, static_cast<int>(n));
        const int left = x0 + changedLeft, right = x0 + changedRight;
        std::memcpy(before, now, n);
        // A row close below the band joins it; past the most bands, every row does.
        if (band.empty() || y - band.y1 <= kBandGap || bands >= kMostBands) {
            band.add(left, right + 1, y);
            continue;
        }
        m.paint(view, band.x0, band.x1, band.y0, band.y1);
        ++bands;
        band = Band{};
        band.add(left, right + 1, y);
    }
    if (band.empty()) return; // nothing changed
    m.paint(view, band.x0, band.x1, band.y0, band.y1);
}

bool XFrame::shows(const Framebuffer& frame) const {
    const Impl& m = *impl_;
    if (!frame.graphics || !m.showsGraphics) return !frame.graphics && !m.showsGraphics;
    const int columns = std::min(frame.width, 640), rows = std::min(frame.height, 480);
    if (columns != m.shown.width || rows != m.shown.height) return false;
    const int from = std::max(0, frame.changedTop), to = std::min(rows, frame.changedBottom);
    const int x0 = std::max(0, frame.changedLeft), x1 = std::min(columns, frame.changedRight);
    for (int y = from; y < to && x0 < x1; ++y)
        if (std::memcmp(&frame.pixels[static_cast<size_t>(y) * frame.width + x0],
                        &m.shown.pixels[static_cast<size_t>(y) * columns + x0],
                        static_cast<size_t>(x1 - x0)) != 0)
            return false;
    return true;
}

void XFrame::repaint(int windowWidth, int windowHeight) {
    Impl& m = *impl_;
    m.windowWidth = windowWidth;
    m.windowHeight = windowHeight;
    if (!m.showsGraphics) {
        XFillRectangle(m.display, m.window, m.gc, 0, 0, static_cast<unsigned>(windowWidth),
                       static_cast<unsigned>(windowHeight));
    } else {
        FrameView view = frameView(windowWidth, windowHeight);
        m.clearAround(view);
        m.paint(view, 0, m.shown.width, 0, m.shown.height);
    }
    XFlush(m.display);
}

void XFrame::Impl::clearAround(const FrameView& view) const {
    auto fill = [&](int x, int y, int w, int h) {
        if (w > 0 && h > 0)
            XFillRectangle(display, window, gc, x, y, static_cast<unsigned>(w),
                           static_cast<unsigned>(h));
    };
    fill(0, 0, windowWidth, view.y);
    fill(0, view.y + view.h, windowWidth, windowHeight - view.y - view.h);
    fill(0, view.y, view.x, view.h);
    fill(view.x + view.w, view.y, windowWidth - view.x - view.w, view.h);
}

// Sends the screen pixels [x0, x1) x [y0, y1), scaled as nearest neighbours: a window pixel
// shows the screen pixel its top-left corner falls in.
void XFrame::Impl::paint(const FrameView& view, int x0, int x1, int y0, int y1) {
    const int columns = shown.width, rows = shown.height;
    const int left = ceilDiv(int64_t{x0} * view.w, columns);
    const int right = ceilDiv(int64_t{x1} * view.w, columns);
    const int top = ceilDiv(int64_t{y0} * view.h, rows);
    const int bottom = ceilDiv(int64_t{y1} * view.h, rows);
    const int width = right - left;
    if (width <= 0 || bottom <= top) return;
    sourceColumn.resize(static_cast<size_t>(width));
    for (int c = 0; c < width; ++c)
        sourceColumn[static_cast<size_t>(c)] =
            static_cast<int>(int64_t{left + c} * columns / view.w);

    const int stripRows = std::max(1, kStripPixels / width);
    for (int from = top; from < bottom; from += stripRows) {
        const int count = std::min(stripRows, bottom - from);
        strip.resize(static_cast<size_t>(width) * count);
        int previous = -1;
        for (int r = 0; r < count; ++r) {
            uint32_t* out = &strip[static_cast<size_t>(r) * width];
            const int sourceRow = static_cast<int>(int64_t{from + r} * rows / view.h);
            if (sourceRow == previous) {
                std::memcpy(out, out - width, static_cast<size_t>(width) * sizeof(uint32_t));
                continue;
            }
            previous = sourceRow;
            const uint8_t* in = &shown.pixels[static_cast<size_t>(sourceRow) * columns];
            for (int c = 0; c < width; ++c)
                out[c] = colours[in[sourceColumn[static_cast<size_t>(c)]] & 0x0F];
        }
        // The image's header on the stack over our strip: nothing is allocated a paint.
        XImage image{};
        image.width = width;
        image.height = count;
        image.format = ZPixmap;
        image.data = reinterpret_cast<char*>(strip.data());
        image.byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
        image.bitmap_unit = BitmapUnit(display);
        image.bitmap_bit_order = BitmapBitOrder(display);
        image.bitmap_pad = 32;
        image.depth = depth;
        image.bytes_per_line = width * 4;
        image.bits_per_pixel = 32;
        image.red_mask = visual->red_mask;
        image.green_mask = visual->green_mask;
        image.blue_mask = visual->blue_mask;
        if (!XInitImage(&image)) return;
        XPutImage(display, window, gc, &image, 0, 0, view.x + left, view.y + from,
                  static_cast<unsigned>(width), static_cast<unsigned>(count));
    }
}

} // namespace orb
