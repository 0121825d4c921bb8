#include "display/terminal/display.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <string_view>
#include <vector>

#include "display/changed_columns.h"
#include "display/shown_pixels.h"
#include "display/terminal/input.h"
#include "display/terminal/kitty_encoder.h"
#include "display/terminal/resize_signal.h"
#include "display/terminal/sixel_encoder.h"
#include "display/terminal/text_picture.h"
#include "display/terminal/tty_guard.h"
#include "os/clock.h"
#include "os/write_all.h"

namespace orb {

namespace {

// A lone Esc is told from the start of a sequence by this much quiet after it.
constexpr int kEscapeMs = 100;
// How long the terminal has to answer the queries at start (a slow link included).
constexpr int kAnswerMs = 1500;
// Band images the kitty terminal keeps before a whole frame replaces them all.
constexpr size_t kMostBands = 48;
// The largest enlargement: 5120 x 3840, more than a terminal on an 8K screen (7680 x 4320) shows
// whole. A terminal may report any size; the picture never grows past this.
constexpr int kLargestScale = 8;
// A size in pixels is held to what the kernel's window size can carry; the answers to our
// queries may say anything.
constexpr int kLargestPixels = 65535;
// A character cell outside these sizes (in pixels) is no font a person reads: its size counts as
// unknown, so that an absurd answer cannot make every changed band a whole frame.
constexpr int kCellWidths[2] = {4, 64};
constexpr int kCellHeights[2] = {6, 128};

// The alternate screen, the cursor hidden, mouse reports of presses and releases with SGR
// coordinates, in pixels where the terminal offers that.
constexpr char kEnter[] = "\x1b[?1049h\x1b[?25l\x1b[?1000h\x1b[?1006h\x1b[?1016h";
constexpr char kLeave[] = "\x1b[?1016l\x1b[?1006l\x1b[?1000l\x1b[?25h\x1b[?1049l";
// The characters: mouse reports in cells, the colours reset on leaving.
constexpr char kEnterText[] = "\x1b[?1049h\x1b[?25l\x1b[?1000h\x1b[?1006h";
constexpr char kLeaveText[] = "\x1b[0m\x1b[?1006l\x1b[?1000l\x1b[?25h\x1b[?1049l";
// The smallest terminal, in cells, where every text of the screen is whole.
constexpr int kTextColumns = 80, kTextRows = 25;
// The largest sixel image an xterm shows unless told otherwise (its maxGraphicSize).
constexpr int kXtermLargestSixel = 1000;
constexpr char kKittyQuery[] = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
constexpr char kKittyDeleteAll[] = "\x1b_Ga=d,d=A,q=2\x1b\\";
// Text area and cell size in pixels, whether pixel mouse positions were taken, the largest sixel
// image, then the primary device attributes, which every terminal answers, last.
constexpr char kQueries[] = "\x1b[14t\x1b[16t\x1b[?1016$p\x1b[?2;1S\x1b[c";
constexpr char kSizeQueries[] = "\x1b[14t\x1b[16t";

// Signed, for the deadlines worked out below.
int64_t nowMs() {
    return static_cast<int64_t>(monotonicMs());
}

bool writeText(int fd, std::string_view text) {
    return writeAll(fd, text.data(), text.size()) == 0;
}

// What the terminal told us of its size.
struct Geometry {
    int columns = 0, rows = 0;
    int areaWidth = 0, areaHeight = 0; // text area in pixels (0: unknown)
    int cellWidth = 0, cellHeight = 0; // one cell in pixels (0: unknown)
    bool operator==(const Geometry&) const = default;
};

// The size from the kernel's window size, with the answers to the queries where it has no
// pixel sizes.
Geometry readGeometry(int fd, const Geometry& answered) {
    auto held = [](int pixels) { return std::clamp(pixels, 0, kLargestPixels); };
    Geometry g = answered;
    g.areaWidth = held(g.areaWidth);
    g.areaHeight = held(g.areaHeight);
    g.cellWidth = held(g.cellWidth);
    g.cellHeight = held(g.cellHeight);
    winsize ws{};
    if (ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
        g.columns = ws.ws_col;
        g.rows = ws.ws_row;
        if (ws.ws_xpixel > 0 && ws.ws_ypixel > 0) {
            g.areaWidth = ws.ws_xpixel;
            g.areaHeight = ws.ws_ypixel;
            g.cellWidth = ws.ws_xpixel / ws.ws_col;
            g.cellHeight = ws.ws_ypixel / ws.ws_row;
        }
    }
    auto unknownIfAbsurd = [](Geometry& g) {
        if (g.cellWidth < kCellWidths[0] || g.cellWidth > kCellWidths[1] ||
            g.cellHeight < kCellHeights[0] || g.cellHeight > kCellHeights[1])
            g.cellWidth = g.cellHeight = 0;
    };
    unknownIfAbsurd(g);
    if (g.cellHeight == 0 && g.areaHeight > 0 && g.rows > 0) {
        g.cellWidth = g.areaWidth / std::max(1, g.columns);
        g.cellHeight = g.areaHeight / g.rows;
        unknownIfAbsurd(g);
    }
    if (g.areaWidth == 0 && g.cellWidth > 0) {
        g.areaWidth = held(
            static_cast<int>(std::min<int64_t>(int64_t{g.cellWidth} * g.columns, kLargestPixels)));
        g.areaHeight = held(
            static_cast<int>(std::min<int64_t>(int64_t{g.cellHeight} * g.rows, kLargestPixels)));
    }
    return g;
}

class TerminalDisplay : public Display {
  public:
    TerminalDisplay(int fd, std::unique_ptr<TtyGuard> guard, bool kitty, bool pixelMouse,
                    Geometry answered, TerminalInputDecoder decoder,
                    std::vector<TerminalEvent> early)
        : fd_(fd), guard_(std::move(guard)), kitty_(kitty), pixelMouse_(pixelMouse),
          answered_(answered), decoder_(std::move(decoder)), queue_(early.begin(), early.end()) {}

