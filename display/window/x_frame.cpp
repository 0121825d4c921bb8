#include "display/window/x_frame.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <sys/socket.h>
#include <sys/uio.h>
#include <utility>
#include <vector>

#include "display/changed_columns.h"
#include "display/window/sdl_input.h"

// Last: Xlib's macros (None, Status, Bool ...) must not meet the program's headers.
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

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

// Requests wait in our buffer up to this size; a larger one (a strip of a big paint) goes out
// at once.
constexpr size_t kMostBuffered = 64 * 1024;
// The server numbers requests in 16 bits, and the connection widens the numbers of what comes
// back from the last it read: a round trip at least this often keeps that right.
constexpr uint64_t kRequestsPerRoundTrip = 16 * 1024;

// The protocol's requests, in the client's byte order as the connection was opened.
constexpr uint8_t kPolyFillRectangle = 70, kPutImage = 72, kZPixmap = 2;

void put16(uint8_t* at, uint16_t v) {
    std::memcpy(at, &v, 2);
}
void put32(uint8_t* at, uint32_t v) {
    std::memcpy(at, &v, 4);
}

} // namespace

// The frame's requests are written to the connection by this module itself, outside Xlib and
// the connection library: a present takes one write when the program blocks, where Xlib's flush
// also looks twice for incoming data, and the connection library's write polls first. The
// connection lends us its socket for writing (and counts our requests); Xlib, or the library,
// takes it back before its next request or read, and our buffer goes out first.
struct XFrame::Impl {
    xcb_connection_t* connection = nullptr;
    int socket = -1;
    xcb_window_t window = 0;
    xcb_gcontext_t gc = 0;
    int depth = 0;
    std::array<uint32_t, 16> colours{};
    // What the window shows, in colour numbers: the next paint sends only what differs.
    Framebuffer shown;
    bool showsGraphics = false;
    int windowWidth = 0, windowHeight = 0;
    std::vector<uint32_t> strip;
    std::vector<int> sourceColumn;

    bool lent = false;        // the socket is ours to write
    std::vector<uint8_t> out; // requests not yet written
    uint64_t uncounted = 0;   // requests the connection does not know of yet
    uint64_t sinceRoundTrip = 0;
    bool libraryWrote = false; // the library wrote for us, and may have read what came in

    void clearAround(const FrameView& view);
    void fill(int x, int y, int w, int h);
    void paint(const FrameView& view, int x0, int x1, int y0, int y1);
    // Queues one request of `head` followed by `data`.
    void request(const uint8_t* head, size_t headSize, const void* data, size_t dataSize);
    void write(const void* data = nullptr, size_t size = 0);
    void count();
    static void giveBack(void* impl);
};

void XFrame::Impl::request(const uint8_t* head, size_t headSize, const void* data,
                           size_t dataSize) {
    if (!lent) {
        if (xcb_connection_has_error(connection)) return; // Xlib reports the loss
        uint64_t sent = 0;
        if (!xcb_take_socket(connection, &Impl::giveBack, this, 0, &sent)) return;
        lent = true;
    }
    if (out.size() + headSize + dataSize > kMostBuffered) write();
    ++uncounted;
    out.insert(out.end(), head, head + headSize);
    if (headSize + dataSize > kMostBuffered) {
        write(data, dataSize);
    } else {
        const auto* bytes = static_cast<const uint8_t*>(data);
        out.insert(out.end(), bytes, bytes + dataSize);
    }
    if (++sinceRoundTrip >= kRequestsPerRoundTrip) {
        sinceRoundTrip = 0;
        // The library's own request takes the socket back (our buffer goes out first).
        xcb_discard_reply(connection, xcb_get_input_focus(connection).sequence);
    }
}

// Tells the library how many requests we wrote. It needs the count only to number what it reads,
// and only the library, or Xlib through it, reads: each takes the socket back first.
void XFrame::Impl::count() {
    if (uncounted == 0) return;
    xcb_writev(connection, nullptr, 0, uncounted);
    uncounted = 0;
}

