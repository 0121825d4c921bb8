// The terminal input decoder: any bytes, in any pieces, give the same keys, mouse reports and
// answers as the same bytes in one piece, each within its range.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "display/terminal/input.h"
#include "tests/fuzz/fuzz_checks.h"

using namespace orb;

namespace {

std::string describe(const TerminalEvent& e) {
    return std::to_string(static_cast<int>(e.kind)) + " key " + std::to_string(e.key) + " at " +
           std::to_string(e.x) + "," + std::to_string(e.y) + " button " + std::to_string(e.button) +
           (e.press ? " press" : "") + (e.motion ? " motion" : "") + (e.flag ? " flag" : "");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte sets the size of the pieces the rest arrives in.
    const size_t piece = data[0] % 7 + 1;
    const uint8_t* bytes = data + 1;
    const size_t count = size - 1;

    std::vector<TerminalEvent> whole;
    TerminalInputDecoder one;
    one.feed(bytes, count, whole);
    one.flush(whole);
    require(!one.pending(), "bytes left waiting after a flush");

    std::vector<TerminalEvent> pieces;
    TerminalInputDecoder split;
    for (size_t at = 0; at < count; at += piece)
        split.feed(bytes + at, std::min(piece, count - at), pieces);
    split.flush(pieces);

    require(whole.size() == pieces.size(), "events depend on how the bytes were split",
            std::to_string(whole.size()) + " against " + std::to_string(pieces.size()));
    for (size_t i = 0; i < whole.size(); ++i) {
        const std::string a = describe(whole[i]), b = describe(pieces[i]);
        require(a == b, "events depend on how the bytes were split", a + " against " + b);
        if (whole[i].kind == TerminalEvent::Kind::Mouse)
            require(whole[i].button >= 0 && whole[i].button <= 3, "mouse button", a);
        // A terminal may claim any size; the display relies on the numbers being bounded.
        require(whole[i].x >= 0 && whole[i].x <= kLargestEventNumber && whole[i].y >= 0 &&
                    whole[i].y <= kLargestEventNumber,
                "number out of range", a);
    }
    return 0;
}