    // The screen as characters (see TextPicture); false, with `error`, without the text module.
    bool showText(Symbols symbols, bool trueColour, std::string& error) {
        textPicture_ = std::make_unique<TextPicture>(symbols);
        trueColour_ = trueColour;
        if (!textPicture_->converts()) error = textPicture_->error();
        return textPicture_->converts();
    }
    // The largest sixel image the terminal shows (0: no limit known).
    void limitSixel(int width, int height) {
        largestSixelWidth_ = width;
        largestSixelHeight_ = height;
    }
    // Said once on leaving, below what the program writes.
    void noteOnLeaving(std::string note) { leavingNote_ = std::move(note); }

    ~TerminalDisplay() override {
        if (guard_->active()) flush();
        if (guard_->active() && kitty_ && shown_) writeText(fd_, kKittyDeleteAll);
        guard_.reset();
        ::close(fd_);
        // The line above the picture went with the screen: say it once more where it stays.
        if (shown_ && small_) std::fprintf(stderr, "orb: %s\n", smallNotice().c_str());
        if (!leavingNote_.empty()) std::fprintf(stderr, "orb: %s\n", leavingNote_.c_str());
    }

    void present(const Framebuffer& frame, bool, int, int) override {
        // Text mode brings nothing of ours; at the end the last frame's changes are still shown.
        if (!guard_->active() || (!frame.graphics && !shown_)) return;
        if (textPicture_) return presentText(frame);
        Geometry geometry = readGeometry(fd_, answered_);
        int scale = scaleFor(geometry);
        bool small = tooSmall(geometry);
        TerminalPicture picture{frame, scale};
        bool whole = !shown_ || geometry != geometry_ || scale != scale_ || small != small_ ||
                     frame.width != last_.width || frame.height != last_.height;
        // The text row of the notice is cleared with the screen when it comes or goes.
        bool clearText = whole && (small || small_);
        geometry_ = geometry;
        scale_ = scale;
        small_ = small;
        int top = 0, bottom = picture.height();
        int first = 0, last = frame.height - 1; // the frame's rows that changed
        if (!whole) {
            const size_t w = static_cast<size_t>(frame.width);
            while (first < frame.height &&
                   std::memcmp(&frame.pixels[first * w], &last_.pixels[first * w], w) == 0)
                ++first;
            if (first == frame.height) return;
            while (std::memcmp(&frame.pixels[last * w], &last_.pixels[last * w], w) == 0)
                --last;
            top = picture.firstRowOf(first);
            bottom = picture.firstRowOf(last + 1);
            // An image starts at the top of a text row.
            if (geometry.cellHeight > 0)
                top -= top % geometry.cellHeight;
            else
                top = 0;
        }
        bottom = std::min(bottom, visibleHeight(picture));
        std::string out;
        if (kitty_) {
            unsigned id = 1;
            if (!whole) {
                auto [at, added] = bands_.try_emplace({top, bottom}, bands_.size() + 2);
                id = at->second;
                if (added && bands_.size() > kMostBands) whole = true;
            }
            if (whole) {
                if (clearText) out += "\x1b[2J";
                appendNotice(out);
                out += kKittyDeleteAll;
                bands_.clear();
                z_ = 0;
                top = 0;
                bottom = std::min(picture.height(), visibleHeight(picture));
                id = 1;
            }
            moveTo(out, top);
            appendKitty(out, picture, top, bottom, id, ++z_);
        } else {
            if (whole) {
                out += "\x1b[2J";
                appendNotice(out);
            }
            // Only the changed columns, from the left side of a text column: an image starts
            // at a cell's corner. Without the cell's size, from the picture's left side.
            const auto [changedLeft, changedRight] =
                whole ? std::pair{0, frame.width - 1} : changedColumnsOf(frame, first, last);
            const int cellWidth = geometry.cellWidth;
            int left = cellWidth > 0 ? changedLeft * scale : 0;
            left -= cellWidth > 0 ? left % cellWidth : 0;
            const int right = (changedRight + 1) * scale;
            // Past a narrow terminal's right side the cursor would stop at its last column:
            // a change out there is not shown, as the cut picture never showed it.
            const bool offScreen = cellWidth > 0 && geometry.columns > 0 &&
                                   left >= int64_t{geometry.columns} * cellWidth;
            if (!offScreen) {
                moveTo(out, top, cellWidth > 0 ? left / cellWidth : 0);
                appendSixel(out, picture, top, bottom, left, right);
            }
        }
        // Written when the machine next blocks or takes input, a moment later: the terminal,
        // woken by the picture, then runs while ORB sleeps instead of interrupting it.
        pending_ += out;
        last_.width = frame.width;
        last_.height = frame.height;
        last_.pixels = frame.pixels;
        shown_ = true;
    }