// Writes the buffer, then `size` bytes of `data`, without waiting: what the socket does not
// take now, the connection library writes (it waits, reading what comes in meanwhile).
void XFrame::Impl::write(const void* data, size_t size) {
    if (out.empty() && size == 0) return;
    iovec parts[2] = {{out.data(), out.size()}, {const_cast<void*>(data), size}};
    iovec* part = parts;
    int pending = 2;
    while (pending > 0 && part->iov_len == 0) {
        ++part;
        --pending;
    }
    while (pending > 0) {
        msghdr message{};
        message.msg_iov = part;
        message.msg_iovlen = static_cast<size_t>(pending);
        const ssize_t written = sendmsg(socket, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            // A full socket: the library waits for room. A lost connection: it finds the loss.
            count();
            xcb_writev(connection, part, pending, 0);
            libraryWrote = true;
            break;
        }
        auto left = static_cast<size_t>(written);
        while (pending > 0 && left >= part->iov_len) {
            left -= part->iov_len;
            ++part;
            --pending;
        }
        if (pending > 0) {
            part->iov_base = static_cast<uint8_t*>(part->iov_base) + left;
            part->iov_len -= left;
        }
    }
    out.clear();
}

void XFrame::Impl::giveBack(void* impl) {
    auto* m = static_cast<Impl*>(impl);
    m->write();
    m->count();
    m->lent = false;
}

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

    // Pixels go out as they are in memory: a server that takes another byte order gets SDL's.
    xcb_connection_t* connection = XGetXCBConnection(x);
    const bool littleEndian = std::endian::native == std::endian::little;
    if (!connection || xcb_get_setup(connection)->image_byte_order !=
                           (littleEndian ? XCB_IMAGE_ORDER_LSB_FIRST : XCB_IMAGE_ORDER_MSB_FIRST))
        return nullptr;

    int sendBuffer = kSendBuffer;
    setsockopt(ConnectionNumber(x), SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);

    auto impl = std::make_unique<Impl>();
    impl->connection = connection;
    impl->socket = xcb_get_file_descriptor(connection);
    impl->window = static_cast<xcb_window_t>(window);
    impl->depth = attributes.depth;
    for (size_t i = 0; i < 16; ++i)
        impl->colours[i] = static_cast<uint32_t>(channel(kEgaPalette[i].r, visual->red_mask) |
                                                 channel(kEgaPalette[i].g, visual->green_mask) |
                                                 channel(kEgaPalette[i].b, visual->blue_mask));
    impl->gc = xcb_generate_id(connection);
    const uint32_t values[] = {impl->colours[0], 0}; // foreground black, no exposure events
    xcb_create_gc(connection, impl->gc, impl->window, XCB_GC_FOREGROUND | XCB_GC_GRAPHICS_EXPOSURES,
                  values);
    return std::unique_ptr<XFrame>(new XFrame(std::move(impl)));
}

XFrame::XFrame(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

XFrame::~XFrame() {
    // The library's request takes the socket back, after what we still hold.
    xcb_free_gc(impl_->connection, impl_->gc);
    xcb_flush(impl_->connection);
}

bool XFrame::flush() {
    Impl& m = *impl_;
    const bool xlibUsedIt = !m.lent;
    m.write();
    return std::exchange(m.libraryWrote, false) || xlibUsedIt;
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
        m.fill(0, 0, windowWidth, windowHeight);
    } else {
        FrameView view = frameView(windowWidth, windowHeight);
        m.clearAround(view);
        m.paint(view, 0, m.shown.width, 0, m.shown.height);
    }
}

// Fills the window's rectangle in black.
void XFrame::Impl::fill(int x, int y, int w, int h) {
    if (w <= 0 || h <= 0) return;
    uint8_t head[20];
    head[0] = kPolyFillRectangle;
    head[1] = 0;
    put16(head + 2, 5); // in 4-byte units
    put32(head + 4, window);
    put32(head + 8, gc);
    put16(head + 12, static_cast<uint16_t>(x));
    put16(head + 14, static_cast<uint16_t>(y));
    put16(head + 16, static_cast<uint16_t>(std::min(w, 0xFFFF)));
    put16(head + 18, static_cast<uint16_t>(std::min(h, 0xFFFF)));
    request(head, sizeof head, nullptr, 0);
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
        const size_t bytes = strip.size() * sizeof(uint32_t);
        uint8_t head[24];
        head[0] = kPutImage;
        head[1] = kZPixmap;
        put16(head + 2, static_cast<uint16_t>(6 + bytes / 4)); // in 4-byte units
        put32(head + 4, window);
        put32(head + 8, gc);
        put16(head + 12, static_cast<uint16_t>(width));
        put16(head + 14, static_cast<uint16_t>(count));
        put16(head + 16, static_cast<uint16_t>(view.x + left));
        put16(head + 18, static_cast<uint16_t>(view.y + from));
        head[20] = 0; // left pad
        head[21] = static_cast<uint8_t>(depth);
        head[22] = head[23] = 0;
        request(head, sizeof head, strip.data(), bytes);
    }
}

} // namespace orb
