#include "display/window/x_frame.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <utility>
#include <vector>

#include "display/changed_columns.h"
#include "display/shown_pixels.h"
#include "display/window/sdl_input.h"

// Last: Xlib's macros (None, Status, Bool ...) must not meet the program's headers.
#include <X11/Xlib.h>
#include <xcb/xcb.h>

namespace orb {

namespace {

// One image request carries at most this many pixels (64 KB): a whole frame goes in strips, so
// no buffer of a whole scaled window is ever held.
constexpr int kStripPixels = 16 * 1024;
// Room in the connection for a whole frame, so that a large change (a saver's bars) is handed
// to the server without waiting for it to read: the system caps what it grants.
constexpr int kSendBuffer = 2 * 1024 * 1024;
// An image request's head, before its pixels.
constexpr size_t kPutImageHead = 24;
// Requests wait in our buffer up to this size (one strip's request at most).
constexpr size_t kMostBuffered = kPutImageHead + kStripPixels * 4;

// The protocol's requests, written in the byte order the connection was opened with (ours).
constexpr uint8_t kPolyFillRectangle = 70, kPutImage = 72, kZPixmap = 2;

void put16(uint8_t* at, uint16_t v) {
    std::memcpy(at, &v, 2);
}
void put32(uint8_t* at, uint32_t v) {
    std::memcpy(at, &v, 4);
}

// A colour channel of 0-255 as the bits of `mask`.
uint32_t channel(uint8_t value, uint32_t mask) {
    if (mask == 0) return 0;
    int shift = std::countr_zero(mask);
    int bits = std::popcount(mask);
    uint64_t top = (uint64_t{1} << bits) - 1;
    return static_cast<uint32_t>(((value * top + 127) / 255) << shift);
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

// The painter has an X connection of its own, opened by the connection library and then written
// by this module alone: a present is one write of our buffer, no library is called on a tick,
// and SDL's connection carries only SDL's requests. The server's only messages on it are errors
// (the window was destroyed: SDL's connection reports that) and notices sent to every client;
// they are read and dropped.
struct XFrame::Impl {
    xcb_connection_t* connection = nullptr;
    int socket = -1;
    bool lost = false;
    uint32_t window = 0;
    uint32_t gc = 0;
    uint8_t depth = 0;
    int mostPixels = kStripPixels; // in one request, as the server's limit allows
    std::array<uint32_t, 16> colours{};
    // What the window shows, in colour numbers: the next paint sends only what differs.
    Framebuffer shown;
    bool showsGraphics = false;
    int windowWidth = 0, windowHeight = 0;
    std::vector<int> sourceColumn;
    // Requests not yet written; an image is converted straight into its request here.
    std::vector<uint8_t> out;

    ~Impl() {
        if (connection) xcb_disconnect(connection); // the server frees our graphics context
    }
    void clearAround(const FrameView& view);
    void fill(int x, int y, int w, int h);
    void paint(const FrameView& view, int x0, int x1, int y0, int y1);
    // `across`: window pixels per screen pixel, or 0 for the table of source columns.
    void convertRow(const uint8_t* in, uint32_t* to, int from, int width, int across,
                    int left) const;
    // Room for a request of `size` bytes at the end of the buffer, after writing what it held
    // if that would pass kMostBuffered; nullptr once the connection is lost.
    uint8_t* room(size_t size);
    void send();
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

    auto impl = std::make_unique<Impl>();
    impl->connection = xcb_connect(DisplayString(x), nullptr);
    if (xcb_connection_has_error(impl->connection)) return nullptr;
    xcb_connection_t* c = impl->connection;
    // The request limit without the extension for larger ones (in 4-byte units), at least 4096.
    impl->mostPixels =
        static_cast<int>(std::min<long>(kStripPixels, static_cast<long>(XMaxRequestSize(x)) - 6));
    impl->socket = xcb_get_file_descriptor(c);
    int sendBuffer = kSendBuffer;
    setsockopt(impl->socket, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);
    impl->window = static_cast<uint32_t>(window);
    impl->out.reserve(kMostBuffered); // once: growing by doubling would hold twice as much
    impl->depth = static_cast<uint8_t>(attributes.depth);
    for (size_t i = 0; i < 16; ++i)
        impl->colours[i] = channel(kEgaPalette[i].r, static_cast<uint32_t>(visual->red_mask)) |
                           channel(kEgaPalette[i].g, static_cast<uint32_t>(visual->green_mask)) |
                           channel(kEgaPalette[i].b, static_cast<uint32_t>(visual->blue_mask));
    // Black for the fills around the picture (a pixel value, as the visual takes it).
    impl->gc = xcb_generate_id(c);
    const uint32_t values[] = {impl->colours[0], 0};
    xcb_create_gc(c, impl->gc, impl->window, XCB_GC_FOREGROUND | XCB_GC_GRAPHICS_EXPOSURES, values);
    // Image pixels go in the server's byte order; a pixel is one of these words.
    const bool serverLittle = ImageByteOrder(x) == LSBFirst;
    if (serverLittle != (std::endian::native == std::endian::little))
        for (uint32_t& colour : impl->colours)
            colour = __builtin_bswap32(colour);
    if (xcb_flush(c) <= 0) return nullptr;
    return std::unique_ptr<XFrame>(new XFrame(std::move(impl)));
}

XFrame::XFrame(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

XFrame::~XFrame() = default;

int XFrame::socket() const {
    return impl_->lost ? -1 : impl_->socket;
}

void XFrame::drain() {
    Impl& m = *impl_;
    if (m.lost) return;
    uint8_t dropped[4096];
    for (;;) {
        const ssize_t got = recv(m.socket, dropped, sizeof dropped, MSG_DONTWAIT);
        if (got > 0) continue;
        if (got < 0 && errno == EINTR) continue;
        if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) m.lost = true;
        return;
    }
}

void XFrame::show(const Framebuffer& frame, int windowWidth, int windowHeight, bool whole) {
    Impl& m = *impl_;
    FrameView view = frameView(windowWidth, windowHeight);
    if (windowWidth != m.windowWidth || windowHeight != m.windowHeight) whole = true;
    m.windowWidth = windowWidth;
    m.windowHeight = windowHeight;
    if (!frame.graphics) {
        // Text mode: nothing of ours, a dark window.
        if (m.showsGraphics || whole) m.fill(0, 0, windowWidth, windowHeight);
        m.showsGraphics = false;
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
    return changedAreaShown(frame, m.shown.pixels, columns, rows);
}

void XFrame::repaint(int windowWidth, int windowHeight) {
    Impl& m = *impl_;
    m.windowWidth = windowWidth;
    m.windowHeight = windowHeight;
    if (!m.showsGraphics) {
        m.fill(0, 0, windowWidth, windowHeight);
    } else {
        FrameView view = frameView(windowWidth, windowHeight);
        m.clearAround(view);
        m.paint(view, 0, m.shown.width, 0, m.shown.height);
    }
}

void XFrame::flush() {
    if (!impl_->out.empty()) impl_->send();
}

uint8_t* XFrame::Impl::room(size_t size) {
    if (lost) return nullptr;
    if (out.size() + size > kMostBuffered) send();
    if (lost) return nullptr;
    const size_t at = out.size();
    out.resize(at + size);
    return out.data() + at;
}

// Writes without waiting while the socket takes it; when it is full (a large paint the server
// has not read yet), waits for room. A lost connection stops all painting.
void XFrame::Impl::send() {
    size_t written = 0;
    while (written < out.size() && !lost) {
        const ssize_t n =
            ::send(socket, out.data() + written, out.size() - written, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            written += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd room{socket, POLLOUT, 0};
            if (poll(&room, 1, -1) >= 0 && (room.revents & (POLLERR | POLLHUP | POLLNVAL)) == 0)
                continue;
            if (errno == EINTR) continue;
        }
        lost = true;
    }
    out.clear();
}

void XFrame::Impl::fill(int x, int y, int w, int h) {
    if (w <= 0 || h <= 0) return;
    uint8_t* head = room(20);
    if (!head) return;
    head[0] = kPolyFillRectangle;
    head[1] = 0;
    put16(head + 2, 5); // 12 bytes and one rectangle, in 4-byte units
    put32(head + 4, window);
    put32(head + 8, gc);
    put16(head + 12, static_cast<uint16_t>(x));
    put16(head + 14, static_cast<uint16_t>(y));
    put16(head + 16, static_cast<uint16_t>(std::min(w, 0xFFFF)));
    put16(head + 18, static_cast<uint16_t>(std::min(h, 0xFFFF)));
}

void XFrame::Impl::clearAround(const FrameView& view) {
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
    if (right <= left || bottom <= top) return;
    // The picture is scaled across by a whole multiple (frameView): a screen pixel is `across`
    // window pixels side by side. Any other width takes a table of source columns.
    const int across = view.w % columns == 0 ? view.w / columns : 0;
    if (across == 0) {
        sourceColumn.resize(static_cast<size_t>(right - left));
        for (int c = left; c < right; ++c)
            sourceColumn[static_cast<size_t>(c - left)] =
                static_cast<int>(int64_t{c} * columns / view.w);
    }

    // A row wider than a request takes (a very wide window on a server of small requests) goes
    // in pieces side by side.
    for (int pieceLeft = left; pieceLeft < right; pieceLeft += mostPixels) {
        const int width = std::min(mostPixels, right - pieceLeft);
        const int stripRows = std::max(1, mostPixels / width);
        for (int from = top; from < bottom; from += stripRows) {
            const int count = std::min(stripRows, bottom - from);
            const size_t bytes = static_cast<size_t>(width) * count * 4;
            // The request is made in place in the buffer: its head, then the pixels.
            uint8_t* head = room(kPutImageHead + bytes);
            if (!head) return;
            head[0] = kPutImage;
            head[1] = kZPixmap;
            put16(head + 2, static_cast<uint16_t>((kPutImageHead + bytes) / 4));
            put32(head + 4, window);
            put32(head + 8, gc);
            put16(head + 12, static_cast<uint16_t>(width));
            put16(head + 14, static_cast<uint16_t>(count));
            put16(head + 16, static_cast<uint16_t>(view.x + pieceLeft));
            put16(head + 18, static_cast<uint16_t>(view.y + from));
            head[20] = 0; // left pad
            head[21] = depth;
            head[22] = head[23] = 0;
            auto* pixels = reinterpret_cast<uint32_t*>(head + kPutImageHead);
            int previous = -1;
            for (int r = 0; r < count; ++r) {
                uint32_t* to = pixels + static_cast<size_t>(r) * width;
                const int sourceRow = static_cast<int>(int64_t{from + r} * rows / view.h);
                if (sourceRow == previous) {
                    std::memcpy(to, to - width, static_cast<size_t>(width) * sizeof(uint32_t));
                    continue;
                }
                previous = sourceRow;
                convertRow(&shown.pixels[static_cast<size_t>(sourceRow) * columns], to, pieceLeft,
                           width, across, left);
            }
        }
    }
}

// Converts window columns [from, from + width) of one row to pixels, from the screen row `in`.
void XFrame::Impl::convertRow(const uint8_t* in, uint32_t* to, int from, int width, int across,
                              int left) const {
    if (across == 1) {
        for (int c = 0; c < width; ++c)
            to[c] = colours[in[from + c] & 0x0F];
    } else if (across > 1) {
        int source = from / across, phase = from % across;
        for (int c = 0; c < width; phase = 0) {
            const uint32_t pixel = colours[in[source++] & 0x0F];
            const int run = std::min(across - phase, width - c);
            for (int i = 0; i < run; ++i)
                to[c + i] = pixel;
            c += run;
        }
    } else {
        const int* source = &sourceColumn[static_cast<size_t>(from - left)];
        for (int c = 0; c < width; ++c)
            to[c] = colours[in[source[c]] & 0x0F];
    }
}

} // namespace orb