    void pump(DisplayInput& input) override {
        flush();
        readAvailable(0);
        deliver(input);
        followResize();
    }

    void waitForInput(DisplayInput& input, int timeoutMs) override {
        flush();
        if (queue_.empty() && !closed_) readAvailable(std::max(0, timeoutMs));
        deliver(input);
        followResize();
    }

    bool shows(const Framebuffer& frame) const override {
        if (!shown_ || closed_ || !guard_->active() || !frame.graphics ||
            frame.width != last_.width || frame.height != last_.height)
            return false;
        return changedAreaShown(frame, last_.pixels, frame.width, frame.height);
    }

    bool isWindow() const override { return true; }

  private:
    // The frame as characters on the whole terminal; after the first frame only the cells that
    // changed are written.
    void presentText(const Framebuffer& frame) {
        Geometry geometry = readGeometry(fd_, answered_);
        const int columns = geometry.columns > 0 ? geometry.columns : kTextColumns;
        const int rows = geometry.rows > 0 ? geometry.rows : kTextRows;
        const bool small = columns < kTextColumns || rows < kTextRows;
        const bool whole = !shown_ || geometry != geometry_ || small != small_ ||
                           frame.width != last_.width || frame.height != last_.height;
        if (!whole && frame.pixels == last_.pixels && frame.texts == last_.texts) return;
        // A frame not written yet goes out first: a run of frames that leaves no time to block
        // (the savers at full speed) still shows each as it comes.
        flush();
        geometry_ = geometry;
        small_ = small;
        // Smaller than 80 x 25: the picture as it is there, below the notice, as far as it goes.
        gridColumns_ = std::max(columns, kTextColumns);
        gridRows_ = small ? std::max(rows, kTextRows) : rows;
        const std::vector<Cell>& cells = textPicture_->draw(frame, gridColumns_, gridRows_);
        std::string out;
        if (whole) {
            out += "\x1b[0m\x1b[2J";
            shownCells_.clear();
            if (small) {
                std::string line = smallNotice();
                line.resize(std::min<size_t>(line.size(), static_cast<size_t>(columns - 1)));
                out += "\x1b[1;1H" + line;
            }
        }
        const CellView view{gridColumns_, columns, rows - noticeRows(), noticeRows()};
        appendCellChanges(out, shownCells_, cells, view, trueColour_);
        shownCells_ = cells;
        pending_ += out;
        last_.width = frame.width;
        last_.height = frame.height;
        last_.pixels = frame.pixels;
        last_.texts = frame.texts;
        shown_ = true;
    }

