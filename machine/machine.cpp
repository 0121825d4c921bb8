#include "machine/machine.h"

#include "output/trace_text.h"

namespace orb {

namespace {

// A 16-bit result as the trace shows it: four upper-case hex digits.
std::string hex4(int value) {
    std::string digits;
    appendHex(digits, static_cast<unsigned>(value) & 0xFFFF, 4);
    return digits;
}

// The trace's lines are written out of line: the idle cycle asks for a key and waits a
// millisecond a thousand times a second, and mostly with no trace.
[[gnu::cold, gnu::noinline]] void traceCall(Machine& machine, const char* name, uint64_t value) {
    machine.trace(std::string(name) + std::to_string(value));
}

[[gnu::cold, gnu::noinline]] void traceKeyCall(Machine& machine, int command, int result) {
    machine.trace("bioskey " + std::to_string(command) + " " + hex4(result));
}

} // namespace

int Machine::bioskey(int command) {
    int result = 0;
    if (command == 1) {
        checkInterrupted();
        pollInput();
        // The run time's int is 16 bits wide: keys of 8000h and above come back negative.
        if (!keys_.empty()) result = keys_.front() == 0 ? -1 : static_cast<int16_t>(keys_.front());
    } else if (command == 0) {
        result = static_cast<int16_t>(nextKey());
    }
    if (tracing()) [[unlikely]]
        traceKeyCall(*this, command, result);
    return result;
}

uint16_t Machine::nextKey() {
    if (keys_.empty()) pollInput();
    while (keys_.empty())
        waitForKey();
    uint16_t key = keys_.front();
    keys_.pop_front();
    return key;
}

void Machine::delay(unsigned ms) {
    if (tracing()) [[unlikely]]
        traceCall(*this, "delay ", ms);
    wait(ms);
}

void Machine::sleep(unsigned seconds) {
    if (tracing()) traceCall(*this, "sleep ", seconds);
    wait(uint64_t{seconds} * 1000);
}

int Machine::getch() {
    int key = nextKey();
    // An extended key gives 0 first and its scan code on the next call.
    if ((key & 0xFF) == 0) keys_.push_front(static_cast<uint16_t>((key >> 8) & 0xFF));
    int ch = key & 0xFF;
    if (tracing()) trace("getch " + hex4(ch));
    return ch;
}

void Machine::enterGraphics(int width, int height) {
    mouse_.screenWidth = width;
    mouse_.screenHeight = height;
}

void Machine::leaveGraphics() {}

} // namespace orb
