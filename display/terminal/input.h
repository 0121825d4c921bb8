#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orb {

// Every number an event carries (a position, a size in pixels) is at most this, whatever the
// terminal sent: a number in a control sequence stops growing past a million.
inline constexpr int kLargestEventNumber = 9'999'999;

// One thing a terminal sent: a key, a mouse report, or an answer to one of our queries.
struct TerminalEvent {
    enum class Kind {
        Key,            // `key`: a BIOS key (scan code << 8 | character)
        Mouse,          // `x`, `y` (1-based, cells or pixels), `button` 0 left 1 middle 2 right
                        // 3 none, `press` (false: released), `motion`
        Attributes,     // primary device attributes; `flag`: sixel graphics offered
        KittyGraphics,  // the kitty graphics query answered; `flag`: OK
        TextAreaPixels, // `x` width, `y` height of the text area in pixels
        CellPixels,     // `x` width, `y` height of one character cell in pixels
        ModeReport,     // `x` the private mode, `y` its state (0 unknown, 1 set, 2 reset ...)
        LargestSixel,   // `x` width, `y` height of the largest sixel image in pixels
    };
    Kind kind = Kind::Key;
    uint16_t key = 0;
    int x = 0, y = 0;
    int button = 0;
    bool press = false, motion = false, flag = false;
};

// Turns the bytes a terminal sends into keys, mouse reports and answers. Bytes may come in any
// pieces: an unfinished sequence waits for the next feed. A lone Esc cannot be told from the start
// of a sequence by its bytes, so it waits too; the caller flushes it after a short quiet time.
// Any byte sequence is accepted: what is not understood is dropped, and nothing grows without
// bound. A control sequence that does not parse (broken off, too long, or ending where no key's
// sequence nor answer ends) is a garbled reply: it is dropped whole, with every byte after it up
// to the next Esc or the quiet time, so that only what a key sends becomes a key.
class TerminalInputDecoder {
  public:
    void feed(const uint8_t* data, size_t size, std::vector<TerminalEvent>& out);
    // True while bytes wait for the rest of a sequence.
    bool pending() const { return !pending_.empty() || garbled_; }
    // Takes what waits as typed: a lone Esc is the Esc key, Esc with one byte is Alt with it;
    // an unfinished longer sequence is dropped.
    void flush(std::vector<TerminalEvent>& out);

  private:
    std::string pending_;
    bool garbled_ = false; // the bytes that come are the rest of a garbled reply
};

} // namespace orb