    // Smaller than the picture at scale 1 (a sixel picture needs a text row below it too): the
    // picture is cut, and a line above it says so.
    bool tooSmall(const Geometry& g) const {
        return g.areaWidth > 0 && g.areaHeight > 0 &&
               (g.areaWidth < 640 || g.areaHeight < neededHeight(g));
    }
    int neededHeight(const Geometry& g) const { return 480 + (kitty_ ? 0 : g.cellHeight); }
    int noticeRows() const { return small_ ? 1 : 0; }

    // At most 40 characters, the size needed first: a narrow terminal shows that part.
    std::string smallNotice() const {
        const Geometry& g = geometry_;
        if (textPicture_)
            return std::to_string(kTextColumns) + "x" + std::to_string(kTextRows) +
                   " cells needed (have " + std::to_string(g.columns) + "x" +
                   std::to_string(g.rows) + ")";
        return "640x" + std::to_string(neededHeight(g)) + " pixels needed (have " +
               std::to_string(g.areaWidth) + "x" + std::to_string(g.areaHeight) + ")";
    }

    // The notice on the top row (cut to the row's width, so that it never wraps).
    void appendNotice(std::string& out) const {
        if (!small_) return;
        std::string line = smallNotice();
        if (geometry_.columns > 1)
            line.resize(std::min<size_t>(line.size(), geometry_.columns - 1));
        out += "\x1b[1;1H" + line;
    }

    // After a change of size the whole picture is drawn again at once, at the new size.
    void followResize() {
        if (resized_.taken()) {
            // A terminal that gives no pixel sizes with the kernel's size is asked again; its
            // answers come in with the input (deliver) and draw the picture once more.
            winsize ws{};
            if (!textPicture_ &&
                (ioctl(fd_, TIOCGWINSZ, &ws) != 0 || ws.ws_xpixel == 0 || ws.ws_ypixel == 0))
                writeText(fd_, kSizeQueries);
            redrawNeeded_ = true;
        }
        if (!redrawNeeded_) return;
        redrawNeeded_ = false;
        if (!shown_ || !guard_->active()) return;
        Framebuffer frame = last_; // present() compares with last_ and replaces it
        frame.graphics = true;
        present(frame, false, 0, 0);
    }

    void flush() {
        if (pending_.empty()) return;
        if (!writeText(fd_, pending_)) closed_ = true;
        pending_.clear();
    }

    int scaleFor(const Geometry& g) const {
        if (g.areaWidth <= 0 || g.areaHeight <= 0) return 1;
        // Sixel images scroll the screen when they reach its last row: one row stays free.
        int height = g.areaHeight - (kitty_ ? 0 : g.cellHeight);
        int scale = std::clamp(std::min(g.areaWidth / 640, height / 480), 1, kLargestScale);
        // A sixel image larger than the terminal takes is not shown at all: a step smaller.
        if (!kitty_ && largestSixelWidth_ > 0)
            while (scale > 1 &&
                   (640 * scale > largestSixelWidth_ || 480 * scale > largestSixelHeight_))
                --scale;
        return scale;
    }

    int visibleHeight(const TerminalPicture& picture) const {
        const Geometry& g = geometry_;
        if (g.rows <= 0 || g.cellHeight <= 0) return picture.height();
        int64_t rows = int64_t{g.rows} - noticeRows() - (kitty_ ? 0 : 1);
        return static_cast<int>(std::clamp<int64_t>(rows * g.cellHeight, 0, picture.height()));
    }

    // The first and last columns that changed in rows [first, last] since the last frame: a new
    // second is a few digits wide.
    std::pair<int, int> changedColumnsOf(const Framebuffer& frame, int first, int last) const {
        const size_t w = static_cast<size_t>(frame.width);
        int left = frame.width, right = -1;
        for (int y = first; y <= last; ++y) {
            const uint8_t* now = &frame.pixels[static_cast<size_t>(y) * w];
            const uint8_t* before = &last_.pixels[static_cast<size_t>(y) * w];
            if (std::memcmp(now, before, w) == 0) continue;
            const auto [l, r] = changedColumns(now, before, frame.width);
            left = std::min(left, l);
            right = std::max(right, r);
        }
        return {left, right};
    }

    void moveTo(std::string& out, int pictureRow, int column = 0) const {
        int row = (geometry_.cellHeight > 0 ? pictureRow / geometry_.cellHeight : 0) + noticeRows();
        out += "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
    }

    // Reads what the terminal sent, waiting up to `timeoutMs` for the first byte; a lone Esc
    // becomes a key once the line has been quiet long enough.
    void readAvailable(int timeoutMs) {
        std::vector<TerminalEvent> events;
        int64_t deadline = nowMs() + timeoutMs;
        for (;;) {
            int64_t now = nowMs();
            int64_t wait = std::max<int64_t>(0, deadline - now);
            if (decoder_.pending())
                wait = std::min<int64_t>(wait, std::max<int64_t>(0, lastByteMs_ + kEscapeMs - now));
            pollfd p{fd_, POLLIN, 0};
            int ready = ::poll(&p, 1, static_cast<int>(wait));
            if (ready < 0) break; // a signal: the caller looks at what it asks for
            if (ready > 0) {
                uint8_t buffer[4096];
                ssize_t n = ::read(fd_, buffer, sizeof buffer);
                if (n < 0 && (errno == EINTR || errno == EAGAIN)) break;
                if (n <= 0) {
                    closed_ = true; // the terminal went away (hang-up)
                    break;
                }
                // What waited from before a quiet time (a lone Esc, the end of a garbled reply)
                // is settled before the new bytes are read.
                if (decoder_.pending() && nowMs() - lastByteMs_ >= kEscapeMs)
                    decoder_.flush(events);
                lastByteMs_ = nowMs();
                decoder_.feed(buffer, static_cast<size_t>(n), events);
            }
            if (decoder_.pending() && nowMs() - lastByteMs_ >= kEscapeMs) decoder_.flush(events);
            if (!events.empty() || nowMs() >= deadline) break;
        }
        queue_.insert(queue_.end(), events.begin(), events.end());
    }

    // Hands the keys and mouse reports on. A press and its release in one pump would never be
    // seen by a program that polls the buttons: the release waits for the next pump.
    void deliver(DisplayInput& input) {
        int pressedNow = 0;
        while (!queue_.empty()) {
            const TerminalEvent& e = queue_.front();
            if (e.kind == TerminalEvent::Kind::Key) {
                input.key(e.key);
            } else if (e.kind == TerminalEvent::Kind::TextAreaPixels) {
                answered_.areaWidth = e.x;
                answered_.areaHeight = e.y;
                redrawNeeded_ = true;
            } else if (e.kind == TerminalEvent::Kind::CellPixels) {
                answered_.cellWidth = e.x;
                answered_.cellHeight = e.y;
                redrawNeeded_ = true;
            } else if (e.kind == TerminalEvent::Kind::Mouse) {
                int bit = e.button == 0 ? 1 : e.button == 1 ? 4 : e.button == 2 ? 2 : 0;
                if (!e.press && (pressedNow & (bit ? bit : buttons_))) break;
                pointerAt(e);
                if (e.press && !e.motion) {
                    buttons_ |= bit;
                    pressedNow |= bit;
                } else if (!e.press) {
                    buttons_ &= bit ? ~bit : 0;
                }
                input.pointer(pointerX_, pointerY_, buttons_);
            }
            queue_.pop_front();
        }
        if (closed_) input.ended("", 128 + SIGHUP); // a hang-up ends the run as SIGHUP does
    }

    void pointerAt(const TerminalEvent& e) {
        if (textPicture_) {
            // The middle of the cell, on the frame the cells show.
            const int64_t column = e.x - 1, row = int64_t{e.y} - 1 - noticeRows();
            pointerX_ = static_cast<int>(std::clamp<int64_t>(
                (2 * column + 1) * last_.width / (2 * int64_t{std::max(1, gridColumns_)}), 0,
                last_.width - 1));
            pointerY_ = static_cast<int>(std::clamp<int64_t>(
                (2 * row + 1) * last_.height / (2 * int64_t{std::max(1, gridRows_)}), 0,
                last_.height - 1));
            return;
        }
        int64_t px = 0, py = 0;
        if (pixelMouse_) {
            px = e.x - 1;
            py = e.y - 1;
        } else {
            int64_t cw = geometry_.cellWidth > 0 ? geometry_.cellWidth : 8;
            int64_t ch = geometry_.cellHeight > 0 ? geometry_.cellHeight : 16;
            px = (e.x - 1) * cw + cw / 2;
            py = (e.y - 1) * ch + ch / 2;
        }
        int64_t height = last_.height == 350 ? 480 : last_.height;
        pointerX_ = static_cast<int>(std::clamp<int64_t>(px / scale_, 0, last_.width - 1));
        pointerY_ = static_cast<int>(
            std::clamp<int64_t>(py * last_.height / (height * scale_), 0, last_.height - 1));
    }

    int fd_;
    std::unique_ptr<TtyGuard> guard_;
    bool kitty_, pixelMouse_;
    Geometry answered_, geometry_;
    TerminalInputDecoder decoder_;
    std::deque<TerminalEvent> queue_;
    Framebuffer last_;
    bool shown_ = false, closed_ = false;
    bool small_ = false;        // the terminal is smaller than the picture: the notice shows
    bool redrawNeeded_ = false; // the size changed: draw the whole picture again
    ResizeSignal resized_;
    int scale_ = 1;
    std::map<std::pair<int, int>, unsigned> bands_;
    int z_ = 0;
    int buttons_ = 0, pointerX_ = 0, pointerY_ = 0;
    int64_t lastByteMs_ = 0;
    std::string pending_;                      // the pictures not written yet
    std::unique_ptr<TextPicture> textPicture_; // set: the screen as characters
    bool trueColour_ = false;
    std::vector<Cell> shownCells_;
    int gridColumns_ = kTextColumns, gridRows_ = kTextRows;
    int largestSixelWidth_ = 0, largestSixelHeight_ = 0;
    std::string leavingNote_;
};

} // namespace

bool standardOutputIsTerminal() {
    return isatty(STDOUT_FILENO) == 1;
}

namespace {

// What the terminal answered to the queries at start, and the keys typed meanwhile.
struct Answers {
    bool answered = false; // the device attributes came (always the last answer)
    bool sixel = false, kitty = false, pixelMouse = false;
    int largestSixelWidth = 0, largestSixelHeight = 0; // 0: not answered
    Geometry sizes;
    std::vector<TerminalEvent> early; // kept for the program
};

void take(const TerminalEvent& e, Answers& a) {
    switch (e.kind) {
    case TerminalEvent::Kind::Attributes:
        a.answered = true;
        a.sixel = e.flag;
        break;
    case TerminalEvent::Kind::KittyGraphics:
        a.kitty = e.flag;
        break;
    case TerminalEvent::Kind::TextAreaPixels:
        a.sizes.areaWidth = e.x;
        a.sizes.areaHeight = e.y;
        break;
    case TerminalEvent::Kind::CellPixels:
        a.sizes.cellWidth = e.x;
        a.sizes.cellHeight = e.y;
        break;
    case TerminalEvent::Kind::ModeReport:
        // Set, reset, permanently set: supported (0 unknown, 4 permanently reset: not).
        if (e.x == 1016) a.pixelMouse = e.y >= 1 && e.y <= 3;
        break;
    case TerminalEvent::Kind::LargestSixel:
        a.largestSixelWidth = e.x;
        a.largestSixelHeight = e.y;
        break;
    default:
        a.early.push_back(e);
        break;
    }
}

// Reads the answers until the device attributes arrive, or for kAnswerMs at most.
Answers readAnswers(int fd, TerminalInputDecoder& decoder) {
    Answers a;
    std::vector<TerminalEvent> events;
    int64_t deadline = nowMs() + kAnswerMs;
    while (!a.answered && nowMs() < deadline) {
        pollfd p{fd, POLLIN, 0};
        int ready = ::poll(&p, 1, static_cast<int>(deadline - nowMs()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        uint8_t buffer[1024];
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        events.clear();
        decoder.feed(buffer, static_cast<size_t>(n), events);
        for (const TerminalEvent& e : events)
            take(e, a);
    }
    return a;
}

} // namespace

namespace {

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

} // namespace

std::unique_ptr<Display> openTerminalDisplay(TerminalGraphics graphics, std::string& error) {
    int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = std::string("no terminal to show ORB in (/dev/tty: ") + std::strerror(errno) + ")";
        return nullptr;
    }
    std::unique_ptr<TtyGuard> guard = TtyGuard::open(fd, error);
    if (!guard) {
        ::close(fd);
        return nullptr;
    }
    const std::string term = environment("TERM");
    // The Linux console shows no graphics: it is not asked.
    if (graphics == TerminalGraphics::Ask && term == "linux") graphics = TerminalGraphics::Text;
    Answers answers;
    TerminalInputDecoder decoder;
    if (graphics != TerminalGraphics::Text) {
        std::string queries = graphics == TerminalGraphics::Sixel ? "" : kKittyQuery;
        queries += kQueries;
        writeText(fd, queries);
        answers = readAnswers(fd, decoder);
    }
    bool kitty = answers.kitty;
    bool text = graphics == TerminalGraphics::Text;
    if (graphics == TerminalGraphics::Sixel) {
        kitty = false;
    } else if (graphics == TerminalGraphics::Kitty) {
        kitty = true;
    } else if (!kitty && !answers.sixel) {
        text = true; // no pictures here (or no answer in time): characters
    }
    // xterm says so in its environment (many others take its TERM too).
    const bool xterm = !environment("XTERM_VERSION").empty();
    guard->setLeave(text ? kLeaveText : kLeave);
    writeText(fd, text ? kEnterText : kEnter);
    auto display = std::make_unique<TerminalDisplay>(fd, std::move(guard), kitty,
                                                     answers.pixelMouse && !text, answers.sizes,
                                                     std::move(decoder), std::move(answers.early));
    if (text) {
        const std::string colours = environment("COLORTERM");
        if (!display->showText(term == "linux" ? Symbols::HalfBlocks : Symbols::Quadrants,
                               colours == "truecolor" || colours == "24bit", error))
            return nullptr;
        // A plain xterm was asked and offered no sixel: it has them under another name.
        if (graphics == TerminalGraphics::Ask && answers.answered && xterm)
            display->noteOnLeaving("'xterm -ti vt340' shows the screen as a picture");
    } else if (!kitty) {
        if (answers.largestSixelWidth > 0)
            display->limitSixel(answers.largestSixelWidth, answers.largestSixelHeight);
        else if (xterm)
            display->limitSixel(kXtermLargestSixel, kXtermLargestSixel);
    }
    return display;
}

} // namespace orb
